/*
 * Paints the account button as a round avatar with the name's initial and, when there is room, the
 * name over a status line, both cut with an ellipsis to fit. The setters store what they are given
 * and ask for a repaint, and the paint reads that state and the current theme afresh. The status
 * words are worked out on demand from the busy text or else the account's mode, so they follow a
 * language change. Screen readers get the same words through the accessible description.
 */
#include "shell/frame/account_badge.h"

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
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tsy::shell {

QString avatarInitial(const QString &displayName)
{
    const QString name = displayName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("?");
    // Cuts at a grapheme boundary rather than after one QChar, so an e followed by a combining
    // accent (boundary at 2) or an emoji stored as a surrogate pair stays whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const auto end = finder.toNextBoundary();
    // Upper case can be longer than its source: "ß" gives "SS".
    return name.left(end > 0 ? end : 1).toUpper();
}

AccountBadge::AccountBadge(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colours and fonts are looked up in paintEvent(), so a repaint is enough to follow the theme.
    connect(&kit::ThemeManager::instance(), &kit::ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
    text::onLanguageChanged(this, [this] {
        // The name stays empty until an account with a name is set; before that there is nothing
        // to describe.
        if (!accessibleName().isEmpty())
            setAccessibleDescription(statusLine());
        update();
    });
}

void AccountBadge::setAccount(const accounts::Account &account)
{
    // Compared before the next line overwrites the old account.
    const bool changed = !(account_ == account);
    account_ = account;
    setToolTip(text::plainToolTip(account.displayName));
    setAccessibleName(account.displayName);
    // Said after the name; the tooltip is rich text, which readers would spell out.
    setAccessibleDescription(statusLine());
    // Asked on every page change: only a change repaints.
    if (changed)
        update();
}

void AccountBadge::setCollapsed(bool collapsed)
{
    // AppFrame::rebuild() calls this on each resize of the window, so an unchanged value must not
    // cost a repaint.
    if (collapsed == collapsed_)
        return;
    collapsed_ = collapsed;
    update();
}

void AccountBadge::setBusyText(std::function<QString()> busyText)
{
    // Kept as a function so that the words are fetched again after a language change. An empty
    // function ends the busy state.
    busyText_ = std::move(busyText);
    setAccessibleDescription(busyText_ ? busyText_() : QString());
    update();
}

QString AccountBadge::statusLine() const
{
    if (busyText_)
        return busyText_();
    // A mode other than "synced" reads as local.
    return account_.accountMode == QLatin1String("synced") ? text::tx("Synchronisé", "Synced")
                                                           : text::tx("Mode local", "Local mode");
}

QSize AccountBadge::sizeHint() const { return {collapsed_ ? 48 : 224, 52}; }

void AccountBadge::paintEvent(QPaintEvent *)
{
    const auto &theme = kit::currentTheme();
    const auto &c = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
        QColor hover = c.onSurface;
        hover.setAlphaF(0.06f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    if (hasFocus())
        kit::drawFocusRing(painter, QRectF(rect()), 10);
    const int diameter = 32;
    // Centred when collapsed: at a width of 48 the avatar starts at 8.
    const int x = collapsed_ ? (width() - diameter) / 2 : 10;
    const QRect avatar(x, (height() - diameter) / 2, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.primaryContainer);
    painter.drawEllipse(avatar);
    QFont initialFont = theme.text.titleSmall;
    painter.setFont(initialFont);
    painter.setPen(c.onPrimaryContainer);
    painter.drawText(avatar, Qt::AlignCenter, avatarInitial(account_.displayName));
    if (collapsed_)
        return;
    const int textX = avatar.right() + 12;
    // QRect::right() is the last pixel inside, so expanded the text starts at 41 + 12 = 53. The 34
    // leaves room for the glyph's 30 and a gap of 4: at a width of 224 the text gets 137.
    const int textWidth = width() - textX - 34;
    QFont nameFont = theme.text.labelLarge;
    painter.setFont(nameFont);
    painter.setPen(c.onSurface);
    painter.drawText(QRect(textX, avatar.top() - 2, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont).elidedText(account_.displayName, Qt::ElideRight, textWidth));
    QFont small = theme.text.bodySmall;
    painter.setFont(small);
    painter.setPen(c.onSurfaceVariant);
    painter.drawText(QRect(textX, avatar.top() + 17, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(small).elidedText(statusLine(), Qt::ElideRight, textWidth));
    drawGlyph(painter, QRect(width() - 30, (height() - 20) / 2, 20, 20), kit::icons::unfoldMore, 18,
              c.onSurfaceVariant);
}

} // namespace tsy::shell
