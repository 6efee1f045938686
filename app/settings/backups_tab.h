// The Backups tab: "Back up now", the daily automatic backup, the backups' folder, and
// the list of backups with Check, Restore and Delete. The engine makes, keeps, checks
// and restores the files; the tab shows its list (read again after every change) and
// sends the user's orders, each through the service on the engine client of that moment.
#pragma once

#include "kit/actions/screen_action.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"
#include "settings/maintenance_api.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QToolButton;
class QPushButton;
class QBoxLayout;

namespace tsy::kit {
class AsyncView;
class ToggleSwitch;
}

namespace tsy::settings {

class SettingRow;

// The title of a backup's row: its date in the language's medium form, its time on 24 hours,
// " · " and its kind.
QString backupTitle(const text::AppLocalizations &l, const BackupItem &item);

using EngineCall = std::function<QCoro::Task<>(std::shared_ptr<engine::EngineClient>)>;

// Runs `call` on the service of the engine client in force now, for `control` of `tab`: on
// success the list is read again and `successText` shown while the tab is; a failure shows
// the error snackbar and refreshes nothing.
bool runBackupAction(QWidget *tab, cells::Container &container, QWidget *control, QString what,
                     std::function<QString()> successText, EngineCall call, std::function<void()> afterwards = {});

// The word RESTORE, then the password (an empty one is sent as typed), then the restore.
// After it the sign-in state is read again and every data cell is read anew: nothing from
// before the restore stays on screen.
QCoro::Task<> confirmRestoreBackup(QWidget *tab, cells::Container *container, QString backupId, QAbstractButton *button);

class BackupsTab : public QWidget {
    Q_OBJECT
public:
    explicit BackupsTab(cells::Container &container, QWidget *parent = nullptr);

    kit::AsyncView *view() const { return view_; }
    // Null until the list has come.
    QPushButton *backUpNowButton() const { return backUpNow_; }
    kit::ToggleSwitch *autoBackupSwitch() const { return autoBackup_; }
    QLabel *directoryLabel() const { return directory_; }
    // The rows of the list, in order; a row's buttons are named "verify", "restore" and "delete".
    QList<SettingRow *> backupRows() const;
    SettingRow *backupRow(const QString &id) const;
    QToolButton *rowButton(const QString &id, const QString &which) const;

private:
    QWidget *build(const BackupsPage &page);
    void showPage(const BackupsPage &page);
    void verify(const QString &id, QToolButton *button);
    void remove(const QString &id, QToolButton *button);
    void restore(const QString &id, QToolButton *button);

    cells::Container &container_;
    kit::AsyncView *view_;
    std::optional<BackupsPage> page_;
    QPushButton *backUpNow_ = nullptr;
    kit::ToggleSwitch *autoBackup_ = nullptr;
    QLabel *directory_ = nullptr;
    SettingRow *directoryRow_ = nullptr;
    QBoxLayout *rows_ = nullptr;
};

} // namespace tsy::settings
