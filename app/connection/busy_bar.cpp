#include "connection/busy_bar.h"

#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QPainter>
#include <QPainterPath>

namespace tsy::connection {

BusyBar::BusyBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("startupBusyBar"));
    setFixedSize(sizeHint());
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
    kit::onThemeChanged(this, [this] { update(); });
    text::onLanguageChanged(this, [this] { setAccessibleName(text::tx("En cours", "In progress")); });
}

std::chrono::milliseconds BusyBar::frameInterval() const
{
    return timer_.isActive() ? std::chrono::milliseconds(timer_.interval()) : std::chrono::milliseconds(0);
}

void BusyBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    shown_.start();
    timer_.start(kBriskFrame);
}

void BusyBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

void BusyBar::step()
{
    // Each frame moves the segment by the same share of its course per second at either pace.
    const auto interval = std::chrono::milliseconds(timer_.interval());
    phase_ = int((phase_ + interval.count() / 15) % 100);
    if (interval == kBriskFrame && shown_.isValid() && std::chrono::milliseconds(shown_.elapsed()) >= kBriskFor)
        timer_.start(kSlowFrame);
    update();
}

void BusyBar::paintEvent(QPaintEvent *)
{
    const auto &c = kit::currentTheme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.surfaceContainerHighest);
    painter.drawRoundedRect(track, radius, radius);
    // A segment of a third of the track, entering on the left and leaving on the right.
    const qreal length = track.width() / 3;
    const qreal start = -length + (track.width() + length) * phase_ / 100.0;
    QPainterPath clip;
    clip.addRoundedRect(track, radius, radius);
    painter.setClipPath(clip);
    painter.setBrush(c.primary);
    painter.drawRoundedRect(QRectF(start, 0, length, track.height()), radius, radius);
}

} // namespace tsy::connection
