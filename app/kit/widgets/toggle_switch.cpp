/*
 * Paints a checkable button by hand as a track with a round thumb and keeps no state of its own:
 * checked, enabled, hover and focus are read from the widget at each repaint, the colours from the
 * current theme. A hover or theme change therefore needs nothing more than a repaint. The fixed
 * size leaves room around the track for the focus ring.
 */
#include "kit/widgets/toggle_switch.h"

#include "kit/theme/theme.h"

#include <QPainter>

namespace tsy::kit {

namespace {
constexpr int kTrackWidth = 52;
constexpr int kTrackHeight = 32;
// Room on each side for the focus ring: its 2 px pen is centred 1 px outside the track, so it
// reaches 2 px out. The size hint is thus 56 by 36.
constexpr int kFocusRoom = 2;
} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    onThemeChanged(this, [this] { update(); });
}

ToggleSwitch::ToggleSwitch(const QString &accessibleName, QWidget *parent) : ToggleSwitch(parent)
{
    setAccessibleName(accessibleName);
}

QSize ToggleSwitch::sizeHint() const { return QSize(kTrackWidth + 2 * kFocusRoom, kTrackHeight + 2 * kFocusRoom); }

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF track(0, 0, kTrackWidth, kTrackHeight);
    track.moveCenter(QRectF(rect()).center());
    const qreal r = track.height() / 2;
    const bool on = isChecked();
    const qreal disabled = isEnabled() ? 1.0 : 0.38;

    QColor trackColor = on ? c.primary : c.surfaceContainerHighest;
    trackColor.setAlphaF(float(trackColor.alphaF() * disabled));
    QColor border = on ? c.primary : c.outline;
    border.setAlphaF(float(border.alphaF() * disabled));
    p.setPen(QPen(border, 2));
    p.setBrush(trackColor);
    // Inset by half the 2 px pen, so the border's outer edge falls on the track's edge instead of
    // outside it.
    p.drawRoundedRect(track.adjusted(1, 1, -1, -1), r - 1, r - 1);

    // Larger when on, as in the usual switch; the thumb moves to the end of the reading direction.
    const qreal thumb = on ? 24 : 16;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // On and left-to-right puts the thumb's centre at 52 - 16 = 36 from the track's left edge, off
    // at 16; right-to-left swaps the two.
    const bool atEnd = on != rtl;
    const qreal cx = atEnd ? track.right() - r : track.left() + r;
    QColor thumbColor = on ? c.onPrimary : c.outline;
    if (underMouse() && isEnabled())
        thumbColor = on ? c.primaryContainer : c.onSurfaceVariant;
    thumbColor.setAlphaF(float(disabled));
    p.setPen(Qt::NoPen);
    p.setBrush(thumbColor);
    p.drawEllipse(QPointF(cx, track.center().y()), thumb / 2, thumb / 2);

    if (hasFocus()) {
        p.setPen(QPen(c.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), r + 1, r + 1);
    }
}

} // namespace tsy::kit
