// The one encoder of ids in paths: it refuses what cannot be one segment, and what it
// gives is one segment that the router decodes back to the id, character for character.
#include "engine_connection/path_encoding.h"
#include "fuzz_input.h"
#include "platform/router/router.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tsy;
    const QString id = fuzz::textOf(data, size);
    QString encoded;
    try {
        encoded = engine::encodePathSegment(id);
    } catch (const std::invalid_argument &) {
        if (!(id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")))
            fuzz::broken("a usable id refused");
        return 0;
    }
    for (const QChar c : encoded)
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#') || c.unicode() > 0x7e || c.unicode() < 0x21)
            fuzz::broken("an encoded id that is not one plain segment");
    const auto params = router::matchPattern(QStringLiteral("/saved/:id"), QStringLiteral("/saved/") + encoded);
    if (!params || params->value(QStringLiteral("id")) != id)
        fuzz::broken("an encoded id that does not decode to itself");
    return 0;
}
