// "/import-profile": a backup file made by the engine, and its password.
#pragma once

#include "platform/cells/cells.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tsy::kit {
class BusyButton;
class ErrorSlot;
class PasswordField;
} // namespace tsy::kit

class QPushButton;

namespace tsy::accounts {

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

} // namespace tsy::accounts
