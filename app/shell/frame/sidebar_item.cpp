/*
 * Draws one sidebar entry and fades its highlight when the selection changes. The setters store
 * new state, refresh what assistive technology sees and ask for a repaint; paintEvent then works
 * from that state alone. The animation writes highlight_, from which both the background opacity
 * and the text colour are derived. The shaped label is kept between paints, so the frames of a
 * fade reuse it.
 */
#include "shell/frame/sidebar_item.h"

#include "shell/frame/app_frame.h"
#include "shell/frame/frame_painting.h"
#include "connection/connectivity_chip.h"
#include "connection/connection_required_dialog.h"
#include "connection/connection_status_dialog.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/dialogs/dialogs.h"
#include "kit/pageparts/key_chip.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "shell/palette/command_palette.h"
#include "shell/router/routes.h"
#include "kit/settings/settings.h"
#include "kit/theme/theme.h"
#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include "kit/a11y/accessibility.h"

#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tsy::shell {

namespace {

// Shared by the kept layout and the plain drawText fallback, so that both align the label alike.
constexpr int kLabelFlags = Qt::AlignVCenter | Qt::AlignLeft;

} // namespace

SidebarItem::SidebarItem(SidebarDestination destination, QWidget *parent)
    : QAbstractButton(parent), destination_(std::move(destination)), fade_(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the item, but a click does not take the focus away from the page.
    setFocusPolicy(Qt::TabFocus);
    // A button marked selected when its page is shown (not a check box).
    kit::a11y::setKind(this, kit::a11y::Kind::navigationItem);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fade_->setDuration(kFrameAnimationMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        highlight_ = v.toReal();
        update();
    });
    // Colours and font are read from the theme at each paint, so a repaint is enough to follow a
    // theme change.
    connect(&kit::ThemeManager::instance(), &kit::ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
    // Needed here because setSelected and setCollapsed return early when given the initial values.
    updateAccessibility();
}

void SidebarItem::setDestination(SidebarDestination destination)
{
    // The kept label needs no reset: laidOutLabel compares it with the new text at the next paint.
    destination_ = std::move(destination);
    updateAccessibility();
    update();
}

void SidebarItem::setSelected(bool selected)
{
    // Repeating the current value must not restart a fade that is under way.
    if (selected == selected_)
        return;
    selected_ = selected;
    // Stopped before highlight_ is set directly below, or a running fade would overwrite the
    // value.
    fade_->stop();
    if (AppFrame::animationsEnabled() && isVisible()) {
        // Starts from the present value rather than from 0 or 1: an item deselected when its fade
        // has reached 0.4 goes from 0.4 down to 0 without a jump.
        fade_->setStartValue(highlight_);
        fade_->setEndValue(selected ? 1.0 : 0.0);
        fade_->start();
    } else {
        highlight_ = selected ? 1.0 : 0.0;
    }
    updateAccessibility();
    update();
}

void SidebarItem::setCollapsed(bool collapsed)
{
    // Asked on every page change: only a change repaints.
    if (collapsed == collapsed_)
        return;
    collapsed_ = collapsed;
    updateAccessibility();
    update();
}

void SidebarItem::updateAccessibility()
{
    setAccessibleName(destination_.label);
    // Collapsed, the item paints no text, so the tooltip carries the label.
    setToolTip(collapsed_ ? destination_.label : QString());
    kit::a11y::setSelected(this, selected_);
}

QSize SidebarItem::sizeHint() const { return {collapsed_ ? 48 : 224, 40}; }

void SidebarItem::paintEvent(QPaintEvent *)
{
    const auto &theme = kit::currentTheme();
    const auto &c = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 1.5, -0.5, -1.5);
    // While any highlight is left, it replaces the hover tint; the two fills are not stacked.
    if (highlight_ > 0) {
        QColor bg = c.primaryContainer;
        bg.setAlphaF(float(highlight_));
        painter.setPen(Qt::NoPen);
        painter.setBrush(bg);
        painter.drawRoundedRect(box, 10, 10);
    } else if (underMouse() || hasFocus()) {
        QColor hover = c.onSurface;
        hover.setAlphaF(0.06f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(box, 10, 10);
    }
    if (hasFocus())
        kit::drawFocusRing(painter, box, 10);
    const QColor fg = mix(c.onSurfaceVariant, c.onPrimaryContainer, highlight_);
    const kit::Icon icon = destination_.icon;
    const int iconBox = 24;
    // Expanded, the icon box starts at 26 - 12 = 14; collapsed to a width of 48, it is centred at
    // (48 - 24) / 2 = 12.
    const int iconX = collapsed_ ? (width() - iconBox) / 2 : kExpandedIconCentre - iconBox / 2;
    drawGlyph(painter, QRect(iconX, (height() - iconBox) / 2, iconBox, iconBox), icon, 22, fg);
    if (!collapsed_) {
        const QFont &font = theme.text.labelLarge;
        painter.setFont(font);
        painter.setPen(fg);
        // For a width of 224 the text starts at 14 + 24 + 12 = 50 and gets 224 - 50 - 10 = 164
        // pixels.
        const QRect textBox(iconX + iconBox + 12, 0, width() - (iconX + iconBox + 12) - 10, height());
        // Must run before either drawing branch, as it also refreshes kept_.shown, which the
        // fallback draws.
        const kit::LaidOutText &label = laidOutLabel(painter, font, textBox);
        if (label.isExact() && kit::LaidOutText::isEnabled())
            label.draw(painter, textBox);
        else
            painter.drawText(textBox, kLabelFlags, kept_.shown);
    }
}

// Returns a reference into kept_, valid until a later call replaces the layout. The layout is
// built with the painter's own font while the comparison uses `font`, so the caller has to set
// that font on the painter first, as paintEvent does.
const kit::LaidOutText &SidebarItem::laidOutLabel(const QPainter &painter, const QFont &font, const QRect &box)
{
    const Qt::LayoutDirection direction = kit::LaidOutText::directionFor(kLabelFlags, painter);
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    if (!kept_.layout || kept_.label != destination_.label || kept_.font != font || kept_.width != box.width()
        || kept_.dpi != dpi || kept_.direction != direction) {
        kept_.label = destination_.label;
        kept_.font = font;
        kept_.width = box.width();
        kept_.dpi = dpi;
        kept_.direction = direction;
        // The text is shortened before it is shaped, so the layout and the fallback show the same
        // ellipsis.
        kept_.shown = QFontMetrics(font).elidedText(destination_.label, Qt::ElideRight, box.width());
        kept_.layout = std::make_unique<kit::LaidOutText>(painter.font(), kLabelFlags, kept_.shown, direction, box.width());
    }
    return *kept_.layout;
}

} // namespace tsy::shell
