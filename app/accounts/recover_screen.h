// "/recover": a forgotten password, replaced with the e-mail and the recovery phrase.
#pragma once

#include "platform/cells/cells.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace tsy::kit {
class BusyButton;
class ErrorSlot;
class MultiLineField;
class PasswordField;
class TextField;
} // namespace tsy::kit

class QPushButton;

namespace tsy::accounts {

class PasswordStrengthMeter;

// The recovery phrase must give exactly 12 pieces once trimmed and split at white space.
std::optional<QString> recoveryPhraseError(const QString &text);

class RecoverScreen : public QWidget {
    Q_OBJECT
public:
    explicit RecoverScreen(cells::Container &container, QWidget *parent = nullptr);
    kit::TextField *emailField() const { return email_; }
    kit::MultiLineField *phraseField() const { return phrase_; }
    kit::PasswordField *passwordField() const { return password_; }
    kit::PasswordField *confirmField() const { return confirm_; }
    kit::BusyButton *submitButton() const { return submit_; }
    kit::ErrorSlot *errorSlot() const { return error_; }
    void submit();

private:
    cells::Container &container_;
    kit::TextField *email_;
    kit::MultiLineField *phrase_;
    kit::PasswordField *password_;
    PasswordStrengthMeter *meter_;
    kit::PasswordField *confirm_;
    kit::ErrorSlot *error_;
    kit::BusyButton *submit_;
    QPushButton *back_;
};

} // namespace tsy::accounts
