// "/login": sign in by e-mail, open a listed profile with its password, or unlock
// the locked profile. The mode follows the sign-in state at every change.
#pragma once

#include "accounts/auth_state.h"
#include "platform/cells/cells.h"

#include <QWidget>

#include <optional>

namespace tsy::kit {
class AuthLayout;
class BusyButton;
class ErrorSlot;
class PasswordField;
class TextField;
} // namespace tsy::kit

class QPushButton;

namespace tsy::shell {
}

namespace tsy::accounts {


// Parts are created in the constructor and exposed through plain accessors; what they show is
// rewritten by applyState().
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    LoginScreen(cells::Container &container, std::optional<QString> profileId, QWidget *parent = nullptr);

    kit::TextField *emailField() const { return email_; }
    kit::PasswordField *passwordField() const { return password_; }
    kit::BusyButton *submitButton() const { return submit_; }
    QPushButton *backButton() const { return back_; }
    QPushButton *forgotButton() const { return forgot_; }
    kit::ErrorSlot *errorSlot() const { return error_; }
    kit::AuthLayout *layoutPart() const { return layout_; }
    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }

    // Does nothing while a sign-in is running or when a visible field fails its validator.
    void submit();

private:
    // A snapshot computed on demand and not stored. An empty known means signing in by e-mail;
    // reason is filled only when locked is true.
    struct Mode {
        std::optional<LocalProfile> known;
        bool locked = false;
        QString reason;
    };
    Mode mode() const;
    void applyState();

    cells::Container &container_;
    // The profile the page was opened for; when empty, mode() falls back to the locked profile.
    std::optional<QString> profileId_;
    kit::AuthLayout *layout_;
    kit::TextField *email_;
    kit::PasswordField *password_;
    QPushButton *forgot_;
    kit::ErrorSlot *error_;
    kit::BusyButton *submit_;
    QPushButton *back_;
    // Last texts applied to the layout, kept so that the accessors can return them.
    QString title_;
    QString subtitle_;
};

} // namespace tsy::accounts
