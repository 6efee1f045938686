/*
 * Paints a score as a ring with a number, using a pixmap shared through QPixmapCache. The
 * constructor fixes the square side and hooks language and theme changes; score and size stay as
 * given. paintEvent gathers what affects the look into a cache key, draws the pixmap on a miss,
 * then copies it to the widget.
 */
#include "opportunities/relevance_gauge.h"

#include "kit/theme/theme.h"
#include "kit/theme/laid_out_text.h"
#include "platform/text/text.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

namespace tsy::opportunities {

RelevanceGauge::RelevanceGauge(std::optional<std::int64_t> score, qreal size, QWidget *parent)
    : QWidget(parent), score_(score), size_(size)
{
    // A fractional size is rounded up so the ring is not cut off: 36.5 gives a 37 pixel square.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    text::onLanguageChanged(this, [this] {
        const QString n = QString::number(score_.value_or(0));
        setAccessibleName(text::tx("Pertinence ", "Relevance ") + n + text::tx(" sur 100", " out of 100"));
    });
    // A repaint is enough, since the colours are part of the cache key and new ones lead to a new
    // pixmap.
    kit::onThemeChanged(this, [this] { update(); });
}

// Tested from the highest limit down, so 69 is amber and 44 takes the error colour. Green and
// amber are fixed, the other two follow the theme.
QColor RelevanceGauge::ringColor(std::optional<std::int64_t> score)
{
    if (!score)
        return kit::currentTheme().scheme.outline;
    if (*score >= 70)
        return QColor(0x1E, 0x9E, 0x4A);
    if (*score >= 45)
        return QColor(0xF2, 0xA9, 0x00);
    return kit::currentTheme().scheme.error;
}

QString RelevanceGauge::centreText() const { return score_ ? QString::number(*score_) : QStringLiteral("—"); }

QSize RelevanceGauge::sizeHint() const { return size(); }

void RelevanceGauge::paintEvent(QPaintEvent *)
{
    // A list shows dozens of gauges of a hundred possible scores, and a thick antialiased ring
    // costs more to stroke than everything else on a card: each look is drawn once into a
    // pixmap and copied from then on.
    const kit::Theme &theme = kit::currentTheme();
    const qreal ratio = devicePixelRatioF();
    const QColor track = theme.scheme.surfaceContainerHighest;
    const QColor ring = ringColor(score_);
    const QColor ink = theme.scheme.onSurface;
    QFont font = theme.text.titleSmall;
    font.setWeight(QFont::Bold);
    // Whatever changes the drawing must be in this key, or a stale look is shown. The score goes
    // in unclamped because 100 and 120 fill the same ring but show different numbers.
    const QString key = QStringLiteral("tsy-gauge/%1/%2/%3/%4/%5/%6/%7/%8")
                            .arg(size_)
                            .arg(ratio)
                            .arg(score_ ? QString::number(*score_) : QStringLiteral("-"))
                            .arg(track.rgba())
                            .arg(ring.rgba())
                            .arg(ink.rgba())
                            .arg(font.key(), layoutDirection() == Qt::RightToLeft ? QStringLiteral("r") : QStringLiteral("l"));
    QPixmap look;
    if (!QPixmapCache::find(key, &look)) {
        const int side = int(std::ceil(size_));
        // Allocated in device pixels, then given the ratio so that the drawing below works in
        // logical units.
        look = QPixmap(QSize(side, side) * ratio);
        look.setDevicePixelRatio(ratio);
        look.fill(Qt::transparent);
        QPainter p(&look);
        p.setRenderHint(QPainter::Antialiasing);
        p.setLayoutDirection(layoutDirection());
        const qreal stroke = size_ / 9;
        // A pen is centred on its path, so the circle shrinks by half a stroke: at size 36 the
        // stroke is 4 and the inset 2.
        const QRectF circle = QRectF(0, 0, size_, size_).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        p.setPen(QPen(track, stroke));
        p.drawEllipse(circle);
        if (score_) {
            // A score outside 0..100 fills the ring no further than its ends.
            const qreal fraction = std::clamp(qreal(*score_) / 100.0, 0.0, 1.0);
            QPen pen(ring, stroke);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            // Qt counts arcs in sixteenths of a degree, with negative spans going clockwise, here
            // from twelve o'clock. A score of 87 spans -5011. Zero is skipped because a round cap
            // could still leave a dot.
            if (fraction > 0)
                p.drawArc(circle, 90 * 16, -int(std::round(fraction * 360 * 16)));
        }
        p.setFont(font);
        p.setPen(ink);
        if (side == size_)
            kit::drawLaidOutText(p, QRect(0, 0, side, side), Qt::AlignCenter | Qt::TextSingleLine, centreText());
        else
            p.drawText(QRectF(0, 0, size_, size_), Qt::AlignCenter, centreText());
        // Painting must be over before the cache shares the pixmap.
        p.end();
        QPixmapCache::insert(key, look);
    }
    QPainter(this).drawPixmap(0, 0, look);
}

} // namespace tsy::opportunities
