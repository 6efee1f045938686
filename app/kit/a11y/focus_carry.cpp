#include "kit/a11y/focus_carry.h"

#include "kit/a11y/accessibility.h"

#include <QApplication>
#include <QWidget>

namespace tsy::kit::a11y {

namespace {
bool takesFocus(const QWidget *w) { return w->isEnabled() && w->focusPolicy() != Qt::NoFocus; }

// The controls inside `anchor` that can take the focus, in the order they were made (a part
// built again makes them in the same order).
QList<QWidget *> controlsOf(const QWidget *anchor, bool shownOnly)
{
    QList<QWidget *> out;
    for (auto *w : anchor->findChildren<QWidget *>())
        if (takesFocus(w) && (!shownOnly || w->isVisibleTo(anchor)))
            out << w;
    return out;
}

QWidget *findNamed(QWidget *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (auto *w : root->findChildren<QWidget *>(name))
        if (w->isVisibleTo(root))
            return w;
    return nullptr;
}
} // namespace

FocusCarry::FocusCarry(QWidget *old)
{
    QWidget *focused = QApplication::focusWidget();
    if (!old || !focused || (focused != old && !old->isAncestorOf(focused)))
        return;
    held_ = true;
    for (QWidget *w = focused; w; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            anchors_.push_back({w->objectName(), w == focused ? -1 : int(controlsOf(w, true).indexOf(focused))});
        if (w == old)
            break;
    }
}

void FocusCarry::giveTo(QWidget *fresh) const
{
    if (!held_ || !fresh)
        return;
    // A widget not shown yet cannot take the focus.
    if (fresh->isHidden() && fresh->parentWidget() && fresh->parentWidget()->isVisible())
        fresh->show();
    for (const Anchor &anchor : anchors_) {
        QWidget *found = findNamed(fresh, anchor.name);
        if (!found)
            continue;
        if (anchor.place < 0) {
            if (takesFocus(found)) {
                found->setFocus(Qt::OtherFocusReason);
                return;
            }
            continue;
        }
        const QList<QWidget *> controls = controlsOf(found, true);
        if (controls.isEmpty())
            continue;
        controls[std::min<qsizetype>(anchor.place, controls.size() - 1)]->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Held by the region itself until its first control is known (its layout runs first),
    // so that hiding the old region moves it nowhere else.
    fresh->setFocus(Qt::OtherFocusReason);
    focusArrivedPage(fresh);
}

} // namespace tsy::kit::a11y
