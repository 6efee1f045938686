// The router's reading of a location: path and query split, query decoded, path matched
// against patterns with a parameter. A parameter never comes out as a dot segment unless
// the location spelled one.
#include "fuzz_input.h"
#include "platform/router/router.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tsy;
    const QString location = fuzz::textOf(data, size);
    const QString path = router::locationPath(location);
    router::decodeQuery(router::locationQuery(location));
    for (const char *pattern : {"/opportunities/:id", "/saved/:id", "/search", "/:a/:b"}) {
        const auto params = router::matchPattern(QLatin1String(pattern), path);
        if (!params)
            continue;
        for (auto it = params->begin(); it != params->end(); ++it)
            if ((it.value() == QLatin1String("..") || it.value() == QLatin1String(".")) && !path.contains(QLatin1String("."))
                && !path.contains(QLatin1String("%2")))
                fuzz::broken("a dot segment out of a path without one");
    }
    return 0;
}
