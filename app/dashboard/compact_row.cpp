/*
 * Draws one line of a dashboard list: an optional leading widget, a title and an optional
 * subtitle, each clamped to one line. Whether an action was given decides the rest: with one, the
 * row takes focus, is announced as a button and shows hover and focus; without one it is plain
 * text. Mouse, keyboard and accessibility presses all end in click(), and both text setters renew
 * the accessible name.
 */
#include "dashboard/compact_row.h"

#include "kit/a11y/accessibility.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/clamped_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tsy::dashboard {

CompactRow::CompactRow(QWidget *leading, const QString &title, const QString &subtitle, std::function<void()> onClick,
                       QWidget *parent)
    : QFrame(parent), leading_(leading), onClick_(std::move(onClick))
{
    setObjectName(QStringLiteral("CompactRow"));
    // Makes Qt repaint the row when the pointer enters or leaves, which the tint in paintEvent()
    // depends on.
    setAttribute(Qt::WA_Hover);
    // The colour is passed as a function, so it is looked up in the theme current at the time of
    // the call.
    title_ = new kit::ClampedText(title, 1, kit::textStylesOf().bodyMedium,
                                  [] { return kit::currentTheme().scheme.onSurface; });
    subtitle_ = new kit::ClampedText(subtitle, 1, kit::textStylesOf().bodySmall,
                                     [] { return kit::currentTheme().scheme.onSurfaceVariant; });
    subtitle_->setVisible(!subtitle.isEmpty());
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(kit::Spacing::hairline);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kit::Spacing::item, kit::Spacing::dense + 2, kit::Spacing::item, kit::Spacing::dense + 2);
    row->setSpacing(kit::Spacing::field);
    // Without a leading widget the texts start right at the row's left margin.
    if (leading_)
        row->addWidget(leading_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    updateName();
    if (onClick_) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        kit::a11y::setKind(this, kit::a11y::Kind::button);
        kit::a11y::setPressAction(this, [this] { click(); });
    }
}

QString CompactRow::title() const { return title_->text(); }
QString CompactRow::subtitle() const { return subtitle_->text(); }

void CompactRow::setTitle(const QString &title)
{
    title_->setText(title);
    updateName();
}

void CompactRow::setSubtitle(const QString &subtitle)
{
    subtitle_->setText(subtitle);
    // A hidden widget takes no room in a Qt layout, so an empty subtitle leaves no gap under the
    // title.
    subtitle_->setVisible(!subtitle.isEmpty());
    updateName();
}

// Joins the two texts for screen readers: "Grant" with "Lyon" gives "Grant, Lyon", and an empty
// subtitle leaves "Grant" with no comma.
void CompactRow::updateName()
{
    const QString subtitle = subtitle_->text();
    setAccessibleName(subtitle.isEmpty() ? title_->text() : title_->text() + QStringLiteral(", ") + subtitle);
}

void CompactRow::click()
{
    if (onClick_)
        onClick_();
}

void CompactRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Acting on release, and only inside the row, lets the user cancel a press by dragging off it.
    if (onClick_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        click();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void CompactRow::keyPressEvent(QKeyEvent *event)
{
    if (onClick_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        click();
        // Returning without the base handler keeps the key event accepted, so a parent does not
        // handle it too.
        return;
    }
    QFrame::keyPressEvent(event);
}

void CompactRow::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!onClick_ || (!underMouse() && !hasFocus()))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel is kept free on each side: a 300 by 40 row gets a 298 by 38 box.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (underMouse()) {
        QColor hover = kit::currentTheme().scheme.onSurface;
        hover.setAlphaF(0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(box, 8, 8);
    }
    if (hasFocus())
        kit::drawFocusRing(painter, box, 8);
}

} // namespace tsy::dashboard
