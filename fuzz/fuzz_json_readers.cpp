// The kit's JSON readers and the connectivity reader on any JSON value: each key read
// with every reader, as screens do with engine answers of any shape.
#include "engine_connection/connectivity_status.h"
#include "fuzz_input.h"
#include "kit/format/json_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tsy;
    const auto value = fuzz::jsonOf(data, size);
    if (!value)
        return 0;
    kit::jsonTextForm(*value);
    engine::readConnectivityStatus(*value);
    const auto *object = value->if_object();
    if (!object)
        return 0;
    // A reader either reads the value or refuses it with JsonTypeError.
    const auto attempt = [](auto read) { fuzz::tolerate<kit::JsonTypeError>(read); };
    attempt([&] {
        for (const auto &map : kit::readItems(*object))
            kit::readMapOrEmpty(map, "x");
    });
    for (const auto &entry : *object) {
        const std::string_view key = entry.key();
        attempt([&] {
            if (kit::readString(*object, key) && !entry.value().is_string())
                fuzz::broken("readString gave a text for a value that is not one");
        });
        attempt([&] { kit::readStringOr(*object, key, QStringLiteral("fallback")); });
        attempt([&] { kit::readInt(*object, key); });
        attempt([&] { kit::readDouble(*object, key); });
        kit::readBool(*object, key);
        attempt([&] { kit::readMap(*object, key); });
        attempt([&] { kit::readMapOrEmpty(*object, key); });
        attempt([&] { kit::readStringList(*object, key); });
        attempt([&] {
            for (const auto &map : kit::readMapList(*object, key))
                kit::readStringOr(map, "id");
        });
    }
    return 0;
}
