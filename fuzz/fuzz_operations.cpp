// The background-operation reader on every object of any JSON list or object.
#include "engine_connection/operations.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tsy;
    const auto value = fuzz::jsonOf(data, size);
    if (!value)
        return 0;
    const auto read = [](const boost::json::value &v) {
        if (const auto *o = v.if_object())
            engine::readBackgroundOperation(*o);
    };
    read(*value);
    if (const auto *list = value->if_array())
        for (const auto &v : *list)
            read(v);
    return 0;
}
