/*
 * Translates between the engine's JSON interface for backups and maintenance and the types the
 * settings show. The request functions at the end build a path and body, wait for the client and
 * pass the answer to a reader. The backups and storage readers are strict and throw JsonTypeError
 * on a missing or mistyped field, while the outcome of a check is read leniently. The two
 * providers wrap the fetches as cells, and the label functions turn the engine's codes into words
 * of the current language.
 */
#include "settings/maintenance_api.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/labelled.h"
#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"
#include "platform/text/text.h"

#include <boost/json.hpp>

#include <cmath>

namespace tsy::settings {

namespace json = boost::json;

namespace {

using kit::JsonTypeError;

// Only a missing key fails here. A JSON null counts as present and is returned, so the caller's
// own test of the type has to refuse it.
const json::value &required(const json::object &o, std::string_view key, const char *expected)
{
    const json::value *v = o.if_contains(key);
    if (!v)
        throw JsonTypeError(key, expected);
    return *v;
}

QString requiredString(const json::object &o, std::string_view key)
{
    const json::value &v = required(o, key, "a text");
    if (!v.is_string())
        throw JsonTypeError(key, "a text");
    return text::fromUtf8Text(v.get_string());
}

const json::object &requiredObject(const json::object &o, std::string_view key)
{
    const json::value &v = required(o, key, "an object");
    if (!v.is_object())
        throw JsonTypeError(key, "an object");
    return v.get_object();
}

// A number cut toward zero.
std::int64_t requiredWhole(const json::object &o, std::string_view key)
{
    // 12.9 gives 12 and -12.9 gives -12. An unsigned value above INT64_MAX is refused instead of
    // wrapping to a negative one, and the bound of 9.2e18, just under INT64_MAX, keeps the cast of
    // a double within range; infinities and NaN fail too.
    const json::value &v = required(o, key, "a number");
    if (v.is_int64())
        return v.get_int64();
    if (v.is_uint64() && v.get_uint64() <= std::uint64_t(INT64_MAX))
        return std::int64_t(v.get_uint64());
    if (v.is_double() && std::isfinite(v.get_double()) && std::fabs(v.get_double()) < 9.2e18)
        return std::int64_t(std::trunc(v.get_double()));
    throw JsonTypeError(key, "a number");
}

// A text or null; anything else fails.
void textOrNull(const json::object &o, std::string_view key)
{
    // A missing key passes as well, since if_contains then returns null.
    if (const json::value *v = o.if_contains(key); v && !v->is_string() && !v->is_null())
        throw JsonTypeError(key, "a text or null");
}

// An ISO-8601 date and time; a time in UTC or with an offset is turned into local time.
QDateTime requiredDateTime(const json::object &o, std::string_view key)
{
    const QString textForm = requiredString(o, key);
    QDateTime value = QDateTime::fromString(textForm.trimmed(), Qt::ISODateWithMs);
    if (!value.isValid())
        throw JsonTypeError(key, "a date and time");
    // "2024-03-05T13:07:00Z" becomes 14:07 where local time is one hour ahead of UTC. A text
    // without an offset is already parsed as local time and stays as it is.
    if (value.timeSpec() == Qt::UTC || value.timeSpec() == Qt::OffsetFromUTC)
        value = value.toLocalTime();
    return value;
}

BackupItem readBackupItem(const json::object &o)
{
    BackupItem item;
    item.id = requiredString(o, "id");
    item.kind = requiredString(o, "kind");
    item.createdAt = requiredDateTime(o, "created_at");
    item.sizeBytes = requiredWhole(o, "size_bytes");
    item.status = requiredString(o, "status");
    // The one optional field: missing or null leaves the default of BackupItem, but any other type
    // than a boolean still fails.
    if (const json::value *v = o.if_contains("available"); v && !v->is_null()) {
        if (!v->is_bool())
            throw JsonTypeError("available", "true or false");
        item.available = v->get_bool();
    }
    return item;
}

json::value autoBody(bool enabled) { return json::object{{"auto_enabled", enabled}}; }

// The confirmation word is always put in, whatever the user did, so a caller must have asked for
// it first, as confirmRestoreBackup does. The bytes in `utf8` must live until json::string has
// copied them.
json::value restoreBody(const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    return json::object{{"password", json::string(std::string_view(utf8.constData(), std::size_t(utf8.size())))},
                        {"confirmation", "RESTORE"}};
}

// Id "42" with the action "verify" gives "/backups/42/verify"; without an action the path names
// the backup itself, as the deletion needs.
QString backupPath(const QString &id, const char *action = nullptr)
{
    QString path = QStringLiteral("/backups/") + engine::encodePathSegment(id);
    if (action)
        path += QLatin1Char('/') + QLatin1String(action);
    return path;
}

} // namespace

BackupsPage readBackupsPage(const json::object &object)
{
    BackupsPage page;
    const json::value &items = required(object, "items", "a list");
    if (!items.is_array())
        throw JsonTypeError("items", "a list");
    page.items = kit::readEach<BackupItem>(kit::MapList(items.get_array()), readBackupItem);
    const json::object &settings = requiredObject(object, "settings");
    const json::value &autoEnabled = required(settings, "auto_enabled", "true or false");
    if (!autoEnabled.is_bool())
        throw JsonTypeError("auto_enabled", "true or false");
    page.autoEnabled = autoEnabled.get_bool();
    page.directory = requiredString(settings, "directory");
    // These two fields are checked for their type but not kept; a wrong type fails the whole page.
    textOrNull(settings, "last_scheduled_at");
    textOrNull(object, "schema_version");
    return page;
}

StorageUsage readStorageUsage(const json::object &object)
{
    return {requiredWhole(object, "database_bytes"), requiredWhole(object, "vault_bytes"),
            requiredWhole(object, "backups_bytes"), requiredString(object, "data_dir")};
}

// Missing fields get the readers' fallback instead of failing, so a check that answers with little
// detail still yields an outcome. checkProblemLines copes with the empty texts this can leave.
CheckOutcome readCheckOutcome(const json::object &object)
{
    CheckOutcome outcome;
    outcome.status = kit::readStringOr(object, "status");
    for (const json::object &problem : kit::readMapList(object, "problems"))
        outcome.problems.push_back({kit::readStringOr(problem, "check"), kit::readStringOr(problem, "detail")});
    return outcome;
}

// Always returns at least one line, so a message built from it is not left blank. A problem
// without a check name shows its detail alone; with no problems the status stands in, and a dash
// if that is empty too.
QStringList checkProblemLines(const CheckOutcome &outcome)
{
    QStringList lines;
    for (const auto &problem : outcome.problems)
        lines << (problem.check.isEmpty() ? problem.detail : kit::labelled(text::current(), problem.check, problem.detail));
    if (lines.isEmpty())
        lines << (outcome.status.isEmpty() ? QStringLiteral("—") : outcome.status);
    return lines;
}

// A kind not listed here is shown as the engine sent it.
QString backupKindLabel(const QString &kind)
{
    if (kind == QLatin1String("manual"))
        return text::tx("manuelle", "manual");
    if (kind == QLatin1String("scheduled"))
        return text::tx("automatique", "automatic");
    if (kind == QLatin1String("pre_migration"))
        return text::tx("avant mise à jour", "before update");
    if (kind == QLatin1String("pre_restore"))
        return text::tx("avant restauration", "before restore");
    return kind;
}

// Every status other than the two known ones counts as not verified and is shown in brackets:
// "pending" gives "not verified (pending)".
QString backupStatusLabel(const QString &status)
{
    if (status == QLatin1String("restored"))
        return text::tx("restaurée", "restored");
    if (status == QLatin1String("ok"))
        return text::tx("intègre", "intact");
    return text::tx("non vérifiée (%1)", "not verified (%1)").arg(status);
}

using Client = std::shared_ptr<engine::EngineClient>;

QCoro::Task<BackupsPage> fetchBackups(Client client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/backups"));
    co_return readBackupsPage(answer);
}

QCoro::Task<> createBackup(Client client) { co_await client->postJson(QStringLiteral("/backups")); }

QCoro::Task<> deleteBackup(Client client, QString id) { co_await client->deleteRequest(backupPath(id)); }

QCoro::Task<> restoreBackup(Client client, QString id, QString password)
{
    co_await client->postJson(backupPath(id, "restore"), restoreBody(password));
}

// A check that finds problems is still a normal answer here, not an exception; the caller has to
// look at the outcome.
QCoro::Task<CheckOutcome> verifyBackup(Client client, QString id)
{
    const json::object answer = co_await client->postJson(backupPath(id, "verify"));
    co_return readCheckOutcome(answer);
}

QCoro::Task<> updateAutoBackup(Client client, bool enabled)
{
    co_await client->putJson(QStringLiteral("/backups/settings"), autoBody(enabled));
}

QCoro::Task<StorageUsage> fetchStorageUsage(Client client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/maintenance/storage"));
    co_return readStorageUsage(answer);
}

QCoro::Task<CheckOutcome> checkIntegrity(Client client)
{
    // A check of the whole database may rightly take long.
    const json::object answer = co_await client->getJson(QStringLiteral("/maintenance/integrity"), {},
                                                         engine::EngineClient::Wait::lengthy);
    co_return readCheckOutcome(answer);
}

QCoro::Task<> optimizeDatabase(Client client) { co_await client->postJson(QStringLiteral("/maintenance/optimize")); }

QCoro::Task<QByteArray> fetchLogs(Client client)
{
    const QByteArray archive = co_await client->getBytes(QStringLiteral("/maintenance/logs"));
    co_return archive;
}

// The cell behind the Backups tab. Invalidating it, as runBackupAction does after a success, makes
// fetchBackups run again with the engine client found at that time.
const cells::FutureProvider<BackupsPage> backupsProvider{
    "backups", [](cells::Ref ref) { return fetchBackups(engine::requireEngineClient(ref)); }, cells::AutoDispose};

const cells::FutureProvider<StorageUsage> storageUsageProvider{
    "storageUsage", [](cells::Ref ref) { return fetchStorageUsage(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

} // namespace tsy::settings
