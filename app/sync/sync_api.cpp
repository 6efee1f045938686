#include "sync/sync_api.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"

#include <boost/json.hpp>

#include <stdexcept>

namespace tsy::sync {

namespace json = boost::json;

namespace {

json::string jsonText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return json::string(bytes.constData(), std::size_t(bytes.size()));
}

// A conflict's value as the user reads it: text as it is, null or nothing as the empty
// text, anything else in its JSON form.
QString valueText(const json::object &side)
{
    const auto *v = side.if_contains("value");
    if (!v || v->is_null())
        return {};
    if (v->is_string())
        return QString::fromUtf8(v->get_string().data(), qsizetype(v->get_string().size()));
    return QString::fromStdString(json::serialize(*v));
}

template <class T, class Read>
std::vector<T> readList(const json::object &answer, Read read)
{
    std::vector<T> list;
    const kit::MapList items = kit::readItems(answer);
    for (std::size_t i = 0; i < items.size(); ++i)
        list.push_back(read(items[i]));
    return list;
}

QString devicePath(const QString &id, const char *action)
{
    return QStringLiteral("/sync/devices/") + engine::encodePathSegment(id) + QLatin1String(action);
}

QString orgPath(const QString &id, const QString &rest = {})
{
    return QStringLiteral("/orgs/") + engine::encodePathSegment(id) + rest;
}

} // namespace

SyncStatus readSyncStatus(const json::object &o)
{
    SyncStatus s;
    s.linked = kit::readBool(o, "linked");
    s.paired = kit::readBool(o, "paired");
    s.email = kit::readStringOr(o, "email");
    s.serverUrl = kit::readStringOr(o, "server_url");
    s.lastPullAt = kit::readString(o, "last_pull_at");
    s.pendingChanges = kit::readInt(o, "pending_changes").value_or(0);
    s.conflicts = kit::readInt(o, "conflicts").value_or(0);
    s.deviceCode = kit::readStringOr(o, "device_code");
    return s;
}

SyncDevice readSyncDevice(const json::object &o)
{
    SyncDevice d;
    d.id = kit::readStringOr(o, "id");
    d.name = kit::readStringOr(o, "name");
    d.platform = kit::readStringOr(o, "platform");
    d.current = kit::readBool(o, "current");
    d.status = kit::readStringOr(o, "status");
    d.lastSeenAt = kit::readString(o, "last_seen_at");
    return d;
}

SyncConflict readSyncConflict(const json::object &o)
{
    SyncConflict c;
    if (const auto *id = o.if_contains("id"); id && id->is_int64())
        c.id = id->get_int64();
    else if (id && id->is_uint64() && id->get_uint64() <= std::uint64_t(INT64_MAX))
        c.id = std::int64_t(id->get_uint64());
    c.kind = kit::readStringOr(o, "kind");
    const json::object local = kit::readMapOrEmpty(o, "local");
    const json::object remote = kit::readMapOrEmpty(o, "remote");
    c.field = kit::readStringOr(local, "field", QStringLiteral("*"));
    c.localValue = valueText(local);
    c.remoteValue = valueText(remote);
    c.reason = kit::readString(local, "reason");
    return c;
}

OnlineAccount readOnlineAccount(const json::object &o)
{
    OnlineAccount a;
    a.totpEnabled = kit::readBool(o, "totp_enabled");
    a.bytesUsed = kit::readInt(o, "bytes_used").value_or(0);
    a.quotaBytes = kit::readInt(o, "quota_bytes").value_or(0);
    return a;
}

TotpSetup readTotpSetup(const json::object &o)
{
    return {kit::readStringOr(o, "secret"), kit::readStringOr(o, "uri")};
}

// Bodies and paths are built before each co_await: g++ 12 mishandles temporaries inside it.

QCoro::Task<SyncStatus> SyncService::getSyncStatus()
{
    auto client = client_;
    const json::object answer = co_await client->getJson(QStringLiteral("/sync/status"));
    co_return readSyncStatus(answer);
}

QCoro::Task<> SyncService::runSyncNow()
{
    auto client = client_;
    co_await client->postJson(QStringLiteral("/sync/run"));
}

QCoro::Task<> SyncService::unlinkDevice()
{
    auto client = client_;
    co_await client->postJson(QStringLiteral("/sync/account/unlink"));
}

QCoro::Task<> SyncService::linkOnlineAccount(LinkRequest request)
{
    auto client = client_;
    json::object body{{"server_url", jsonText(request.serverUrl.trimmed())},
                      {"email", jsonText(request.email.trimmed())},
                      {"password", jsonText(request.password)}};
    if (const QString totp = request.totp.trimmed(); !totp.isEmpty())
        body["totp"] = jsonText(totp);
    co_await client->postJson(QStringLiteral("/sync/account/link"), json::value(std::move(body)));
}

QCoro::Task<> SyncService::registerOnlineAccount(QString serverUrl, QString email, QString password)
{
    auto client = client_;
    json::value body(json::object{{"server_url", jsonText(serverUrl.trimmed())},
                                  {"email", jsonText(email.trimmed())},
                                  {"password", jsonText(password)}});
    co_await client->postJson(QStringLiteral("/sync/account/register"), std::move(body));
}

QCoro::Task<> SyncService::verifyOnlineEmail(QString serverUrl, QString code)
{
    auto client = client_;
    json::value body(json::object{{"server_url", jsonText(serverUrl.trimmed())}, {"code", jsonText(code.trimmed())}});
    co_await client->postJson(QStringLiteral("/sync/account/verify"), std::move(body));
}

QCoro::Task<> SyncService::resendOnlineVerification(QString serverUrl, QString email)
{
    auto client = client_;
    json::value body(json::object{{"server_url", jsonText(serverUrl.trimmed())}, {"email", jsonText(email.trimmed())}});
    co_await client->postJson(QStringLiteral("/sync/account/verification"), std::move(body));
}

QCoro::Task<> SyncService::requestOnlinePasswordReset(QString serverUrl, QString email)
{
    auto client = client_;
    json::value body(json::object{{"server_url", jsonText(serverUrl.trimmed())}, {"email", jsonText(email.trimmed())}});
    co_await client->postJson(QStringLiteral("/sync/account/password-reset/request"), std::move(body));
}

QCoro::Task<> SyncService::resetOnlinePassword(QString serverUrl, QString code, QString password)
{
    auto client = client_;
    json::value body(json::object{{"server_url", jsonText(serverUrl.trimmed())},
                                  {"code", jsonText(code.trimmed())},
                                  {"password", jsonText(password)}});
    co_await client->postJson(QStringLiteral("/sync/account/password-reset"), std::move(body));
}

QCoro::Task<std::vector<SyncDevice>> SyncService::listSyncDevices()
{
    auto client = client_;
    const json::object answer = co_await client->getJson(QStringLiteral("/sync/devices"));
    co_return readList<SyncDevice>(answer, readSyncDevice);
}

QCoro::Task<> SyncService::approveDevice(QString deviceId, QString code)
{
    auto client = client_;
    const QString path = devicePath(deviceId, "/approve");
    json::value body(json::object{{"code", jsonText(code)}});
    co_await client->postJson(path, std::move(body));
}

QCoro::Task<> SyncService::revokeDevice(QString deviceId)
{
    auto client = client_;
    const QString path = devicePath(deviceId, "/revoke");
    co_await client->postJson(path);
}

QCoro::Task<std::vector<SyncConflict>> SyncService::listSyncConflicts()
{
    auto client = client_;
    const json::object answer = co_await client->getJson(QStringLiteral("/sync/conflicts"));
    co_return readList<SyncConflict>(answer, readSyncConflict);
}

QCoro::Task<> SyncService::resolveConflict(std::optional<std::int64_t> conflictId, QString choice)
{
    if (!conflictId)
        throw std::invalid_argument("a conflict without an integer id cannot be resolved");
    auto client = client_;
    const QString path = QStringLiteral("/sync/conflicts/%1/resolve").arg(*conflictId);
    json::value body(json::object{{"choice", jsonText(choice)}});
    co_await client->postJson(path, std::move(body));
}

QCoro::Task<OnlineAccount> SyncService::getOnlineAccount()
{
    auto client = client_;
    const json::object answer = co_await client->getJson(QStringLiteral("/sync/account"));
    co_return readOnlineAccount(answer);
}

QCoro::Task<TotpSetup> SyncService::setupTotp()
{
    auto client = client_;
    const json::object answer = co_await client->postJson(QStringLiteral("/sync/account/totp/setup"));
    co_return readTotpSetup(answer);
}

QCoro::Task<> SyncService::setTotp(bool enable, QString code)
{
    auto client = client_;
    const QString path = enable ? QStringLiteral("/sync/account/totp/enable") : QStringLiteral("/sync/account/totp/disable");
    json::value body(json::object{{"code", jsonText(code)}});
    co_await client->postJson(path, std::move(body));
}

QCoro::Task<> SyncService::deleteOnlineAccount(QString password)
{
    auto client = client_;
    json::value body(json::object{{"password", jsonText(password)}});
    co_await client->postJson(QStringLiteral("/sync/account/delete"), std::move(body));
}

QCoro::Task<kit::MapList> SyncService::listOrganisations()
{
    auto client = client_;
    json::object answer = co_await client->getJson(QStringLiteral("/orgs"));
    co_return kit::readItems(std::move(answer));
}

QCoro::Task<> SyncService::createOrganisation(QString name, QString orgType)
{
    auto client = client_;
    json::value body(json::object{{"name", jsonText(name)}, {"org_type", jsonText(orgType)}});
    co_await client->postJson(QStringLiteral("/orgs"), std::move(body));
}

QCoro::Task<> SyncService::joinOrganisation(QString token)
{
    auto client = client_;
    json::value body(json::object{{"token", jsonText(token)}});
    co_await client->postJson(QStringLiteral("/orgs/join"), std::move(body));
}

QCoro::Task<json::object> SyncService::listOrganisationMembers(QString orgId)
{
    auto client = client_;
    const QString path = orgPath(orgId, QStringLiteral("/members"));
    json::object answer = co_await client->getJson(path);
    co_return answer;
}

QCoro::Task<kit::MapList> SyncService::listOrganisationAudit(QString orgId)
{
    auto client = client_;
    const QString path = orgPath(orgId, QStringLiteral("/audit"));
    json::object answer = co_await client->getJson(path);
    co_return kit::readItems(std::move(answer));
}

QCoro::Task<json::object> SyncService::inviteToOrganisation(QString orgId, std::optional<QString> email, QString role)
{
    auto client = client_;
    const QString path = orgPath(orgId, QStringLiteral("/invites"));
    json::object body;
    if (email)
        body["email"] = jsonText(*email);
    body["role"] = jsonText(role);
    json::object answer = co_await client->postJson(path, json::value(std::move(body)));
    co_return answer;
}

QCoro::Task<> SyncService::setMemberRole(QString orgId, QString accountId, QString role)
{
    auto client = client_;
    const QString path = orgPath(orgId, QStringLiteral("/members/") + engine::encodePathSegment(accountId));
    json::object body{{"role", jsonText(role)}};
    co_await client->patchJson(path, std::move(body));
}

QCoro::Task<> SyncService::removeOrganisationMember(QString orgId, QString accountId)
{
    auto client = client_;
    const QString path = orgPath(orgId, QStringLiteral("/members/") + engine::encodePathSegment(accountId));
    co_await client->deleteRequest(path);
}

QCoro::Task<> SyncService::leaveOrganisation(QString orgId)
{
    auto client = client_;
    const QString path = orgPath(orgId, QStringLiteral("/leave"));
    co_await client->postJson(path);
}

QCoro::Task<> SyncService::shareWithOrganisation(QString kind, QString id, std::optional<QString> organisationId)
{
    auto client = client_;
    json::value body(json::object{{"kind", jsonText(kind)},
                                  {"id", jsonText(id)},
                                  {"organization_id", organisationId ? json::value(jsonText(*organisationId)) : json::value(nullptr)}});
    co_await client->postJson(QStringLiteral("/orgs/share"), std::move(body));
}

// ---------------------------------------------------------------------------

const cells::Provider<std::shared_ptr<SyncService>> syncServiceProvider{"syncService", [](cells::Ref ref) {
    return std::make_shared<SyncService>(engine::requireEngineClient(ref));
}};

namespace {
// A cell's read: one call of the service of the current client.
template <class T>
QCoro::Task<T> readThroughService(cells::Ref ref, QCoro::Task<T> (SyncService::*call)())
{
    auto service = ref.watch(syncServiceProvider);
    T value = co_await ((*service).*call)();
    co_return value;
}
} // namespace

const cells::FutureProvider<SyncStatus> syncStatusProvider{
    "syncStatus", [](cells::Ref ref) { return readThroughService(ref, &SyncService::getSyncStatus); }, cells::AutoDispose};

const cells::FutureProvider<std::vector<SyncDevice>> syncDevicesProvider{
    "syncDevices", [](cells::Ref ref) { return readThroughService(ref, &SyncService::listSyncDevices); }, cells::AutoDispose};

const cells::FutureProvider<std::vector<SyncConflict>> syncConflictsProvider{
    "syncConflicts", [](cells::Ref ref) { return readThroughService(ref, &SyncService::listSyncConflicts); },
    cells::AutoDispose};

const cells::FutureProvider<OnlineAccount> onlineAccountProvider{
    "onlineAccount", [](cells::Ref ref) { return readThroughService(ref, &SyncService::getOnlineAccount); },
    cells::AutoDispose};

} // namespace tsy::sync
