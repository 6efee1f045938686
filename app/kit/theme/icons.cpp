/*
 * Turns glyphs of the icon font into pictures, in two ways. glyphIcon() paints them into pixmaps
 * and keeps the resulting icons in a cache, and buttonGlyphIcon() builds on it to add a disabled
 * look. IconGlyph shows the glyph as label text instead, and asks its colour function again at
 * each theme change.
 */
#include "kit/theme/icons.h"

#include "kit/a11y/accessibility.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace tsy::kit {

QIcon glyphIcon(Icon icon, int pixelSize, const QColor &color)
{
    // Drawn once per icon, size and colour: lists of cards ask for the same few icons again and again.
    static QHash<quint64, QIcon> drawn;
    // The code point fills the top 16 bits, the size the next 16 and the colour the low 32. Code
    // point 0xe145 at 24 pixels in opaque black gives 0xe1450018ff000000.
    const quint64 key = (quint64(icon.codepoint) << 48) | (quint64(quint16(pixelSize)) << 32) | quint64(color.rgba());
    if (const auto it = drawn.constFind(key); it != drawn.cend())
        return *it;
    loadEmbeddedFonts();
    QIcon result;
    // For a size of 24 this draws pixmaps of 24 and 48 pixels, so the icon stays sharp on a screen
    // with a scale of 2.
    for (int scale : {1, 2}) {
        QPixmap pixmap(pixelSize * scale, pixelSize * scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        QFont f(iconFontFamily());
        f.setPixelSize(pixelSize * scale);
        p.setFont(f);
        p.setPen(color);
        p.drawText(pixmap.rect(), Qt::AlignCenter, icon.glyph());
        p.end();
        // Set after the drawing, which therefore works in plain pixels with the font already
        // scaled.
        pixmap.setDevicePixelRatio(scale);
        result.addPixmap(pixmap);
    }
    drawn.insert(key, result);
    return result;
}

QIcon buttonGlyphIcon(Icon icon, int pixelSize, const QColor &color)
{
    // A copy: adding pixmaps detaches it, so the icon kept in the cache gets no disabled look.
    QIcon shown = glyphIcon(icon, pixelSize, color);
    QColor faded = currentTheme().scheme.onSurface;
    faded.setAlphaF(0.38f);
    const QIcon disabled = glyphIcon(icon, pixelSize, faded);
    for (int scale : {1, 2})
        shown.addPixmap(disabled.pixmap(QSize(pixelSize, pixelSize), qreal(scale)), QIcon::Disabled);
    return shown;
}

IconGlyph::IconGlyph(Icon icon, int pixelSize, SchemeRole role, QWidget *parent)
    : IconGlyph(icon, pixelSize, [role] { return roleColor(role); }, parent)
{
}

IconGlyph::IconGlyph(Icon icon, int pixelSize, std::function<QColor()> color, QWidget *parent)
    : QLabel(parent), icon_(icon), colorOf_(std::move(color))
{
    loadEmbeddedFonts();
    QFont f(iconFontFamily());
    f.setPixelSize(pixelSize);
    setFont(f);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setFixedSize(pixelSize, pixelSize);
    setText(icon.glyph());
    // A private-use character means nothing read aloud; the text beside it says it all.
    a11y::setKind(this, a11y::Kind::decoration);
    onThemeChanged(this, [this] { recolor(); });
}

void IconGlyph::setIcon(Icon icon)
{
    icon_ = icon;
    setText(icon.glyph());
}

void IconGlyph::setColor(std::function<QColor()> color)
{
    colorOf_ = std::move(color);
    recolor();
}

void IconGlyph::setRole(SchemeRole role)
{
    setColor([role] { return roleColor(role); });
}

void IconGlyph::recolor()
{
    // The function must not be empty, as calling an empty std::function throws.
    color_ = colorOf_();
    setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color_.name(QColor::HexArgb)));
}

} // namespace tsy::kit
