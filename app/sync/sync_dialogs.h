// The small dialogs of the sync cards: the pairing code that approves a new device, the
// code or password a change of the account's security asks for, and the two-factor
// set-up. Each makes a fresh field and lets it go with the dialog, so nothing typed in one
// stays for the next; what was typed is handed back once and never logged.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tsy::sync {

struct TotpSetup;

// Only digits and spaces, in their order: what the pairing-code field keeps of a text.
QString pairingCodeText(const QString &text);
// From now on the field drops every other character, typed or pasted, and keeps the rest.
void keepPairingCodeCharacters(QLineEdit *edit);

class SyncCodeDialog : public kit::Dialog {
    Q_OBJECT
public:
    enum class Field { plain, password, pairingCode, totpCode };
    struct Options {
        QString title;
        QString text = {};       // above the field; none when empty
        Field field = Field::plain;
        QString fieldLabel = {};
        QString placeholder = {};
        QString confirmLabel = {};
        int maxWidth = 420;
        const TotpSetup *totp = nullptr; // the secret and its link, shown above the field
    };
    SyncCodeDialog(Options options, QWidget *parent = nullptr);

    QLineEdit *field() const { return field_; }
    QPushButton *confirmButton() const { return confirm_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *copyLinkButton() const { return copyLink_; }
    QLabel *secretLabel() const { return secret_; }

private:
    QLineEdit *field_ = nullptr;
    QPushButton *confirm_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *copyLink_ = nullptr;
    QLabel *secret_ = nullptr;
};

// The dialog's text as typed when confirmed (even empty), nothing when cancelled.
QCoro::Task<std::optional<QString>> askSyncCode(QWidget *parent, SyncCodeDialog::Options options);

// A text field labelled `text` (plainCode) or, under `text`, the online account's password.
QCoro::Task<std::optional<QString>> askCodeOrPassword(QWidget *parent, QString title, QString text, bool plainCode = false);

} // namespace tsy::sync
