// The organisations' dialogs: one form of a text field and, for some, a drop-down of
// codes (create, join, invite), and "Invitation ready" with the code to pass on. Each
// opens with a fresh, empty field that goes with the dialog.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "kit/format/code_labels.h"
#include "kit/forms/unsent_field.h"

#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace tsy::kit {
class TextField;
}

namespace tsy::organisations {

struct OrganisationInvite;

class OrganisationFormDialog : public kit::Dialog {
    Q_OBJECT
public:
    struct Options {
        std::function<QString()> title;
        std::function<QString()> fieldLabel;
        std::function<QString()> hint = {};
        std::function<QString()> choiceLabel = {}; // no drop-down without it
        std::vector<kit::CodeLabel> choices = {};
        QString choice = {};                       // the code shown first
        std::function<QString()> confirmLabel;
        // How the field keeps what is typed (an invitation code: never).
        kit::UnsentField keep = {};
    };
    explicit OrganisationFormDialog(Options options, QWidget *parent = nullptr);

    kit::TextField *field() const { return field_; }
    QComboBox *choiceBox() const { return choices_; } // null without a drop-down
    QPushButton *confirmButton() const { return confirm_; }
    QPushButton *cancelButton() const { return cancel_; }
    // The field's text trimmed, and the chosen code.
    QString text() const;
    QString choice() const { return choice_; }

private:
    kit::TextField *field_;
    QComboBox *choices_ = nullptr;
    QPushButton *confirm_;
    QPushButton *cancel_;
    QString choice_;
};

struct OrganisationForm {
    QString text;
    QString choice;
    std::vector<kit::TypedText> typed = {}; // for the action that sends it
};

// None when cancelled.
QCoro::Task<std::optional<OrganisationForm>> askOrganisationForm(QWidget *parent, OrganisationFormDialog::Options options);

class InvitationReadyDialog : public kit::Dialog {
    Q_OBJECT
public:
    InvitationReadyDialog(const OrganisationInvite &invite, QString email, QWidget *parent = nullptr);
    QLabel *messageLabel() const { return message_; }
    QLabel *tokenLabel() const { return token_; }
    QPushButton *copyButton() const { return copy_; }
    QPushButton *closeButton() const { return close_; }

private:
    QLabel *message_;
    QLabel *token_;
    QPushButton *copy_;
    QPushButton *close_;
};

// Shows the invitation until it is closed.
QCoro::Task<> showInvitationReady(QWidget *parent, OrganisationInvite invite, QString email);

} // namespace tsy::organisations
