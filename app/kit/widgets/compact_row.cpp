#include "kit/widgets/compact_row.h"

#include "kit/a11y/accessibility.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/clamped_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tsy::kit {

CompactRow::CompactRow(QWidget *leading, const QString &title, const QString &subtitle, std::function<void()> onClick,
                       QWidget *parent)
    : QFrame(parent), leading_(leading), onClick_(std::move(onClick))
{
    setObjectName(QStringLiteral("CompactRow"));
    setAttribute(Qt::WA_Hover);
    title_ = new ClampedText(title, 1, textStylesOf().bodyMedium, [] { return currentTheme().scheme.onSurface; });
    subtitle_ = new ClampedText(subtitle, 1, textStylesOf().bodySmall,
                                [] { return currentTheme().scheme.onSurfaceVariant; });
    subtitle_->setVisible(!subtitle.isEmpty());
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(Spacing::hairline);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::item, Spacing::dense + 2, Spacing::item, Spacing::dense + 2);
    row->setSpacing(Spacing::field);
    if (leading_)
        row->addWidget(leading_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    updateName();
    if (onClick_) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        a11y::setKind(this, a11y::Kind::button);
        a11y::setPressAction(this, [this] { click(); });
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
    subtitle_->setVisible(!subtitle.isEmpty());
    updateName();
}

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
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (underMouse()) {
        QColor hover = currentTheme().scheme.onSurface;
        hover.setAlphaF(0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(box, 8, 8);
    }
    if (hasFocus())
        drawFocusRing(painter, box, 8);
}

} // namespace tsy::kit
