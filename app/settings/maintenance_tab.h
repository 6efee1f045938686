// The Maintenance tab: the disk space the profile uses and its data folder, and three
// tools: the integrity check (whose answer is read: problems are shown as problems), the
// optimisation of the database, and the export of the technical logs as a ZIP archive.
#pragma once

#include "platform/cells/cells.h"
#include "settings/backups_tab.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tsy::kit {
class AsyncView;
class WarningNotice;
}

namespace tsy::settings {

// Runs `call` on the service of the engine client in force now, for `control`: on success
// the storage report is read again and `successText` shown while the tab is; a failure
// shows the error snackbar and refreshes nothing.
bool runMaintenanceAction(QWidget *tab, cells::Container &container, QWidget *control, QString what,
                          std::function<QString()> successText, EngineCall call);

class MaintenanceTab : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceTab(cells::Container &container, QWidget *parent = nullptr);

    kit::AsyncView *storageView() const { return storage_; }
    // The storage rows' values, in order; empty while the report is not shown.
    QStringList storageValues() const;
    QPushButton *integrityButton() const { return integrity_; }
    QPushButton *optimizeButton() const { return optimize_; }
    QPushButton *exportLogsButton() const { return exportLogs_; }
    // The problems the last integrity check found; hidden while there are none.
    kit::WarningNotice *problemsNotice() const { return problems_; }

    void checkIntegrity();
    void exportLogs();

private:
    QWidget *storageRows(const StorageUsage &usage);

    cells::Container &container_;
    kit::AsyncView *storage_;
    QPushButton *integrity_;
    QPushButton *optimize_;
    QPushButton *exportLogs_;
    kit::WarningNotice *problems_;
};

} // namespace tsy::settings
