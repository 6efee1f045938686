// What the About tab reads and sends: the update records and their readers, the
// /updates calls, the engine's versions (GET /version), and the cells that hold them.
// Boost.JSON stays inside about_api.cpp.
#pragma once

#include "kit/format/item_read.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace boost::json {
class object;
}

namespace tsy::engine {
class EngineClient;
}

namespace tsy::settings {

// GET /updates/progress, and the download part of the status.
struct UpdateProgress {
    QString downloadState;            // "" when the answer has none
    double downloadProgress = 0;      // fraction 0..1, 0 when absent
    std::optional<QString> errorCode;
    bool operator==(const UpdateProgress &) const = default;
};

// An install the engine started or finished.
struct UpdateInstall {
    QString version;
    bool verified = false;
    bool operator==(const UpdateInstall &) const = default;
};

// GET /updates/status.
struct UpdateStatus {
    bool updateAvailable = false;
    QString currentVersion;
    std::optional<QString> latestVersion;
    std::optional<double> lastCheckedAt; // seconds since the epoch; none or ≤ 0: never
    std::optional<QString> assetName;
    QString releaseNotes;
    UpdateProgress download;             // its state is "idle" when the answer has none
    std::optional<UpdateInstall> pendingInstall;
    std::optional<UpdateInstall> lastInstall;
    bool operator==(const UpdateStatus &) const = default;
};

struct UpdateHistoryEntry {
    QString event;
    std::optional<QString> at;
    QString version;
    std::optional<QString> code;
    bool operator==(const UpdateHistoryEntry &) const = default;
};

// GET /version: both values as the engine sent them, in their text form; none when absent.
struct EngineVersionInfo {
    std::optional<QString> engineVersion;
    std::optional<QString> schemaRevision;
    bool operator==(const EngineVersionInfo &) const = default;
};

UpdateStatus readUpdateStatus(const boost::json::object &json);
UpdateProgress readUpdateProgress(const boost::json::object &json);
// GET /updates/settings: `auto_check` as readBool reads it (absent: false).
bool readAutoCheck(const boost::json::object &json);
// Read item by item: an entry that cannot be read is a failure in its place.
kit::ItemReads<UpdateHistoryEntry> readUpdateHistory(const boost::json::object &json);
EngineVersionInfo readEngineVersion(const boost::json::object &json);

// The texts of an update error code (none: the generic download failure) and of a
// history entry.
QString updateErrorText(const text::AppLocalizations &l, const std::optional<QString> &code);
QString updateEventText(const text::AppLocalizations &l, const UpdateHistoryEntry &entry);

// "Version 2.1.0", then " · engine …" and " · schema …" once the engine told its versions.
QString versionLine(const text::AppLocalizations &l, const std::optional<EngineVersionInfo> &engine);

namespace api {
using Client = std::shared_ptr<engine::EngineClient>;

QCoro::Task<UpdateStatus> fetchUpdateStatus(Client client);
QCoro::Task<UpdateProgress> fetchUpdateProgress(Client client);
QCoro::Task<> checkForUpdates(Client client);
QCoro::Task<> downloadUpdate(Client client);
QCoro::Task<> cancelUpdateDownload(Client client);
QCoro::Task<> applyUpdate(Client client);
QCoro::Task<bool> fetchAutoUpdateCheck(Client client);
QCoro::Task<> updateAutoUpdateCheck(Client client, bool enabled);
QCoro::Task<kit::ItemReads<UpdateHistoryEntry>> fetchUpdateHistory(Client client);
QCoro::Task<EngineVersionInfo> fetchEngineVersion(Client client);
} // namespace api

// The Updates section's cells: dropped when the About tab goes, so each showing reads anew.
extern const cells::FutureProvider<UpdateStatus> updateStatusProvider;
extern const cells::FutureProvider<bool> updateSettingsProvider;
extern const cells::FutureProvider<kit::ItemReads<UpdateHistoryEntry>> updateHistoryProvider;
// The engine's versions: kept once read, and read again with every new engine client.
extern const cells::FutureProvider<EngineVersionInfo> engineVersionProvider;
// How often the download progress is asked while a download runs (800 ms; tests shorten it).
extern const cells::Provider<std::chrono::milliseconds> updateProgressIntervalProvider;

} // namespace tsy::settings
