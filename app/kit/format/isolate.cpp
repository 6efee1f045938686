#include "kit/format/isolate.h"

namespace tsy::kit {

namespace {
constexpr QChar kFirstStrongIsolate{0x2068};
constexpr QChar kPopDirectionalIsolate{0x2069};
} // namespace

QString isolate(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + 2);
    out += kFirstStrongIsolate;
    // A closing isolate of the text's own with no opening one would end ours early and let
    // what follows it reorder our part of the line: such a stray one is left out.
    int open = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x2066 && u <= 0x2068) {
            ++open;
        } else if (u == kPopDirectionalIsolate.unicode()) {
            if (open == 0)
                continue;
            --open;
        }
        out += c;
    }
    out += kPopDirectionalIsolate;
    return out;
}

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

} // namespace tsy::kit
