#include "kit/format/action_text.h"

#include "platform/text/text.h"

namespace tsy::kit {

QString actionText(const QString &label)
{
    // As a label shows an engine text: a button, a box or a tab lays out its whole label at
    // every layout pass, and an override in it would reorder what the control shows after it.
    QString escaped = text::labelText(label);
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

QString entryText(const QString &text)
{
    QString line = text;
    for (QChar &c : line)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029))
            c = QLatin1Char(' ');
    return text::labelText(line);
}

} // namespace tsy::kit
