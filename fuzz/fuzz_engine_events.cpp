// The event socket's message parser on any text. A message without "type" reads as
// "unknown"; one whose "type" is a text (the empty one too) keeps it.
#include "engine_connection/engine_events.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tsy;
    const auto event = engine::readEngineEvent(fuzz::textOf(data, size));
    if (!event)
        return 0;
    const auto value = fuzz::jsonOf(data, size);
    const auto *object = value ? value->if_object() : nullptr;
    if (object && !object->contains("type") && event->type != QLatin1String("unknown"))
        fuzz::broken("a message without a type that does not read as \"unknown\"");
    return 0;
}
