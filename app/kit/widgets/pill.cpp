/*
 * Measures and paints a rounded chip with an optional icon and one line of text. pillSize and
 * paintPill work from the same padding, gap and lineAdvance measure, so a rectangle of the size
 * pillSize gives, for the same extraRight, holds the text uncut; a narrower one elides it. Both
 * painting functions save and restore the painter, so the caller's pen, brush and font survive.
 */
#include "kit/widgets/pill.h"

#include "kit/widgets/line_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tsy::kit {

namespace {
QFont iconFont(int pixelSize)
{
    loadEmbeddedFonts();
    QFont f(iconFontFamily());
    f.setPixelSize(pixelSize);
    return f;
}
} // namespace

// With the default padding, icon size and gap, an icon and a text 50 wide give 24 + 50 + 1 + 18 +
// 8 = 101. paintPill takes 24 off for the padding and 26 for the icon and gap, which leaves 51 for
// the text. The height exceeds look.height only when the font and padding need more.
QSize pillSize(const PillLook &look, const std::optional<Icon> &icon, const QString &text, int extraRight)
{
    const QFontMetrics metrics(look.font);
    // One pixel more than the rounded advance: the text's real advance has fractions.
    int width = look.padding.left() + look.padding.right() + lineAdvance(look.font, text) + 1 + extraRight;
    if (icon)
        width += look.iconSize + (text.isEmpty() ? 0 : look.gap);
    return QSize(width, std::max(look.height, metrics.height() + look.padding.top() + look.padding.bottom()));
}

void paintPill(QPainter &painter, const QRect &rect, const PillLook &look, const std::optional<Icon> &icon,
               const QString &text, int extraRight, bool mirrored)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward, the 1-pixel border lies wholly inside rect.
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    painter.setPen(look.border.isValid() ? QPen(look.border, 1) : Qt::NoPen);
    painter.setBrush(look.background);
    painter.drawRoundedRect(box, radius, radius);

    QRect content = rect.marginsRemoved(look.padding);
    if (mirrored)
        content.setLeft(content.left() + extraRight);
    else
        content.setRight(content.right() - extraRight);
    painter.setPen(look.foreground);
    if (icon) {
        QRect iconRect(0, 0, look.iconSize, look.iconSize);
        iconRect.moveCenter(QPoint(0, content.center().y()));
        // QRect::right() is the last column inside the rectangle, hence the + 1 here and the - 1
        // below.
        iconRect.moveLeft(mirrored ? content.right() + 1 - look.iconSize : content.left());
        painter.setFont(iconFont(look.iconSize));
        drawLine(painter, iconRect, Qt::AlignHCenter, icon->glyph());
        if (mirrored)
            content.setRight(iconRect.left() - look.gap - 1);
        else
            content.setLeft(iconRect.right() + 1 + look.gap);
    }
    painter.setFont(look.font);
    const QFontMetrics metrics(look.font);
    const QString shown = lineAdvance(look.font, text) <= content.width() ? text
                                                                           : metrics.elidedText(text, Qt::ElideRight, content.width());
    drawLine(painter, content, mirrored ? Qt::AlignRight : Qt::AlignLeft, shown);
    painter.restore();
}

void paintPillFocus(QPainter &painter, const QRect &rect, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    // The 2-pixel pen reaches 1 pixel to each side of its path, so this inset keeps the ring
    // inside rect.
    const QRectF box = QRectF(rect).adjusted(1, 1, -1, -1);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.restore();
}

} // namespace tsy::kit
