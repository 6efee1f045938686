// Painting helpers the frame's self-drawn parts share.
#pragma once

#include "kit/theme/icons.h"
#include "kit/theme/laid_out_text.h"
#include "kit/theme/theme.h"

#include <QColor>
#include <QEasingCurve>
#include <QPainter>

namespace tsy::shell {

inline constexpr int kFrameAnimationMs = 200;

// The ease-out curve of the frame's width and highlight changes.
inline QEasingCurve easeOutCubic()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return curve;
}

inline QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

inline void drawGlyph(QPainter &painter, const QRect &box, kit::Icon icon, int pixelSize, const QColor &color)
{
    kit::loadEmbeddedFonts();
    QFont font(kit::iconFontFamily());
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(color);
    // From the glyphs laid out already: the frame's parts draw their icons at every frame of
    // their animations.
    kit::drawLaidOutText(painter, box, Qt::AlignCenter, icon.glyph());
}

} // namespace tsy::shell
