// "/recover" (a forgotten password: e-mail, recovery phrase, new password) and
// "/import-profile" (a backup file made by the engine, and its password).
#pragma once

#include "platform/cells/cells.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QPushButton;

namespace tsy::accounts {

class BusyButton;
class ErrorSlot;
class MultiLineField;
class PasswordField;
class PasswordStrengthMeter;
class TextField;

// The recovery phrase must give exactly 12 pieces once trimmed and split at white space.
std::optional<QString> recoveryPhraseError(const QString &text);

class RecoverScreen : public QWidget {
    Q_OBJECT
public:
    explicit RecoverScreen(cells::Container &container, QWidget *parent = nullptr);
    TextField *emailField() const { return email_; }
    MultiLineField *phraseField() const { return phrase_; }
    PasswordField *passwordField() const { return password_; }
    PasswordField *confirmField() const { return confirm_; }
    BusyButton *submitButton() const { return submit_; }
    ErrorSlot *errorSlot() const { return error_; }
    void submit();

private:
    cells::Container &container_;
    TextField *email_;
    MultiLineField *phrase_;
    PasswordField *password_;
    PasswordStrengthMeter *meter_;
    PasswordField *confirm_;
    ErrorSlot *error_;
    BusyButton *submit_;
    QPushButton *back_;
};

// The open-file dialog for backups ("*.tsybak"); nothing when cancelled. Tests replace it.
using BackupFilePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget *parent)>;
extern const cells::Provider<BackupFilePicker> backupFilePickerProvider;

class ImportProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImportProfileScreen(cells::Container &container, QWidget *parent = nullptr);
    QPushButton *chooseButton() const { return choose_; }
    PasswordField *passwordField() const { return password_; }
    BusyButton *submitButton() const { return submit_; }
    ErrorSlot *errorSlot() const { return error_; }
    const std::optional<QString> &chosenFile() const { return file_; }

    void pickBackupFile();
    void importProfile();

private:
    void refresh();

    cells::Container &container_;
    QPushButton *choose_;
    PasswordField *password_;
    ErrorSlot *error_;
    BusyButton *submit_;
    QPushButton *back_;
    std::optional<QString> file_;
    // Set once the engine took the backup: a further try only unlocks this profile.
    std::optional<QString> importedProfileId_;
};

// Changes the open profile's password. Opened with async::openAndWait.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(cells::Container &container, QWidget *parent = nullptr);
    PasswordField *currentField() const { return current_; }
    PasswordField *newField() const { return new_; }
    PasswordField *confirmField() const { return confirm_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }
    void save();

private:
    cells::Container &container_;
    PasswordField *current_;
    PasswordField *new_;
    PasswordStrengthMeter *meter_;
    PasswordField *confirm_;
    QPushButton *cancel_;
    QPushButton *save_;
    bool busy_ = false;
};

} // namespace tsy::accounts
