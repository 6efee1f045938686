#include "kit/widgets/list_row.h"

#include "kit/a11y/accessibility.h"
#include "kit/format/isolate.h"
#include "kit/widgets/clamped_text.h"
#include "platform/text/text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tsy::kit {

namespace {
QString textOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    return static_cast<const ClampedText *>(widget)->text();
}

// A label's own name is its text; one that holds isolates is named without them, as a
// reader should say it.
void nameWithoutIsolates(QLabel *label)
{
    const QString spoken = spokenText(label->text());
    label->setAccessibleName(spoken == label->text() ? QString() : spoken);
}

void setTextOf(QWidget *widget, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        text::setPlainText(label, text);
        nameWithoutIsolates(label);
    } else {
        static_cast<ClampedText *>(widget)->setText(text);
    }
}

QWidget *makeText(const QString &text, TextStyle style, SchemeRole role, bool clamped, bool wrap)
{
    if (clamped)
        return new ClampedText(text, 1, textStylesOf().*style, [role] { return roleColor(role); });
    QLabel *label = styledLabel(text, style, role);
    nameWithoutIsolates(label);
    label->setWordWrap(wrap);
    // A title on one line does not widen its row, whatever its length: narrower than its text,
    // it is cut with an ellipsis.
    if (!wrap)
        label->setMinimumWidth(1);
    return label;
}
} // namespace

ListRow::ListRow(Args args, QWidget *parent)
    : QFrame(parent), leading_(args.leading), onActivate_(std::move(args.onActivate)), ringRadius_(args.ringRadius)
{
    setObjectName(QStringLiteral("ListRow"));
    title_ = makeText(args.title, args.titleStyle, &ColorScheme::onSurface, args.clamped, args.wrapTitle);
    subtitle_ = makeText(args.subtitle, args.subtitleStyle, &ColorScheme::onSurfaceVariant, args.clamped, true);
    // Hidden, never shown, while it has no parent: shown now it would open as a window.
    if (args.subtitle.isEmpty())
        subtitle_->hide();

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(Spacing::hairline);
    if (args.titleAside) {
        auto *titleLine = new QHBoxLayout;
        titleLine->setContentsMargins(0, 0, 0, 0);
        titleLine->setSpacing(Spacing::dense);
        titleLine->addWidget(title_);
        titleLine->addWidget(args.titleAside);
        titleLine->addStretch(1);
        texts->addLayout(titleLine);
    } else {
        texts->addWidget(title_);
    }
    if (args.body)
        texts->addWidget(args.body);
    texts->addWidget(subtitle_);

    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(args.padding);
    row_->setSpacing(Spacing::field);
    if (leading_)
        row_->addWidget(leading_, 0, args.leadingAlignment);
    row_->addLayout(texts, 1);
    for (QWidget *control : args.trailing)
        addTrailing(control);

    updateName();
    if (onActivate_) {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        a11y::setKind(this, a11y::Kind::button);
        a11y::setPressAction(this, [this] { activate(); });
    }
}

QString ListRow::title() const { return textOf(title_); }
QString ListRow::subtitle() const { return textOf(subtitle_); }
QLabel *ListRow::titleLabel() const { return qobject_cast<QLabel *>(title_); }
QLabel *ListRow::subtitleLabel() const { return qobject_cast<QLabel *>(subtitle_); }

void ListRow::setTitle(const QString &title)
{
    setTextOf(title_, title);
    updateName();
}

void ListRow::setSubtitle(const QString &subtitle)
{
    setTextOf(subtitle_, subtitle);
    // Shown only when it was hidden: showing a part that shows with its row already would
    // style it at once, while the row may still be put together away from its page.
    if (subtitle_->isHidden() != subtitle.isEmpty())
        subtitle_->setVisible(!subtitle.isEmpty());
    updateName();
}

void ListRow::addTrailing(QWidget *control)
{
    row_->addWidget(control, 0, Qt::AlignVCenter);
}

void ListRow::updateName()
{
    // A plain row is read through its texts and controls; naming it too would read them twice.
    if (!onActivate_)
        return;
    const QString subtitle = this->subtitle();
    setAccessibleName(spokenText(subtitle.isEmpty() ? title() : title() + QStringLiteral(", ") + subtitle));
}

void ListRow::activate()
{
    if (onActivate_)
        onActivate_();
}

void ListRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (onActivate_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        activate();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void ListRow::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (onActivate_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        // A held key repeats: the row runs once per press.
        if (!event->isAutoRepeat())
            activate();
        return;
    }
    QFrame::keyPressEvent(event);
}

void ListRow::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!onActivate_ || (!underMouse() && !hasFocus()))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (underMouse()) {
        QColor hover = currentTheme().scheme.onSurface;
        hover.setAlphaF(0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(box, ringRadius_, ringRadius_);
    }
    if (hasFocus())
        drawFocusRing(painter, box, ringRadius_);
}

} // namespace tsy::kit
