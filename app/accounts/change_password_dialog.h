// The dialog that changes the open profile's password.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "platform/cells/cells.h"

#include <QDialog>

namespace tsy::kit {
class PasswordField;
} // namespace tsy::kit

class QPushButton;

namespace tsy::accounts {

class PasswordStrengthMeter;

// Changes the open profile's password. Opened with async::openAndWait.
class ChangePasswordDialog : public kit::Dialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(cells::Container &container, QWidget *parent = nullptr);
    kit::PasswordField *currentField() const { return current_; }
    kit::PasswordField *newField() const { return new_; }
    kit::PasswordField *confirmField() const { return confirm_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }
    // Does nothing while a save runs or when a field is invalid. It returns before the outcome is
    // known, since the change runs as a coroutine.
    void save();

private:
    // Held by reference, so the container must outlive the dialog.
    cells::Container &container_;
    kit::PasswordField *current_;
    kit::PasswordField *new_;
    PasswordStrengthMeter *meter_;
    kit::PasswordField *confirm_;
    QPushButton *cancel_;
    QPushButton *save_;
    // True while the action started by save() runs; it follows onBusyChanged and is not set by
    // save() directly.
    bool busy_ = false;
};

} // namespace tsy::accounts
