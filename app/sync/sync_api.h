// The sync subsystem's records, their readers and its engine calls. Every sync and
// organisation call goes through SyncService, which holds the current engine client and
// nothing else; the engine does the accounts, keys, encryption and transfers, and this
// side only calls its /sync and /orgs paths. Boost.JSON stays in sync_api.cpp.
#pragma once

#include "kit/format/json_readers.h"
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

class SyncService {
public:
    explicit SyncService(std::shared_ptr<engine::EngineClient> client) : client_(std::move(client)) {}

    QCoro::Task<SyncStatus> getSyncStatus();
    QCoro::Task<> runSyncNow();
    QCoro::Task<> unlinkDevice();
    // server_url and email are sent trimmed, the password as typed.
    QCoro::Task<> linkOnlineAccount(LinkRequest request);
    QCoro::Task<> registerOnlineAccount(QString serverUrl, QString email, QString password);
    QCoro::Task<> verifyOnlineEmail(QString serverUrl, QString code);
    QCoro::Task<> resendOnlineVerification(QString serverUrl, QString email);
    QCoro::Task<> requestOnlinePasswordReset(QString serverUrl, QString email);
    QCoro::Task<> resetOnlinePassword(QString serverUrl, QString code, QString password);

    QCoro::Task<std::vector<SyncDevice>> listSyncDevices();
    // The id goes into the path as one encoded segment; the code as typed.
    QCoro::Task<> approveDevice(QString deviceId, QString code);
    QCoro::Task<> revokeDevice(QString deviceId);
    QCoro::Task<std::vector<SyncConflict>> listSyncConflicts();
    // Without an id nothing is sent and the task fails with a generic error.
    QCoro::Task<> resolveConflict(std::optional<std::int64_t> conflictId, QString choice);
    QCoro::Task<OnlineAccount> getOnlineAccount();
    QCoro::Task<TotpSetup> setupTotp();
    QCoro::Task<> setTotp(bool enable, QString code);
    QCoro::Task<> deleteOnlineAccount(QString password);

    // Organisations: the answers as the engine sent them, for the screens that read them.
    QCoro::Task<kit::MapList> listOrganisations();
    QCoro::Task<> createOrganisation(QString name, QString orgType);
    QCoro::Task<> joinOrganisation(QString token);
    QCoro::Task<boost::json::object> listOrganisationMembers(QString orgId);
    QCoro::Task<kit::MapList> listOrganisationAudit(QString orgId);
    // The e-mail goes only when it is given.
    QCoro::Task<boost::json::object> inviteToOrganisation(QString orgId, std::optional<QString> email, QString role);
    QCoro::Task<> setMemberRole(QString orgId, QString accountId, QString role);
    QCoro::Task<> removeOrganisationMember(QString orgId, QString accountId);
    QCoro::Task<> leaveOrganisation(QString orgId);
    // No organisation: the item is shared with none (organization_id null).
    QCoro::Task<> shareWithOrganisation(QString kind, QString id, std::optional<QString> organisationId);

private:
    std::shared_ptr<engine::EngineClient> client_;
};

// The service over the current engine client, made again when the client changes;
// reading it fails with "engine_unreachable" while there is none.
extern const cells::Provider<std::shared_ptr<SyncService>> syncServiceProvider;
// Each dropped when no screen watches it, so that showing the tab again reads again.
extern const cells::FutureProvider<SyncStatus> syncStatusProvider;
extern const cells::FutureProvider<std::vector<SyncDevice>> syncDevicesProvider;
extern const cells::FutureProvider<std::vector<SyncConflict>> syncConflictsProvider;
extern const cells::FutureProvider<OnlineAccount> onlineAccountProvider;

} // namespace tsy::sync
