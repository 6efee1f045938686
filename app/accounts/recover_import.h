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

// The open-file dialog for backups ("*.tsybak"), through kit::fileDialogProvider;
// nothing when cancelled.
using BackupFilePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget *parent)>;
extern const cells::Provider<BackupFilePicker> backupFilePickerProvider;

class ImportProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImportProfileScreen(cells::Container &container, QWidget *parent = nullptr);
    QPushButton *chooseButton() const { return choose_; }
    kit::PasswordField *passwordField() const { return password_; }
    kit::BusyButton *submitButton() const { return submit_; }
    kit::ErrorSlot *errorSlot() const { return error_; }
    const std::optional<QString> &chosenFile() const { return file_; }

    void pickBackupFile();
    void importProfile();

private:
    void refresh();

    cells::Container &container_;
    QPushButton *choose_;
    kit::PasswordField *password_;
    kit::ErrorSlot *error_;
    kit::BusyButton *submit_;
    QPushButton *back_;
    std::optional<QString> file_;
    // Set once the engine took a backup: a further try with the same file only unlocks
    // this profile. Tied to its file, so that choosing another one uploads that one.
    struct ImportedBackup {
        QString file;
        QString profileId;
    };
    std::optional<ImportedBackup> imported_;
};

// Changes the open profile's password. Opened with async::openAndWait.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(cells::Container &container, QWidget *parent = nullptr);
    kit::PasswordField *currentField() const { return current_; }
    kit::PasswordField *newField() const { return new_; }
    kit::PasswordField *confirmField() const { return confirm_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }
    void save();

private:
    cells::Container &container_;
    kit::PasswordField *current_;
    kit::PasswordField *new_;
    PasswordStrengthMeter *meter_;
    kit::PasswordField *confirm_;
    QPushButton *cancel_;
    QPushButton *save_;
    bool busy_ = false;
};

} // namespace tsy::accounts
