// The sync subsystem's records, their readers and its engine calls. The engine does the
// accounts, keys, encryption and transfers; this side only calls its /sync paths (the
// organisations' /orgs calls are in organisations_api). The answers are read in sync_api.cpp.
#pragma once

#include "kit/format/item_read.h"
#include "platform/cells/cells.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace boost::json {
class object;
}

namespace tsy::engine {
class EngineClient;
}

namespace tsy::sync {

// GET /sync/status, read leniently: what is missing is false, empty, none or 0.
struct SyncStatus {
    bool linked = false;
    bool paired = false;
    QString email;
    QString serverUrl;
    std::optional<QString> lastPullAt;
    std::int64_t pendingChanges = 0;
    std::int64_t conflicts = 0;
    QString deviceCode;
    bool operator==(const SyncStatus &) const = default;
};

// One of the account's devices.
struct SyncDevice {
    QString id;
    QString name;
    QString platform;
    bool current = false;
    QString status; // "pending", "revoked", anything else: paired
    std::optional<QString> lastSeenAt;
    bool operator==(const SyncDevice &) const = default;
    bool pending() const { return status == QLatin1String("pending"); }
    bool revoked() const { return status == QLatin1String("revoked"); }
};

// One item changed on two devices. The values are shown as text: a missing or null value
// is the empty text, a value that is not text its JSON form.
struct SyncConflict {
    std::optional<std::int64_t> id; // none when the engine sent no integer id
    QString kind;
    QString field = QStringLiteral("*");
    QString localValue;
    QString remoteValue;
    std::optional<QString> reason; // set when the item was not applied on this device
    bool operator==(const SyncConflict &) const = default;
};

// GET /sync/account.
struct OnlineAccount {
    bool totpEnabled = false;
    std::int64_t bytesUsed = 0;
    std::int64_t quotaBytes = 0;
    bool operator==(const OnlineAccount &) const = default;
};

// POST /sync/account/totp/setup: the secret for an authenticator app and its otpauth:// link.
struct TotpSetup {
    QString secret;
    QString uri;
};

// What the account panel sends to link this device; the two-factor code goes only when
// it is not empty once trimmed.
struct LinkRequest {
    QString serverUrl;
    QString email;
    QString password;
    QString totp;
};

// A value of the wrong type throws kit::JsonTypeError.
SyncStatus readSyncStatus(const boost::json::object &json);
SyncDevice readSyncDevice(const boost::json::object &json);
SyncConflict readSyncConflict(const boost::json::object &json);
OnlineAccount readOnlineAccount(const boost::json::object &json);
TotpSetup readTotpSetup(const boost::json::object &json);

// The engine calls. Bodies and paths are the engine's: server_url and email go trimmed,
// a password as typed.
QCoro::Task<SyncStatus> fetchSyncStatus(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> runSyncNow(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> unlinkDevice(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> linkOnlineAccount(std::shared_ptr<engine::EngineClient> client, LinkRequest request);
QCoro::Task<> registerOnlineAccount(std::shared_ptr<engine::EngineClient> client, QString serverUrl, QString email,
                                    QString password);
QCoro::Task<> verifyOnlineEmail(std::shared_ptr<engine::EngineClient> client, QString serverUrl, QString code);
QCoro::Task<> resendOnlineVerification(std::shared_ptr<engine::EngineClient> client, QString serverUrl, QString email);
QCoro::Task<> requestOnlinePasswordReset(std::shared_ptr<engine::EngineClient> client, QString serverUrl, QString email);
QCoro::Task<> resetOnlinePassword(std::shared_ptr<engine::EngineClient> client, QString serverUrl, QString code,
                                  QString password);

// The lists are read item by item: an item that cannot be read is a failure in its place.
QCoro::Task<kit::ItemReads<SyncDevice>> fetchSyncDevices(std::shared_ptr<engine::EngineClient> client);
// The id goes into the path as one encoded segment; the code as typed.
QCoro::Task<> approveDevice(std::shared_ptr<engine::EngineClient> client, QString deviceId, QString code);
QCoro::Task<> revokeDevice(std::shared_ptr<engine::EngineClient> client, QString deviceId);
QCoro::Task<kit::ItemReads<SyncConflict>> fetchSyncConflicts(std::shared_ptr<engine::EngineClient> client);
// Without an id nothing is sent and the task fails with a generic error.
QCoro::Task<> resolveConflict(std::shared_ptr<engine::EngineClient> client, std::optional<std::int64_t> conflictId,
                              QString choice);
QCoro::Task<OnlineAccount> fetchOnlineAccount(std::shared_ptr<engine::EngineClient> client);
// A new secret for two-factor codes; they are on only once enableTotp took a code of it.
QCoro::Task<TotpSetup> createTotpSetup(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> enableTotp(std::shared_ptr<engine::EngineClient> client, QString code);
QCoro::Task<> disableTotp(std::shared_ptr<engine::EngineClient> client, QString code);
QCoro::Task<> deleteOnlineAccount(std::shared_ptr<engine::EngineClient> client, QString password);

// Each dropped when no screen watches it, so that showing the tab again reads again; each
// reads again from a new engine client.
extern const cells::FutureProvider<SyncStatus> syncStatusProvider;
extern const cells::FutureProvider<kit::ItemReads<SyncDevice>> syncDevicesProvider;
extern const cells::FutureProvider<kit::ItemReads<SyncConflict>> syncConflictsProvider;
extern const cells::FutureProvider<OnlineAccount> onlineAccountProvider;

} // namespace tsy::sync
