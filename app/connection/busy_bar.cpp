#include "connection/busy_bar.h"

#include "kit/format/labelled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

#include <algorithm>

namespace tsy::connection {

namespace {

constexpr int kBarWidth = 220;
constexpr int kTrackHeight = 4;

QString elapsedLine(const text::AppLocalizations &l, qint64 seconds)
{
    const QString value = seconds < 60 ? QStringLiteral("%1 s").arg(seconds)
                                       : QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
    return kit::labelled(l, {"Temps écoulé", "Time elapsed"}, value);
}

} // namespace

BusyBar::BusyBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("startupBusyBar"));
    // The line of the elapsed time has its place from the start, so nothing moves when it comes.
    setFixedSize(sizeHint());
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { settled_ ? tick() : step(); });
    kit::onThemeChanged(this, [this] { update(); });
    text::onLanguageChanged(this, [this] {
        setAccessibleName(text::tx("En cours", "In progress"));
        applyElapsed();
    });
}

QSize BusyBar::sizeHint() const
{
    return {kBarWidth, kTrackHeight + kit::Spacing::item + QFontMetrics(kit::textStylesOf().bodySmall).height()};
}

QRect BusyBar::trackRect() const { return {0, 0, width(), kTrackHeight}; }

std::chrono::milliseconds BusyBar::frameInterval() const
{
    return timer_.isActive() ? std::chrono::milliseconds(timer_.interval()) : std::chrono::milliseconds(0);
}

void BusyBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window given back from the task bar goes on counting; a bar shown again starts anew.
    if (!event->spontaneous() || !shown_.isValid()) {
        shown_.start();
        settled_ = false;
        phase_ = 0;
        applyElapsed();
    }
    if (settled_ || std::chrono::milliseconds(shown_.elapsed()) >= slidesFor_) {
        settled_ = true;
        tick();
    } else {
        timer_.start(kFrame);
    }
}

void BusyBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

void BusyBar::step()
{
    // A frame moves the segment by a twelfth of its course, a course a second and a half long.
    phase_ = int((phase_ + kFrame.count() / 15) % 100);
    if (std::chrono::milliseconds(shown_.elapsed()) >= slidesFor_) {
        settled_ = true;
        tick();
        return;
    }
    update(trackRect());
}

void BusyBar::tick()
{
    // Rounded, so that a coarse timer that fires a little early still shows the second it
    // was set for; the next tick is set for the next whole second of the wait.
    const qint64 elapsed = shown_.elapsed();
    seconds_ = (elapsed + 500) / 1000;
    applyElapsed();
    timer_.start(int(std::max<qint64>(1, (seconds_ + 1) * kTick.count() - elapsed)));
}

void BusyBar::applyElapsed()
{
    const QString line = settled_ ? elapsedLine(text::current(), seconds_) : QString();
    if (line == elapsed_)
        return;
    elapsed_ = line;
    setAccessibleDescription(elapsed_);
    update();
}

void BusyBar::paintEvent(QPaintEvent *)
{
    const auto &c = kit::currentTheme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.surfaceContainerHighest);
    painter.drawRoundedRect(track, radius, radius);
    if (settled_) {
        // Still: the whole track in a lighter primary, the elapsed time under it.
        QColor still = c.primary;
        still.setAlphaF(0.45f);
        painter.setBrush(still);
        painter.drawRoundedRect(track, radius, radius);
        painter.setFont(kit::textStylesOf().bodySmall);
        painter.setPen(c.onSurfaceVariant);
        painter.drawText(QRect(0, kTrackHeight + kit::Spacing::item, width(), height() - kTrackHeight - kit::Spacing::item),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, elapsed_);
        return;
    }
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
