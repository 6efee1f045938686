// "/register": the form that creates a local profile, then, on the same route, the
// recovery phrase shown once until the user confirms it is stored.
#pragma once

#include "platform/cells/cells.h"

#include <QWidget>

#include <chrono>

namespace tsy::kit {
class AuthLayout;
class BusyButton;
class ErrorSlot;
class PasswordField;
class TextField;
} // namespace tsy::kit

class QCheckBox;
class QPushButton;
class QStackedLayout;
class QTimer;

namespace tsy::shell {
}

namespace tsy::accounts {

class PasswordStrengthMeter;

// How long a copied recovery phrase stays on the clipboard. Tests shorten it.
extern const cells::Provider<std::chrono::milliseconds> phraseClipboardLifetimeProvider;

class RecoveryPhraseView : public QWidget {
    Q_OBJECT
public:
    RecoveryPhraseView(cells::Container &container, QString phrase, QWidget *parent = nullptr);
    // Leaving without Continue clears the clipboard when it still holds the phrase.
    ~RecoveryPhraseView() override;

    QStringList chipTexts() const;
    QPushButton *copyButton() const { return copy_; }
    QCheckBox *storedBox() const { return stored_; }
    QPushButton *continueButton() const { return continue_; }

private:
    cells::Container &container_;
    QString phrase_;
    QList<QWidget *> chips_;
    QPushButton *copy_;
    QCheckBox *stored_;
    QPushButton *continue_;
    QTimer *clipboardExpiry_;
    bool confirmed_ = false;
};

class RegisterScreen : public QWidget {
    Q_OBJECT
public:
    explicit RegisterScreen(cells::Container &container, QWidget *parent = nullptr);

    kit::TextField *nameField() const { return name_; }
    kit::TextField *emailField() const { return email_; }
    kit::PasswordField *passwordField() const { return password_; }
    kit::PasswordField *confirmField() const { return confirm_; }
    PasswordStrengthMeter *meter() const { return meter_; }
    QCheckBox *termsBox() const { return terms_; }
    QPushButton *readTermsButton() const { return readTerms_; }
    kit::BusyButton *submitButton() const { return submit_; }
    kit::ErrorSlot *errorSlot() const { return error_; }
    RecoveryPhraseView *phraseView() const { return phrase_; }

    void submit();

private:
    void applyState();

    cells::Container &container_;
    QStackedLayout *stack_;
    kit::AuthLayout *formPage_;
    kit::TextField *name_;
    kit::TextField *email_;
    kit::PasswordField *password_;
    PasswordStrengthMeter *meter_;
    kit::PasswordField *confirm_;
    QCheckBox *terms_;
    QPushButton *readTerms_;
    kit::ErrorSlot *error_;
    kit::BusyButton *submit_;
    QPushButton *haveProfile_;
    kit::AuthLayout *phrasePage_ = nullptr;
    RecoveryPhraseView *phrase_ = nullptr;
};

} // namespace tsy::accounts
