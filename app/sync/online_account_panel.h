// The form that links this device to an online account: sign in, create an account,
// confirm its e-mail address, reset its password. Nothing of it outlives it: the next
// panel starts empty, in the sign-in mode.
#pragma once

#include "kit/actions/screen_action.h"
#include "platform/cells/cells.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace tsy::kit {
class PasswordField;
class SectionCard;
class TextField;
} // namespace tsy::kit

namespace tsy::sync {

class OnlineAccountPanel : public QWidget {
    Q_OBJECT
public:
    enum class Mode { link, create, verify, reset };

    explicit OnlineAccountPanel(cells::Container &container, QWidget *parent = nullptr);

    Mode mode() const { return mode_; }
    bool busy() const { return busy_ > 0; }
    // Ready: not busy, and an address and an e-mail that are not blank.
    bool ready() const;

    kit::TextField *serverField() const { return server_; }
    kit::TextField *emailField() const { return email_; }
    kit::PasswordField *passwordField() const { return password_; }
    kit::TextField *totpField() const { return totp_; }
    kit::TextField *codeField() const { return code_; }
    kit::SectionCard *formCard() const { return form_; }
    QPushButton *forgotButton() const { return forgot_; }
    QPushButton *toCreateButton() const { return toCreate_; }
    QPushButton *linkButton() const { return link_; }
    QPushButton *backButton() const { return back_; }
    QPushButton *registerButton() const { return register_; }
    QPushButton *resendButton() const { return resend_; }
    QPushButton *verifyButton() const { return verify_; }
    QPushButton *sendCodeButton() const { return sendCode_; }
    QPushButton *resetButton() const { return reset_; }

private:
    void setMode(Mode mode);
    // Shows the fields and buttons of the mode, their texts and their enabled states.
    void refresh();
    void refreshTexts();
    QString serverUrl() const;
    QString email() const;
    // Runs one action of the panel under its busy flag (runAccountPanelAction); `button`
    // runs it, so that the text buttons stay free for another while it runs.
    void runAccountPanelAction(QPushButton *button, QString what, kit::EngineTask task,
                               std::function<void()> onSuccess = {}, std::function<QString()> message = {},
                               std::vector<kit::TypedText> sends = {});

    cells::Container &container_;
    Mode mode_ = Mode::link;
    int busy_ = 0;
    kit::SectionCard *form_;
    kit::TextField *server_;
    kit::TextField *email_;
    kit::PasswordField *password_;
    kit::TextField *totp_;
    kit::TextField *code_;
    QLabel *resetNote_;
    QPushButton *forgot_;
    QPushButton *toCreate_;
    QPushButton *link_;
    QPushButton *back_;
    QPushButton *register_;
    QPushButton *resend_;
    QPushButton *verify_;
    QPushButton *sendCode_;
    QPushButton *reset_;
};

} // namespace tsy::sync
