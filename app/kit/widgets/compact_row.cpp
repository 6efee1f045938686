/*
 * Builds the row wholly by configuring its ListRow base with clamped texts, tighter padding and
 * the caller's action; the body adds an object name and hover tracking, so entering or leaving
 * repaints it.
 */
#include "kit/widgets/compact_row.h"

namespace tsy::kit {

CompactRow::CompactRow(QWidget *leading, const QString &title, const QString &subtitle, std::function<void()> onClick,
                       QWidget *parent)
    : ListRow({.leading = leading,
               .title = title,
               .subtitle = subtitle,
               .onActivate = std::move(onClick),
               .titleStyle = &TextStyles::bodyMedium,
               .clamped = true,
               .padding = {Spacing::item, Spacing::dense + 2, Spacing::item, Spacing::dense + 2}},
              parent)
{
    setObjectName(QStringLiteral("CompactRow"));
    setAttribute(Qt::WA_Hover);
}

} // namespace tsy::kit
