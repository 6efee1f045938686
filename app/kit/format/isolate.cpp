#include "kit/format/isolate.h"

namespace tsy::kit {

QString joinLine(const QStringList &parts, const QString &separator)
{
    // A part alone on its line has no neighbour to keep apart from.
    if (parts.size() == 1)
        return parts.front();
    QString out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += isolate(parts[i]);
    }
    return out;
}

QString spokenText(const QString &text)
{
    QString out = text;
    out.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return out;
}

} // namespace tsy::kit
