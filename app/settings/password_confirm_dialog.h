// Asks for the profile's password before an irreversible step (deleting the account,
// restoring a backup). Neither button is ever disabled: an empty password is a
// password the engine judges.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QPushButton;

namespace tsy::kit {
class PasswordField;
}

namespace tsy::settings {

class PasswordConfirmDialog : public kit::Dialog {
    Q_OBJECT
public:
    explicit PasswordConfirmDialog(QWidget *parent = nullptr);
    kit::PasswordField *passwordField() const { return password_; }
    QPushButton *confirmButton() const { return confirm_; }
    QPushButton *cancelButton() const { return cancel_; }
    // The typed text, given once the dialog was confirmed.
    QString typedPassword() const;

private:
    kit::PasswordField *password_;
    QPushButton *cancel_;
    QPushButton *confirm_;
};

// The typed password (possibly empty), or nothing when the user cancelled. The dialog,
// and the text it held, are gone when this returns, however it was closed.
QCoro::Task<std::optional<QString>> askPasswordConfirmation(QWidget *parent);

} // namespace tsy::settings
