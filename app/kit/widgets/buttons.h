// The kit's push buttons: the weights, the menu button, a dialog's closing row, and the
// primary button that shows a progress ring while busy.
#pragma once

#include "platform/cells/cells.h"
#include "kit/theme/icons.h"

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QBoxLayout;
class QDialog;
class QToolButton;
class QVBoxLayout;

namespace tsy::kit {

// The push buttons of the kit, by weight: filled (primary), outlined (secondary), text, and
// the filled destructive one (danger). Features never set the variant property themselves.
enum class ButtonWeight { primary, secondary, text, danger };
QPushButton *makeButton(ButtonWeight weight, QWidget *parent = nullptr);
// The same with a leading icon in the colour the button's label takes (the on-colour of a
// filled button, the primary colour otherwise), drawn again at every change of theme.
QPushButton *makeButton(ButtonWeight weight, Icon icon, QWidget *parent = nullptr);
// The icon of a button made here, in its weight's colour, now and after theme changes; for a
// button whose icon changes with its state.
void setButtonIcon(QPushButton *button, Icon icon);
// The button that opens a menu of choices (an export's formats), outlined and as tall as the
// drop-downs it stands beside, its arrow in a room of its own; its icon follows the theme.
QToolButton *makeMenuButton(Icon icon, QWidget *parent = nullptr);

// The closing row of a dialog, right-aligned: a text button that dismisses it (rejects),
// "Cancel" unless the dialog names it otherwise, and the filled default button that confirms. The confirmation accepts, unless the dialog runs
// a step of its own first (`acceptOnConfirm` false: it connects the button itself).
struct DialogButtons {
    QPushButton *dismiss;
    QPushButton *confirm;
    QBoxLayout *row;
};
DialogButtons dialogButtons(QDialog *dialog, bool acceptOnConfirm = true);

// Disabling a focused control hands the focus on to the next one. This takes it back once the
// controls are enabled again, unless the user has moved it on since.
class FocusReturn {
public:
    // Right after disabling: `hadFocus` is the control that had the focus before, or null.
    void disabled(QWidget *hadFocus);
    // Right after enabling again.
    void enabled();

private:
    QPointer<QWidget> control_;
    QPointer<QWidget> taker_;
};

// The filled main button of a form. While busy it is disabled and draws a small
// spinning ring in place of its label.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    // The label shown while not busy.
    void setLabel(const QString &label);
    QString label() const { return label_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    bool busy_ = false;
    FocusReturn focusReturn_;
    QString label_;
    int angle_ = 0;
    int timer_ = 0;
};

} // namespace tsy::kit
