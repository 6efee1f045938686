#include "kit/a11y/focus_carry.h"

#include "kit/a11y/accessibility.h"
#include "kit/a11y/row_focus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>

#include <algorithm>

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

// The place of `control` among the controls of `anchor`, counted as if it took the focus
// (an action may have disabled it).
int placeOf(const QWidget *anchor, const QWidget *control)
{
    int place = 0;
    for (auto *w : anchor->findChildren<QWidget *>()) {
        if (w == control)
            return place;
        if (takesFocus(w) && w->isVisibleTo(anchor))
            ++place;
    }
    return -1;
}

// The same among the controls of `anchor` named like `control`.
int namedPlaceOf(const QWidget *anchor, const QWidget *control)
{
    int place = 0;
    for (auto *w : anchor->findChildren<QWidget *>(control->objectName())) {
        if (w == control)
            return place;
        if (takesFocus(w) && w->isVisibleTo(anchor))
            ++place;
    }
    return -1;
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

// The control in `fresh` that stands where the one named by `anchors` (nearest first: its own
// name and place, then its ancestors') stood. The names are found from the farthest in, each
// inside the one before, so that rows alike find their control in their own row: the control
// of the same name; else, in the nearest ancestor found again, the control of that name at the
// same rank among those of its name (the next row's, when its own row went), else the control
// at its place there (a choice's chosen segment, the tag after a removed one, Disable where
// Enable was). In `fresh` itself only a control of the same name stands for it: a new form there
// is nowhere, for its first control.
QWidget *placeIn(QWidget *fresh, const std::vector<AnchorSpec> &anchors)
{
    if (anchors.empty())
        return nullptr;
    // The control's own name, when it has one (an unnamed control starts at an ancestor).
    const QString controlName = anchors.front().place < 0 ? anchors.front().name : QString();
    struct Found {
        QWidget *widget;
        const AnchorSpec *spec;
    };
    std::vector<Found> found; // farthest first
    QWidget *root = fresh;
    for (auto it = anchors.rbegin(); it != anchors.rend(); ++it) {
        if (it->name.isEmpty())
            continue;
        QWidget *w = findNamed(root, it->name);
        // A named part not found again (its row went): what it held is no longer there to
        // find; the rank among the controls alike in the part found last stands for it.
        if (!w)
            break;
        root = w;
        found.push_back({w, &*it});
    }
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        if (it->spec->place < 0) {
            if (takesFocus(it->widget) && it->widget->isVisibleTo(fresh))
                return it->widget;
            continue;
        }
        const QList<QWidget *> controls = controlsOf(it->widget, true);
        if (controls.isEmpty())
            continue;
        if (controlName.isEmpty())
            return controls[std::clamp<qsizetype>(it->spec->place, 0, controls.size() - 1)];
        QList<QWidget *> alike;
        for (QWidget *c : controls)
            if (c->objectName() == controlName)
                alike << c;
        if (!alike.isEmpty())
            return alike[std::clamp<qsizetype>(it->spec->namedPlace, 0, alike.size() - 1)];
        // A named part of the new content (the mode's buttons, Disable where Enable was): the
        // control at the same place. The new content as a whole holds another form.
        if (it->widget != fresh)
            return controls[std::clamp<qsizetype>(it->spec->place, 0, controls.size() - 1)];
    }
    return nullptr;
}
} // namespace

FocusCarry::FocusCarry(QWidget *old)
{
    QWidget *focused = QApplication::focusWidget();
    // The control an action disabled is where the user is; the focus only waits elsewhere.
    if (const OwedFocus &owed = owedFocus(); owed.control && focused && owed.holder == focused && old
                                              && (owed.control == old || old->isAncestorOf(owed.control)))
        focused = owed.control;
    if (!old || !focused || (focused != old && !old->isAncestorOf(focused)))
        return;
    held_ = true;
    control_ = focused;
    for (QWidget *w = focused; w; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            anchors_.push_back({w->objectName(), w == focused ? -1 : placeOf(w, focused),
                                w == focused ? -1 : namedPlaceOf(w, focused)});
        if (w == old)
            break;
    }
}

void FocusCarry::keepThrough(QWidget *region, const std::function<void()> &change)
{
    const FocusCarry carry(region);
    if (!carry.held()) {
        change();
        return;
    }
    // Pushed: its holder hid or went. A part that gives the focus itself leaves it given.
    bool pushed = false;
    const QPointer<QWidget> alive(region);
    const auto watch = QObject::connect(qApp, &QApplication::focusChanged, region, [&pushed](QWidget *old, QWidget *now) {
        // From nowhere to a control is a part giving it (a list's row taking it back).
        pushed = !now || (old && !old->isVisible());
    });
    change();
    QObject::disconnect(watch);
    QWidget *now = QApplication::focusWidget();
    if (!alive || !carry.lost() || (!pushed && now && alive->isAncestorOf(now)))
        return;
    // Given once the new part shows: a layout shows the widgets it was given on the next turn,
    // and a control not shown yet is found nowhere. A part that gave the focus to one of its
    // new controls (a list's row, which takes it as it shows) keeps it so.
    const QPointer<QWidget> holder(now);
    QMetaObject::invokeMethod(alive, [carry, alive, holder] {
        if (!alive || !alive->isVisible())
            return;
        QWidget *then = QApplication::focusWidget();
        if (then && then != holder.data() && then->isVisible() && alive->isAncestorOf(then))
            return;
        carry.giveTo(alive);
    }, Qt::QueuedConnection);
}

bool FocusCarry::lost() const { return held_ && (!control_ || !control_->isVisible()); }

void FocusCarry::giveTo(QWidget *fresh) const
{
    if (!held_ || !fresh)
        return;
    // A widget not shown yet cannot take the focus.
    if (fresh->isHidden() && fresh->parentWidget() && fresh->parentWidget()->isVisible())
        fresh->show();
    if (QWidget *control = placeIn(fresh, anchors_)) {
        control->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Held by the region itself until its first control is known (its layout runs first),
    // so that hiding the old region moves it nowhere else.
    fresh->setFocus(Qt::OtherFocusReason);
    focusArrivedPage(fresh);
}

// ---------------------------------------------------------------------------

namespace {
int gWatchAfterEnd = 3000;

bool usable(const QWidget *w, const QWidget *window)
{
    return w && w->window() == window && w->isVisible() && takesFocus(w);
}

// The part of the page the control lives in: the page or tab a stack shows, else its window.
QWidget *regionOf(QWidget *control)
{
    for (QWidget *w = control; w; w = w->parentWidget()) {
        if (w->isWindow())
            return w;
        if (qobject_cast<QStackedWidget *>(w->parentWidget()))
            return w;
    }
    return nullptr;
}

bool inside(const QWidget *region, const QWidget *w) { return w && region && (w == region || region->isAncestorOf(w)); }

// The control Shift+Tab reaches from `control` inside `region`, if any.
QWidget *previousControlIn(QWidget *region, QWidget *control)
{
    QWidget *w = control->previousInFocusChain();
    for (int steps = 0; w && w != control && steps < 1000; w = w->previousInFocusChain(), ++steps)
        if (inside(region, w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}
} // namespace

bool isInputField(const QWidget *w)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(w))
        return !text->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

void ActionFocus::setWatchAfterEnd(int milliseconds) { gWatchAfterEnd = milliseconds; }

ActionFocus *ActionFocus::watch(QWidget *control)
{
    if (!control || control->isWindow() || !control->window())
        return nullptr;
    return new ActionFocus(control);
}

ActionFocus::ActionFocus(QWidget *control)
    : origin_(control), window_(control->window()), region_(regionOf(control))
{
    for (QWidget *w = control; w; w = w->parentWidget()) {
        Anchor anchor{w, {w->objectName(), -1, -1}, {}};
        if (w != control) {
            const QList<QWidget *> controls = controlsOf(w, true);
            anchor.spec.place = placeOf(w, control);
            anchor.spec.namedPlace = namedPlaceOf(w, control);
            for (QWidget *c : controls)
                anchor.had.emplace_back(c);
        }
        anchors_.push_back(std::move(anchor));
        if (w == region_)
            break;
    }
    connect(qApp, &QApplication::focusChanged, this, &ActionFocus::focusChanged);
    qApp->installEventFilter(this);
    // The window or the region going ends the watch: nothing is left to keep the focus in.
    connect(window_, &QObject::destroyed, this, &ActionFocus::stop);
}

bool ActionFocus::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        // The user acts in the window: from now on the focus is theirs.
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == window_)
            stop();
    }
    return QObject::eventFilter(watched, event);
}

void ActionFocus::focusChanged(QWidget *old, QWidget *now)
{
    if (settling_ || !window_)
        return;
    if (now && now->window() != window_)
        return; // a dialog of the action: Qt gives the focus back when it closes
    // Pushed: its holder hid, went or was disabled (or a dialog closed). Otherwise a part of the
    // screen chose the new control, unless a part built again only carried it along.
    const bool pushed = !now || (old && (!old->isVisible() || !old->isEnabled() || old->window() != window_));
    if (!pushed && old == origin_.data()) {
        chosen_ = now;
        return;
    }
    if (!pushed) {
        chosen_ = now;
        return;
    }
    chosen_ = nullptr;
    // The origin disabled by its action: a part built again meanwhile carries its focus.
    if (old && old == origin_.data() && now)
        owedFocus() = {origin_, now};
    // While the action runs, disabling the origin, or hiding the control that took its focus,
    // must not push the focus out of the origin's part of the page (past a page's last control
    // Qt hands it to the sidebar): it waits on the control before the origin, and comes back
    // to the origin when the action ends.
    if (!ended_ && origin_ && now && inside(region_, old) && region_->isVisible() && !inside(region_, now)) {
        if (QWidget *before = previousControlIn(region_, origin_)) {
            settling_ = true;
            before->setFocus(Qt::OtherFocusReason);
            settling_ = false;
            owedFocus() = {origin_, before};
            return;
        }
    }
    // After the end, a read that rebuilds the screen: the parts built again carry their own
    // focus; what lands outside the origin's part (the sidebar, the page's tabs) or nowhere
    // comes back.
    if (ended_ && (!now || !inside(region_, now)))
        settleLater(Settle::ifOutside);
}

void ActionFocus::settleLater(Settle how)
{
    if (settlePosted_)
        return;
    settlePosted_ = true;
    // Once the part built again shows (a layout shows what it was given on the next turn) and
    // the screen's own arrival focus, if it calls one, has had its turn.
    QTimer::singleShot(0, this, [this, how] {
        QTimer::singleShot(0, this, [this, how] {
            settlePosted_ = false;
            settle(how);
        });
    });
}

QWidget *ActionFocus::target() const
{
    if (usable(origin_, window_))
        return origin_;
    std::size_t k = 0;
    for (; k < anchors_.size(); ++k) {
        const QWidget *w = anchors_[k].widget;
        if (w && w->window() == window_ && w->isVisible())
            break;
    }
    if (k == anchors_.size())
        return nullptr;
    QWidget *root = anchors_[k].widget;
    // The origin's own part built again: its control of the same name, else the control at its
    // place in the nearest named ancestor found again.
    std::vector<AnchorSpec> named;
    for (std::size_t i = 0; i < k; ++i)
        named.push_back(anchors_[i].spec);
    if (QWidget *control = placeIn(root, named); control && usable(control, window_))
        return control;
    // Its part changed in place (another mode of a form): the first field that came with the
    // change, in the nearest ancestor that has one.
    for (std::size_t j = k; j < anchors_.size(); ++j) {
        const QWidget *w = anchors_[j].widget;
        if (!w || !w->isVisible())
            continue;
        const auto &had = anchors_[j].had;
        for (QWidget *c : controlsOf(w, true))
            if (isInputField(c) && std::find(had.begin(), had.end(), c) == had.end() && usable(c, window_))
                return c;
    }
    const QList<QWidget *> controls = controlsOf(root, true);
    if (controls.isEmpty())
        return nullptr;
    // Some of the ancestor's controls stayed (rows of a list, one gone or built again): the
    // control now at the origin's place. Nothing stayed: a new part, and its first control.
    const auto &had = anchors_[k].had;
    const bool stayed = root != region_.data()
                        && std::any_of(controls.begin(), controls.end(), [&](QWidget *c) {
                               return std::find(had.begin(), had.end(), c) != had.end();
                           });
    if (stayed && anchors_[k].spec.place >= 0)
        return controls[std::min<qsizetype>(anchors_[k].spec.place, controls.size() - 1)];
    if (QWidget *first = arrivalFocusTarget(root); first && usable(first, window_))
        return first;
    return controls.front();
}

void ActionFocus::settle(Settle how)
{
    if (!window_ || !region_ || !region_->isVisible())
        return;
    QWidget *now = QApplication::focusWidget();
    // Given on purpose, to a control shown or about to be (a layout shows a new row on its turn).
    const bool shownOrComing = now && (now->isVisible() || !now->testAttribute(Qt::WA_WState_ExplicitShowHide));
    if (chosen_ && now == chosen_ && inside(region_, now) && shownOrComing)
        return;
    if (how == Settle::ifOutside && now && inside(region_, now) && shownOrComing)
        return;
    QWidget *to = target();
    if (!to || to == now || !inside(region_, to))
        return;
    settling_ = true;
    to->setFocus(Qt::OtherFocusReason);
    settling_ = false;
}

void ActionFocus::ended()
{
    if (ended_)
        return;
    ended_ = true;
    if (owedFocus().control == origin_)
        owedFocus() = {};
    // The control is there: it has the focus back now. Gone, the one in its place once the
    // screen built again shows, unless the screen gave the focus somewhere itself meanwhile.
    if (usable(origin_, window_))
        settle(Settle::always);
    else
        settleLater(Settle::always);
    QTimer::singleShot(gWatchAfterEnd, this, &ActionFocus::stop);
}

void ActionFocus::stop()
{
    if (owedFocus().control && owedFocus().control == origin_)
        owedFocus() = {};
    qApp->removeEventFilter(this);
    disconnect(qApp, &QApplication::focusChanged, this, &ActionFocus::focusChanged);
    window_ = nullptr;
    deleteLater();
}

} // namespace tsy::kit::a11y
