/*
 * Hands the optional icon and control to the base row, then keeps a typed pointer to the icon.
 */
#include "settings/setting_row.h"

namespace tsy::settings {

namespace {
// A missing control gives an empty list, not a list holding a null widget.
std::vector<QWidget *> controlsOf(QWidget *trailing)
{
    return trailing ? std::vector<QWidget *>{trailing} : std::vector<QWidget *>{};
}
} // namespace

SettingRow::SettingRow(Args args, QWidget *parent)
    : ListRow({.leading = args.icon ? new kit::IconGlyph(*args.icon, 22, args.iconRole) : nullptr,
               .trailing = controlsOf(args.trailing),
               .wrapTitle = true},
              parent)
{
    setObjectName(QStringLiteral("SettingRow"));
    // The cast holds because the leading widget passed above is an IconGlyph or null.
    icon_ = static_cast<kit::IconGlyph *>(leading());
}

} // namespace tsy::settings
