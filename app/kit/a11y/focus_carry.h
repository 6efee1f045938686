// Keeps the keyboard focus in a region that is built again. A region hidden while it holds
// the focus hands it to the next control of the window's Tab chain, which is as often the
// sidebar as anything of the page; taken before the old region goes and given to the new one,
// the focus stays where the user was.
//
//   const kit::a11y::FocusCarry carry(old);
//   ... build `fresh`, put it in place ...
//   carry.giveTo(fresh);   // before `old` is hidden
#pragma once

#include <QPointer>
#include <QString>

class QWidget;

namespace tsy::kit::a11y {

class FocusCarry {
public:
    // Notes whether the focus is on `old` or inside it, and the object name of the control
    // that has it.
    explicit FocusCarry(QWidget *old);
    bool held() const { return held_; }
    // When the old region held the focus: to the control of the same object name inside
    // `fresh`, else to fresh's first control or its heading (as on arrival).
    void giveTo(QWidget *fresh) const;

private:
    bool held_ = false;
    QString name_;
};

} // namespace tsy::kit::a11y
