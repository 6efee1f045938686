#include "kit/a11y/focus_carry.h"

#include "kit/a11y/accessibility.h"

#include <QApplication>
#include <QWidget>

namespace tsy::kit::a11y {

FocusCarry::FocusCarry(QWidget *old)
{
    QWidget *focused = QApplication::focusWidget();
    if (!old || !focused || (focused != old && !old->isAncestorOf(focused)))
        return;
    held_ = true;
    name_ = focused->objectName();
}

void FocusCarry::giveTo(QWidget *fresh) const
{
    if (!held_ || !fresh)
        return;
    // A widget not shown yet cannot take the focus.
    if (fresh->isHidden() && fresh->parentWidget() && fresh->parentWidget()->isVisible())
        fresh->show();
    if (!name_.isEmpty()) {
        for (auto *w : fresh->findChildren<QWidget *>(name_)) {
            if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    // Held by the region itself until its first control is known (its layout runs first),
    // so that hiding the old region moves it nowhere else.
    fresh->setFocus(Qt::OtherFocusReason);
    focusArrivedPage(fresh);
}

} // namespace tsy::kit::a11y
