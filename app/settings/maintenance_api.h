// The engine calls that the Backups, Maintenance and About tabs share, their records and
// readers, and the cells of the two tabs' data. Boost.JSON stays in maintenance_api.cpp.
#pragma once

#include "kit/format/item_read.h"
#include "platform/cells/cells.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace boost::json {
class object;
}

namespace tsy::engine {
class EngineClient;
}

namespace tsy::settings {

struct BackupItem {
    QString id;
    QString kind;        // "manual", "scheduled", "pre_migration", "pre_restore" or another text
    QDateTime createdAt; // local time
    std::int64_t sizeBytes = 0;
    QString status;      // "ok" once checked intact, "restored", or another text
    bool available = false;
    bool operator==(const BackupItem &) const = default;
};

// GET /backups.
struct BackupsPage {
    kit::ItemReads<BackupItem> items; // an item that cannot be read is a failure of its own
    bool autoEnabled = false;
    QString directory;
    bool operator==(const BackupsPage &) const = default;
};

// GET /maintenance/storage.
struct StorageUsage {
    std::int64_t databaseBytes = 0;
    std::int64_t vaultBytes = 0;
    std::int64_t backupsBytes = 0;
    QString dataDir;
    bool operator==(const StorageUsage &) const = default;
};

// One problem a check found: what was checked and what is wrong.
struct CheckProblem {
    QString check;
    QString detail;
    bool operator==(const CheckProblem &) const = default;
};

// The answer of a backup check or of the integrity check. Only the status "ok" with no
// problem means sound: any other answer, an empty one included, is not taken for it.
struct CheckOutcome {
    QString status;
    std::vector<CheckProblem> problems;
    bool sound() const { return status == QLatin1String("ok") && problems.empty(); }
    bool operator==(const CheckOutcome &) const = default;
};

// Strict readers: a required key that is missing, or a value of the wrong type (a
// created_at that is no date-time included), throws kit::JsonTypeError.
BackupsPage readBackupsPage(const boost::json::object &json);
StorageUsage readStorageUsage(const boost::json::object &json);
// Lenient: a missing status is "", missing problems none.
CheckOutcome readCheckOutcome(const boost::json::object &json);

// The problems of a check as the user reads them, one each ("foreign_keys : 3 orphan rows"),
// or the status itself ("—" when none) when the answer names no problem.
QStringList checkProblemLines(const CheckOutcome &outcome);

// "manual" → "manual" / "manuelle", … ; an unknown kind as it came.
QString backupKindLabel(const QString &kind);
// "restored", "intact" for the status "ok", else "not verified (<status>)".
QString backupStatusLabel(const QString &status);

// Each call takes the client by value: a task outlives the screen that started it.
QCoro::Task<BackupsPage> fetchBackups(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> createBackup(std::shared_ptr<engine::EngineClient> client);
// Ids are encoded as one path segment; an empty id throws before anything is sent.
QCoro::Task<> deleteBackup(std::shared_ptr<engine::EngineClient> client, QString id);
QCoro::Task<> restoreBackup(std::shared_ptr<engine::EngineClient> client, QString id, QString password);
QCoro::Task<CheckOutcome> verifyBackup(std::shared_ptr<engine::EngineClient> client, QString id);
QCoro::Task<> updateAutoBackup(std::shared_ptr<engine::EngineClient> client, bool enabled);
QCoro::Task<StorageUsage> fetchStorageUsage(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<CheckOutcome> checkIntegrity(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> optimizeDatabase(std::shared_ptr<engine::EngineClient> client);
// The bytes of a ZIP archive.
QCoro::Task<QByteArray> fetchLogs(std::shared_ptr<engine::EngineClient> client);

// Dropped when their tab goes, so each showing reads again.
extern const cells::FutureProvider<BackupsPage> backupsProvider;
extern const cells::FutureProvider<StorageUsage> storageUsageProvider;

} // namespace tsy::settings
