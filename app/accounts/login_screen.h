// "/login": sign in by e-mail, open a listed profile with its password, or unlock
// the locked profile. The mode follows the sign-in state at every change.
#pragma once

#include "accounts/auth_state.h"
#include "platform/cells/cells.h"

#include <QWidget>

#include <optional>

class QPushButton;

namespace tsy::shell {
class AuthLayout;
}

namespace tsy::accounts {

class BusyButton;
class ErrorSlot;
class PasswordField;
class TextField;

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    LoginScreen(cells::Container &container, std::optional<QString> profileId, QWidget *parent = nullptr);

    TextField *emailField() const { return email_; }
    PasswordField *passwordField() const { return password_; }
    BusyButton *submitButton() const { return submit_; }
    QPushButton *backButton() const { return back_; }
    QPushButton *forgotButton() const { return forgot_; }
    ErrorSlot *errorSlot() const { return error_; }
    shell::AuthLayout *layoutPart() const { return layout_; }
    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }

    void submit();

private:
    struct Mode {
        std::optional<LocalProfile> known;
        bool locked = false;
        QString reason;
    };
    Mode mode() const;
    void applyState();

    cells::Container &container_;
    std::optional<QString> profileId_;
    shell::AuthLayout *layout_;
    TextField *email_;
    PasswordField *password_;
    QPushButton *forgot_;
    ErrorSlot *error_;
    BusyButton *submit_;
    QPushButton *back_;
    QString title_;
    QString subtitle_;
};

} // namespace tsy::accounts
