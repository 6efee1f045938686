/*
 * Draws the pill that shows the engine's connection state and turns a click on it into its own
 * signal. A watch on the connectivity provider stores the latest state, and a single refresh step
 * then derives the colours, icon, text, tooltip, accessible name and margins from it. Language,
 * theme and compact changes go through the same step, so the parts cannot disagree. Painting only
 * uses the background colour that refresh left behind.
 */
#include "connection/connectivity_chip.h"

#include "kit/format/labelled.h"

#include "engine_connection/connectivity.h"
#include "kit/theme/icons.h"
#include "platform/text/text.h"
#include "kit/pageparts/key_chip.h"
#include "kit/theme/theme.h"
#include "kit/theme/spacing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace tsy::connection {

kit::Icon netStateIcon(engine::NetState state)
{
    // Offline leaves the switch and shares the final return, so a value outside the three named
    // states also shows the crossed cloud.
    switch (state) {
    case engine::NetState::online:
        return kit::icons::cloudDone;
    case engine::NetState::limited:
        return kit::icons::cloudQueue;
    case engine::NetState::offline:
        break;
    }
    return kit::icons::cloudOff;
}

kit::Icon serviceUnavailableIcon() { return kit::icons::reportProblem; }

ConnectionStatusChip::ConnectionStatusChip(cells::Container &container, bool compact, QWidget *parent)
    : kit::Card(parent, kit::Card::Look::painted), container_(container), compact_(compact)
{
    setObjectName(QStringLiteral("connectionChip"));
    // Reached by Tab; a click on it leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &kit::Card::activated, this, &ConnectionStatusChip::clicked);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 5, 12, 5);
    layout->setSpacing(kit::Spacing::dense);
    icon_ = new kit::IconGlyph(netStateIcon(state_), 16, &kit::ColorScheme::onSurface, this);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    // The label's own size hint is ignored; the minimum width set in refresh() decides how much
    // room it gets.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(icon_);
    layout->addWidget(label_, 1);

    cells::watch(this, container_, engine::connectivityProvider, [this](const engine::ConnectivityStatus &status) {
        state_ = status.state;
        refresh();
    });
    text::onLanguageChanged(this, [this] { refresh(); });
    kit::onThemeChanged(this, [this] { refresh(); });
}

void ConnectionStatusChip::setCompact(bool compact)
{
    // An unchanged value returns early and saves a full restyle.
    if (compact == compact_)
        return;
    compact_ = compact;
    refresh();
}

void ConnectionStatusChip::refresh()
{
    const auto &status = kit::statusColorsOf();
    const auto &pair = state_ == engine::NetState::online ? status.success
                       : state_ == engine::NetState::limited ? status.warning
                                                     : status.danger;
    background_ = pair.background;
    update();
    icon_->setIcon(netStateIcon(state_));
    const QColor foreground = pair.foreground;
    // The colour is captured by value, so the icon's callback holds no reference into the status
    // colours read here.
    icon_->setColor([foreground] { return foreground; });
    const auto l10n = text::current();
    const QString label = engine::netStateLabel(state_, l10n);
    label_->setText(label);
    label_->setFont(kit::textStylesOf().labelMedium);
    label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kit::cssColor(pair.foreground)));
    label_->setVisible(!compact_);
    layout()->setContentsMargins(compact_ ? 6 : 10, 5, compact_ ? 6 : 12, 5);
    // The width is measured after the font is set, since it depends on it. In compact mode it
    // drops to 0 so the hidden label reserves nothing.
    label_->setMinimumWidth(compact_ ? 0 : label_->fontMetrics().horizontalAdvance(label));
    setToolTip(l10n.pick("État de la connexion", "Connection status"));
    // French puts a space before the colon.
    setAccessibleName(kit::labelled(l10n, {"État de la connexion", "Connection status"}, label));
}

void ConnectionStatusChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_);
    // The half-pixel inset keeps the antialiased edge inside the widget: a height of 30 gives a
    // box 29 high with end radius 14.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    if (hasFocus())
        kit::drawFocusRing(painter, QRectF(rect()), height() / 2.0);
}

} // namespace tsy::connection
