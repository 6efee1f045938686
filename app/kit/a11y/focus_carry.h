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

#include <vector>

class QWidget;

namespace tsy::kit::a11y {

class FocusCarry {
public:
    // Notes whether the focus is on `old` or inside it, and where: the object names of the
    // control that has it and of its ancestors up to `old`, each with the control's place
    // among that ancestor's controls.
    explicit FocusCarry(QWidget *old);
    bool held() const { return held_; }
    // When the old region held the focus: to the control of the same object name inside
    // `fresh`; else, in the nearest named ancestor found again (a choice, a row of chips, a
    // card), to the control at the same place (its last when fewer are left); else to
    // fresh's first control or its heading (as on arrival).
    void giveTo(QWidget *fresh) const;

private:
    struct Anchor {
        QString name;
        int place = -1; // among the anchor's controls; -1: the anchor is the control itself
    };
    bool held_ = false;
    std::vector<Anchor> anchors_; // nearest first
};

} // namespace tsy::kit::a11y
