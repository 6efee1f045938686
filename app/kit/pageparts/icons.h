// Icons from the embedded Material icon font, named by their code point.
#pragma once

#include "kit/theme/theme.h"

#include <QColor>
#include <QIcon>
#include <QLabel>

class QToolButton;

namespace tsy::kit {

struct Icon {
    char16_t codepoint = 0;
    QString glyph() const { return QString(QChar(codepoint)); }
    bool operator==(const Icon &) const = default;
};

namespace icons {
inline constexpr Icon error{0xe000};
inline constexpr Icon errorOutline{0xe001};
inline constexpr Icon warning{0xe002};
inline constexpr Icon refresh{0xe5d5};
inline constexpr Icon checkCircle{0xe86c};
inline constexpr Icon check{0xe5ca};
inline constexpr Icon help{0xe8fd};
inline constexpr Icon configMissing{0xe8b8}; // settings
inline constexpr Icon wifiOff{0xe648};
inline constexpr Icon authFailed{0xe641};
inline constexpr Icon hourglass{0xe88b};
inline constexpr Icon accountLimit{0xe25c};
inline constexpr Icon localRuntime{0xe322};
inline constexpr Icon add{0xe145};
inline constexpr Icon close{0xe5cd};
inline constexpr Icon info{0xe88e};
inline constexpr Icon lock{0xe897};
inline constexpr Icon inbox{0xe156};
inline constexpr Icon arrowBack{0xe5c4};
inline constexpr Icon description{0xe873};
inline constexpr Icon shield{0xe9e0};
inline constexpr Icon barChart{0xe26b};
inline constexpr Icon search{0xe8b6};
inline constexpr Icon person{0xe7fd};
inline constexpr Icon mail{0xe0be};
// Something new: the burst of new_releases. The font's fiber_new draws the English word
// "NEW", which a French screen must not show.
inline constexpr Icon fresh{0xe031};
inline constexpr Icon visibility{0xe8f4};
inline constexpr Icon remove{0xe872}; // delete
} // namespace icons

// The icon drawn into a QIcon, for buttons and menus.
QIcon glyphIcon(Icon icon, int pixelSize, const QColor &color);

// An icon-only button in the kit's icon look (the glyph alone at 22 px on a 36 px square, a
// light fill under the pointer and with the focus; the glyph fades when disabled). It shows
// no text: give it an accessible name.
QToolButton *makeIconButton(const QString &objectName, Icon icon, QWidget *parent = nullptr);

// One icon at `pixelSize`, in a colour role of the theme (followed when the theme
// changes) or in a fixed colour.
class IconGlyph : public QLabel {
    Q_OBJECT
public:
    IconGlyph(Icon icon, int pixelSize, SchemeRole role = &ColorScheme::onSurfaceVariant, QWidget *parent = nullptr);
    IconGlyph(Icon icon, int pixelSize, std::function<QColor()> color, QWidget *parent = nullptr);
    void setIcon(Icon icon);
    void setColor(std::function<QColor()> color);
    void setRole(SchemeRole role);
    Icon icon() const { return icon_; }
    QColor color() const { return color_; }

private:
    void recolor();
    Icon icon_;
    std::function<QColor()> colorOf_;
    QColor color_;
};

} // namespace tsy::kit
