/*
 * Makes flat icon buttons whose glyph is rendered in a theme colour. Icon, role, scale and theme
 * changes all end in repaintGlyph, the one place that builds the button's icon. The two factories
 * below add an object name or set up a plain tool button for a menu.
 */
#include "kit/widgets/icon_button.h"

#include "platform/text/text.h"

namespace tsy::kit {

IconButton::IconButton(Icon icon, const QString &accessibleName, QWidget *parent) : QToolButton(parent), icon_(icon)
{
    setProperty(kVariant, "icon");
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // Tab and a click both give it the focus, as they do the kit's push buttons.
    setFocusPolicy(Qt::StrongFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setScale(Scale::small);
    // Tests for null, not empty: the constructor below delegates with a null name and sets the
    // real one through its language handler.
    if (!accessibleName.isNull())
        setName(accessibleName);
    onThemeChanged(this, [this] { repaintGlyph(); });
}

IconButton::IconButton(Icon icon, std::function<QString()> accessibleName, QWidget *parent)
    : IconButton(icon, QString(), parent)
{
    text::onLanguageChanged(this, [this, nameOf = std::move(accessibleName)] { setName(nameOf()); });
}

void IconButton::setName(const QString &name)
{
    setAccessibleName(name);
    setToolTip(text::plainToolTip(name));
}

void IconButton::setGlyph(Icon icon)
{
    if (icon == icon_)
        return;
    icon_ = icon;
    repaintGlyph();
}

void IconButton::setRole(SchemeRole role)
{
    if (role == role_)
        return;
    role_ = role;
    repaintGlyph();
}

// There is no early return for an unchanged scale, because the constructor relies on this call to
// set the icon and button sizes.
void IconButton::setScale(Scale scale)
{
    scale_ = scale;
    const int glyph = glyphSize();
    const int square = scale == Scale::small ? 32 : 36;
    setIconSize(QSize(glyph, glyph));
    setFixedSize(square, square);
    repaintGlyph();
}

void IconButton::repaintGlyph()
{
    QToolButton::setIcon(buttonGlyphIcon(icon_, glyphSize(), roleColor(role_)));
}

IconButton *makeIconButton(const QString &objectName, Icon icon, std::function<QString()> name, QWidget *parent)
{
    auto *button = new IconButton(icon, std::move(name), parent);
    button->setObjectName(objectName);
    return button;
}

QToolButton *makeMenuButton(Icon icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCursor(Qt::PointingHandCursor);
    // The button is both the handler's context and its captured pointer. The caller still has to
    // attach the menu and any text.
    onThemeChanged(button, [button, icon] {
        button->setIcon(buttonGlyphIcon(icon, 18, currentTheme().scheme.onSurface));
    });
    return button;
}

} // namespace tsy::kit
