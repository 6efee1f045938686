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

} // namespace tsy::kit
