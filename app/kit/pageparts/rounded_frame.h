// A card's rounded frame (a one-pixel outline around a filled box) drawn from a small
// picture of its corners: the antialiased path of a whole card costs a scan of its whole
// area at every paint, which a list scrolled a page at a time pays for every card in sight.
#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace tsy::kit {

// What `painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius)`
// draws, antialiased, with a one-pixel `outline` pen and a `fill` brush, and looks the same.
// The painter's pen, brush and hints are left as they were.
void paintRoundedFrame(QPainter &painter, const QRect &box, qreal radius, const QColor &outline, const QColor &fill);

} // namespace tsy::kit
