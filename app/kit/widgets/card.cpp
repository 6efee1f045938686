#include "kit/widgets/card.h"

#include "kit/a11y/accessibility.h"
#include "kit/theme/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace tsy::kit {

Card::Card(QWidget *parent, Look look) : QFrame(parent)
{
    if (look == Look::card)
        markCard(this);
    else if (look == Look::chip)
        markChip(this);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    a11y::setKind(this, a11y::Kind::button);
    a11y::setPressAction(this, [this] { activate(); });
}

void Card::setOnActivate(std::function<void()> onActivate) { onActivate_ = std::move(onActivate); }

void Card::activate()
{
    // The press may take the card away (a list built again, a page left): no signal from it then.
    const QPointer<Card> self(this);
    if (onActivate_)
        onActivate_();
    if (self)
        Q_EMIT activated();
}

void Card::mouseReleaseEvent(QMouseEvent *event)
{
    // A release that left the card takes the press back, as on a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        activate();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void Card::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat())
            activate();
        return;
    }
    QFrame::keyPressEvent(event);
}

void markCard(QFrame *frame) { frame->setProperty(kVariant, "card"); }

void markChip(QFrame *frame) { frame->setProperty(kVariant, "chip"); }

} // namespace tsy::kit
