#include "kit/pageparts/rounded_frame.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QTransform>

#include <cmath>

namespace tsy::kit {

namespace {

void paintPath(QPainter &painter, const QRectF &box, qreal radius, const QColor &outline, const QColor &fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

} // namespace

void paintRoundedFrame(QPainter &painter, const QRect &box, qreal radius, const QColor &outline, const QColor &fill)
{
    // The corners take `corner` pixels each way (the arc and its antialiased edge) and come
    // from a picture of a small frame; between them the pen's half-pixel offset puts the
    // outline on whole pixels, so the edges and the inside are flat fills.
    const int corner = int(std::ceil(radius)) + 1;
    const int side = 2 * corner + 1;
    const QPaintDevice *device = painter.device();
    // Pixels of the device map one to one onto the picture's only without a scale, a turn or
    // a part-pixel shift, and the inside is one flat fill only when opaque.
    const QTransform &t = painter.worldTransform();
    const bool plain = device && device->devicePixelRatioF() == 1.0 && t.type() <= QTransform::TxTranslate
                       && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy()) && fill.alpha() == 255
                       && outline.alpha() == 255;
    if (!plain || box.width() < side || box.height() < side) {
        paintPath(painter, box, radius, outline, fill);
        return;
    }
    const QString key = QStringLiteral("tsy-rounded-frame:%1:%2:%3").arg(radius).arg(outline.rgba()).arg(fill.rgba());
    QPixmap tile;
    if (!QPixmapCache::find(key, &tile)) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintPath(p, QRectF(0, 0, side, side), radius, outline, fill);
        p.end();
        tile = QPixmap::fromImage(image);
        QPixmapCache::insert(key, tile);
    }
    const int x = box.x();
    const int y = box.y();
    const int w = box.width();
    const int h = box.height();
    const int midW = w - 2 * corner;
    const int midH = h - 2 * corner;
    const int right = x + w - corner;
    const int bottom = y + h - corner;
    // Corners.
    painter.drawPixmap(x, y, tile, 0, 0, corner, corner);
    painter.drawPixmap(right, y, tile, corner + 1, 0, corner, corner);
    painter.drawPixmap(x, bottom, tile, 0, corner + 1, corner, corner);
    painter.drawPixmap(right, bottom, tile, corner + 1, corner + 1, corner, corner);
    // Between the corners the outline is a line of whole pixels and the rest is the fill.
    painter.fillRect(QRect(x + corner, y, midW, 1), outline);
    painter.fillRect(QRect(x + corner, y + h - 1, midW, 1), outline);
    painter.fillRect(QRect(x, y + corner, 1, midH), outline);
    painter.fillRect(QRect(x + w - 1, y + corner, 1, midH), outline);
    painter.fillRect(QRect(x + corner, y + 1, midW, h - 2), fill);
    painter.fillRect(QRect(x + 1, y + corner, corner - 1, midH), fill);
    painter.fillRect(QRect(right, y + corner, corner - 1, midH), fill);
}

} // namespace tsy::kit
