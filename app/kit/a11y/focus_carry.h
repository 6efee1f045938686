// Keeps the keyboard focus in a region that is built again. A region hidden while it holds
// the focus hands it to the next control of the window's Tab chain, which is as often the
// sidebar as anything of the page; taken before the old region goes and given to the new one,
// the focus stays where the user was.
//
//   const kit::a11y::FocusCarry carry(old);
//   ... build `fresh`, put it in place ...
//   carry.giveTo(fresh);   // before `old` is hidden
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tsy::kit::a11y {

// Where a control stood: its object name (or an ancestor's), and its place among that
// ancestor's controls, all of them and those of its own name (-1: the control itself).
struct AnchorSpec {
    QString name;
    int place = -1;
    int namedPlace = -1;
};

class FocusCarry {
public:
    // Notes whether the focus is on `old` or inside it, and where: the object names of the
    // control that has it and of its ancestors up to `old`, each with the control's place
    // among that ancestor's controls. A control disabled while it had the focus (its action
    // runs, kit::owedFocus) counts as holding it, not the widget that only keeps it meanwhile.
    explicit FocusCarry(QWidget *old);
    bool held() const { return held_; }
    // Held, and the control that had the focus is gone or hidden since: a part built again in
    // place (an update) took it away.
    bool lost() const;
    // When the old region held the focus: to the control of the same object name inside
    // `fresh`; else, in the nearest named ancestor found again (a choice, a row of chips, a
    // card), to the control at the same place (its last when fewer are left); else to
    // fresh's first control or its heading (as on arrival).
    void giveTo(QWidget *fresh) const;
    // Runs `change` (a part of `region` built again in place) and, when the control that held
    // the focus went with it and the focus was pushed on rather than given (to the next control
    // of the window's chain, or to none), gives it to the control in its place in `region`.
    static void keepThrough(QWidget *region, const std::function<void()> &change);

private:
    bool held_ = false;
    QPointer<QWidget> control_;
    std::vector<AnchorSpec> anchors_; // nearest first
};

// A field a person types in or chooses from (a line, a text, a choice, a number), not read-only.
bool isInputField(const QWidget *w);

// Keeps the focus on the control an action was started from, for as long as the user does
// not move it: disabling the control while the action runs, hiding or deleting it when the
// screen is built again, or a dialog of the action closing, would otherwise leave the focus on
// the next control of the window's chain (the sidebar, the page's tabs) or on none. When the
// action ends, and whenever the focus is pushed out afterwards (a read that rebuilds the
// screen), it goes to the control, or to the one in its place: the control of the same object
// name, else the control at the same place in its nearest named ancestor built again (the same
// row, the next row), else in the nearest ancestor that stayed when its other controls stayed
// too, else that ancestor's first control (the new form's first field). It never leaves the
// origin's part of the page (the page or tab the control is on): a page left meanwhile keeps
// its own focus. A focus the screen's own code moved on purpose (to a field it opened) stays.
// While the action runs, a focus pushed out of that part (past the page's last control) waits
// on the control before the origin.
class ActionFocus : public QObject {
    Q_OBJECT
public:
    // Watches for `control` (null: nothing to keep); deletes itself when its work is over.
    static ActionFocus *watch(QWidget *control);
    // The action is over and its outcome shown: the focus goes back now, then the watch goes on
    // for `afterwards` (a rebuild comes with the cells' new answers) or until the user acts.
    void ended();
    // How long the watch goes on after the end (3 s).
    static void setWatchAfterEnd(int milliseconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ActionFocus(QWidget *control);
    enum class Settle { always, ifOutside };
    void focusChanged(QWidget *old, QWidget *now);
    void settle(Settle how);
    void settleLater(Settle how);
    QWidget *target() const;
    void stop();

    struct Anchor {
        QPointer<QWidget> widget;
        AnchorSpec spec;
        std::vector<QPointer<QWidget>> had; // the anchor's controls when the action began
    };
    QPointer<QWidget> origin_;
    QPointer<QWidget> window_;
    QPointer<QWidget> region_;
    std::vector<Anchor> anchors_; // the origin first, the region last
    QPointer<QWidget> chosen_;    // given the focus on purpose since the last push
    bool ended_ = false;
    bool settling_ = false;
    bool settlePosted_ = false;
};

} // namespace tsy::kit::a11y
