#include "kit/format/action_text.h"

namespace tsy::kit {

QString actionText(const QString &label)
{
    QString escaped = label;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

} // namespace tsy::kit
