/*
 * Turns the engine's /sync JSON into the sync records and the user's input into request bodies. A
 * fetch awaits the client's answer and passes it to the matching reader, while an action posts
 * and, except for the two-factor setup, ignores the answer. The providers at the end wrap four of
 * the fetches for the screens, with the client taken from the provider's ref. Errors are not
 * caught here: they travel through the task to whoever awaits it.
 */
#include "sync/sync_api.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"

#include <boost/json.hpp>

#include <stdexcept>

namespace tsy::sync {

namespace json = boost::json;

namespace {

// The body of the calls that name an account on a server.
json::value serverAndEmail(const QString &serverUrl, const QString &email)
{
    return json::object{{"server_url", kit::jsonString(serverUrl.trimmed())}, {"email", kit::jsonString(email.trimmed())}};
}

// The body of the calls that send a code as typed.
json::value codeBody(const QString &code) { return json::object{{"code", kit::jsonString(code)}}; }

// A conflict's value as the user reads it: text as it is, null or nothing as the empty
// text, anything else in its JSON form.
QString valueText(const json::object &side)
{
    // if_contains gives a null pointer for an absent key, so this must be tested before is_null.
    const auto *v = side.if_contains("value");
    if (!v || v->is_null())
        return {};
    // The explicit size keeps text with an embedded zero byte whole. Without this branch serialize
    // would put quotes around the text.
    if (v->is_string())
        return QString::fromUtf8(v->get_string().data(), qsizetype(v->get_string().size()));
    // The number 5 becomes 5, true becomes true, and an object keeps its braces and quoted keys.
    return QString::fromStdString(json::serialize(*v));
}

// Only the id is encoded; the action brings its own slash. Id d1 with /approve gives
// /sync/devices/d1/approve, and a slash inside an id cannot add a path segment.
QString devicePath(const QString &id, const char *action)
{
    return QStringLiteral("/sync/devices/") + engine::encodePathSegment(id) + QLatin1String(action);
}

} // namespace

SyncStatus readSyncStatus(const json::object &o)
{
    SyncStatus s;
    s.linked = kit::readBool(o, "linked");
    s.paired = kit::readBool(o, "paired");
    s.email = kit::readStringOr(o, "email");
    s.serverUrl = kit::readStringOr(o, "server_url");
    // Stays optional, unlike the texts around it, so that no pull time remains distinct from an
    // empty one.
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
    // Only integers that fit are taken: 7 gives 7, while the text "7" or 7.5 leaves the id empty.
    // An unsigned 9223372036854775808 is one above INT64_MAX and leaves it empty too, where a bare
    // cast would turn it negative. resolveConflict refuses a conflict with no id.
    if (const auto *id = o.if_contains("id"); id && id->is_int64())
        c.id = id->get_int64();
    else if (id && id->is_uint64() && id->get_uint64() <= std::uint64_t(INT64_MAX))
        c.id = std::int64_t(id->get_uint64());
    c.kind = kit::readStringOr(o, "kind");
    const json::object local = kit::readMapOrEmpty(o, "local");
    const json::object remote = kit::readMapOrEmpty(o, "remote");
    // The field and the reason are read from the local side only; the remote side gives just its
    // value.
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
    // Filled by position, so this order must match the members of TotpSetup. Both are QString, and
    // a swap would still compile.
    return {kit::readStringOr(o, "secret"), kit::readStringOr(o, "uri")};
}

// Bodies and paths are built before each co_await: g++ 12 mishandles temporaries inside it.

QCoro::Task<SyncStatus> fetchSyncStatus(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/sync/status"));
    co_return readSyncStatus(answer);
}

// Finishing says nothing about the new state: the answer is dropped, and the screens learn of it
// when the status cell is read again, as runSyncAction does.
QCoro::Task<> runSyncNow(std::shared_ptr<engine::EngineClient> client)
{
    co_await client->postJson(QStringLiteral("/sync/run"));
}

QCoro::Task<> unlinkDevice(std::shared_ptr<engine::EngineClient> client)
{
    co_await client->postJson(QStringLiteral("/sync/account/unlink"));
}

// The request is taken by value, so it lives in the coroutine frame and stays valid after the
// caller's own copy is gone.
QCoro::Task<> linkOnlineAccount(std::shared_ptr<engine::EngineClient> client, LinkRequest request)
{
    json::object body{{"server_url", kit::jsonString(request.serverUrl.trimmed())},
                      {"email", kit::jsonString(request.email.trimmed())},
                      {"password", kit::jsonString(request.password)}};
    // The key is left out altogether when the code is blank: three spaces send no totp, while "
    // 123456 " sends 123456.
    if (const QString totp = request.totp.trimmed(); !totp.isEmpty())
        body["totp"] = kit::jsonString(totp);
    co_await client->postJson(QStringLiteral("/sync/account/link"), json::value(std::move(body)));
}

// The password must go untrimmed here just as in linkOnlineAccount. If only one of them trimmed,
// an account created with a trailing space in its password could not be linked with the same
// input.
QCoro::Task<> registerOnlineAccount(std::shared_ptr<engine::EngineClient> client, QString serverUrl, QString email,
                                    QString password)
{
    json::value body(json::object{{"server_url", kit::jsonString(serverUrl.trimmed())},
                                  {"email", kit::jsonString(email.trimmed())},
                                  {"password", kit::jsonString(password)}});
    co_await client->postJson(QStringLiteral("/sync/account/register"), std::move(body));
}

// The code is trimmed here, unlike in codeBody and approveDevice. No e-mail goes along, only the
// server and the code.
QCoro::Task<> verifyOnlineEmail(std::shared_ptr<engine::EngineClient> client, QString serverUrl, QString code)
{
    json::value body(json::object{{"server_url", kit::jsonString(serverUrl.trimmed())}, {"code", kit::jsonString(code.trimmed())}});
    co_await client->postJson(QStringLiteral("/sync/account/verify"), std::move(body));
}

QCoro::Task<> resendOnlineVerification(std::shared_ptr<engine::EngineClient> client, QString serverUrl, QString email)
{
    co_await client->postJson(QStringLiteral("/sync/account/verification"), serverAndEmail(serverUrl, email));
}

// Sends the same body as resendOnlineVerification; only the path tells the engine which of the two
// is wanted.
QCoro::Task<> requestOnlinePasswordReset(std::shared_ptr<engine::EngineClient> client, QString serverUrl, QString email)
{
    co_await client->postJson(QStringLiteral("/sync/account/password-reset/request"), serverAndEmail(serverUrl, email));
}

// Second half of the reset, after requestOnlinePasswordReset. It takes the code and the new
// password, and does not send the e-mail again.
QCoro::Task<> resetOnlinePassword(std::shared_ptr<engine::EngineClient> client, QString serverUrl, QString code,
                                  QString password)
{
    json::value body(json::object{{"server_url", kit::jsonString(serverUrl.trimmed())},
                                  {"code", kit::jsonString(code.trimmed())},
                                  {"password", kit::jsonString(password)}});
    co_await client->postJson(QStringLiteral("/sync/account/password-reset"), std::move(body));
}

QCoro::Task<kit::ItemReads<SyncDevice>> fetchSyncDevices(std::shared_ptr<engine::EngineClient> client)
{
    // Not const, so that it can be moved into readItems; a const object would be copied instead.
    json::object answer = co_await client->getJson(QStringLiteral("/sync/devices"));
    // readSyncDevice runs once per item, so a wrong type in one device costs that item only. A
    // failed request throws at the await above and gives no list at all.
    co_return kit::readEach<SyncDevice>(kit::readItems(std::move(answer)), readSyncDevice);
}

QCoro::Task<> approveDevice(std::shared_ptr<engine::EngineClient> client, QString deviceId, QString code)
{
    const QString path = devicePath(deviceId, "/approve");
    json::value body(json::object{{"code", kit::jsonString(code)}});
    co_await client->postJson(path, std::move(body));
}

QCoro::Task<> revokeDevice(std::shared_ptr<engine::EngineClient> client, QString deviceId)
{
    const QString path = devicePath(deviceId, "/revoke");
    co_await client->postJson(path);
}

QCoro::Task<kit::ItemReads<SyncConflict>> fetchSyncConflicts(std::shared_ptr<engine::EngineClient> client)
{
    json::object answer = co_await client->getJson(QStringLiteral("/sync/conflicts"));
    co_return kit::readEach<SyncConflict>(kit::readItems(std::move(answer)), readSyncConflict);
}

// The check sits in the coroutine body, so a missing id surfaces when the task is awaited, not as
// a throw at the call. The choice is passed on as given, without a check of its value.
QCoro::Task<> resolveConflict(std::shared_ptr<engine::EngineClient> client, std::optional<std::int64_t> conflictId,
                              QString choice)
{
    if (!conflictId)
        throw std::invalid_argument("a conflict without an integer id cannot be resolved");
    // arg writes the number without group separators in any locale: 1234567 gives
    // /sync/conflicts/1234567/resolve.
    const QString path = QStringLiteral("/sync/conflicts/%1/resolve").arg(*conflictId);
    json::value body(json::object{{"choice", kit::jsonString(choice)}});
    co_await client->postJson(path, std::move(body));
}

QCoro::Task<OnlineAccount> fetchOnlineAccount(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/sync/account"));
    co_return readOnlineAccount(answer);
}

QCoro::Task<TotpSetup> createTotpSetup(std::shared_ptr<engine::EngineClient> client)
{
    // The one POST here whose answer is used, because the secret and the link arrive in it.
    const json::object answer = co_await client->postJson(QStringLiteral("/sync/account/totp/setup"));
    co_return readTotpSetup(answer);
}

QCoro::Task<> enableTotp(std::shared_ptr<engine::EngineClient> client, QString code)
{
    co_await client->postJson(QStringLiteral("/sync/account/totp/enable"), codeBody(code));
}

QCoro::Task<> disableTotp(std::shared_ptr<engine::EngineClient> client, QString code)
{
    co_await client->postJson(QStringLiteral("/sync/account/totp/disable"), codeBody(code));
}

// Only the password is sent; no server or e-mail names the account, unlike in the calls made
// before linking.
QCoro::Task<> deleteOnlineAccount(std::shared_ptr<engine::EngineClient> client, QString password)
{
    json::value body(json::object{{"password", kit::jsonString(password)}});
    co_await client->postJson(QStringLiteral("/sync/account/delete"), std::move(body));
}

// ---------------------------------------------------------------------------

const cells::FutureProvider<SyncStatus> syncStatusProvider{
    "syncStatus", [](cells::Ref ref) { return fetchSyncStatus(engine::requireEngineClient(ref)); }, cells::AutoDispose};

// The providers are identified by address in refreshSyncState, so each needs this single
// definition. The extern declarations in the header give these const objects external linkage.
const cells::FutureProvider<kit::ItemReads<SyncDevice>> syncDevicesProvider{
    "syncDevices", [](cells::Ref ref) { return fetchSyncDevices(engine::requireEngineClient(ref)); }, cells::AutoDispose};

// The cell holds a result per item, so it can carry data while some of its conflicts are failures.
const cells::FutureProvider<kit::ItemReads<SyncConflict>> syncConflictsProvider{
    "syncConflicts", [](cells::Ref ref) { return fetchSyncConflicts(engine::requireEngineClient(ref)); }, cells::AutoDispose};

// Not among syncActionRefreshes, so a sync action such as enableTotp does not by itself renew
// totpEnabled. Code that needs the new value while this cell is watched has to invalidate it.
const cells::FutureProvider<OnlineAccount> onlineAccountProvider{
    "onlineAccount", [](cells::Ref ref) { return fetchOnlineAccount(engine::requireEngineClient(ref)); }, cells::AutoDispose};

} // namespace tsy::sync
