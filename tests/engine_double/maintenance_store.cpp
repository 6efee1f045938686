/*
 * Plays the backups on one JSON list in memory; no backup file is read or written. The constructor
 * fills the list with samples, making or restoring a backup puts a new entry at the front, and
 * checking or restoring one rewrites its "status" in place. Nothing sorts the list, so its order,
 * newest first, rests on those insertions. Calls that can be refused test their input before they
 * change anything, so a refusal leaves the state as it was.
 */
#include "maintenance_store.h"

#include "zip_archive.h"

#include <QDateTime>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {

// UTC in ISO form ends in "Z", like the dates of the samples, so new and sample entries can be
// compared as texts.
std::string nowIso() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString(); }

json::object backup(const std::string &id, const char *kind, const char *createdAt, std::int64_t size,
                    const char *status, bool available)
{
    return {{"id", id},         {"kind", kind},     {"created_at", createdAt},
            {"size_bytes", size}, {"status", status}, {"available", available}};
}

} // namespace

// The samples cover different cases: bk-1 is the one that is not available, so verifying it gives
// 409.
MaintenanceDouble::MaintenanceDouble()
{
    backups = {backup("bk-3", "manual", "2026-12-15T16:40:00Z", 5452595, "ok", true),
               backup("bk-2", "scheduled", "2026-12-14T08:00:00Z", 5347737, "ok", true),
               backup("bk-1", "pre_migration", "2026-11-30T19:05:00Z", 4823449, "unverified", false)};
    settings = {{"auto_enabled", true},
                {"directory", "/home/ada/.local/share/Tessaryn/backups"},
                {"last_scheduled_at", "2026-12-14T08:00:00Z"}};
    storage = {{"database_bytes", 18874368}, {"vault_bytes", 3355443}, {"data_dir", "/home/ada/.local/share/Tessaryn"}};
}

// Skips entries that are not objects or have no text as "id", since tests may put anything in the
// public list. The pointer goes into `backups` and is good only until an entry is inserted or
// erased.
json::object *MaintenanceDouble::find(const QString &id)
{
    for (auto &item : backups)
        if (auto *o = item.if_object())
            if (const auto *v = o->if_contains("id"); v && v->is_string() && v->get_string() == id.toStdString())
                return o;
    return nullptr;
}

AuthAnswer MaintenanceDouble::listBackups() const
{
    return {200, json::object{{"items", backups}, {"settings", settings}, {"schema_version", "1"}}, {}, 0};
}

AuthAnswer MaintenanceDouble::createBackup()
{
    // restoreBackup draws on the same counter, so a restore after bk-new-1 makes bk-pre-2. A
    // number is not used again after a deletion.
    const std::string id = "bk-new-" + std::to_string(nextId_++);
    backups.insert(backups.begin(), backup(id, "manual", nowIso().c_str(), 5500000, "ok", true));
    return {201, backups.front(), {}, 0};
}

AuthAnswer MaintenanceDouble::deleteBackup(const QString &id)
{
    // Walks the list itself because erase() needs an iterator, which find() does not give. It
    // returns straight after the erase, which makes `it` invalid.
    for (auto it = backups.begin(); it != backups.end(); ++it)
        if (const auto *o = it->if_object())
            if (const auto *v = o->if_contains("id"); v && v->is_string() && v->get_string() == id.toStdString()) {
                backups.erase(it);
                return {204, nullptr, QByteArray(), 0};
            }
    return authError(404, "not_found", QStringLiteral("no such backup"));
}

// The order of the checks decides the error: a wrong password for an unknown backup gives 401, not
// 404.
AuthAnswer MaintenanceDouble::restoreBackup(const QString &id, const json::value &body,
                                            const std::function<bool(const QString &)> &profilePassword)
{
    const auto *o = body.if_object();
    const auto *password = o ? o->if_contains("password") : nullptr;
    const auto *confirmation = o ? o->if_contains("confirmation") : nullptr;
    if (!confirmation || !confirmation->is_string() || confirmation->get_string() != "RESTORE")
        return authError(422, "validation_failed", QStringLiteral("the confirmation must be RESTORE"));
    if (!password || !password->is_string())
        return authError(422, "validation_failed", QStringLiteral("\"password\" must be a text"));
    const QString typed = QString::fromUtf8(password->get_string().data(), qsizetype(password->get_string().size()));
    // A set restorePassword wins, and the profile's password is then refused unless it is the same
    // text.
    const bool right = restorePassword ? typed == *restorePassword : !profilePassword || profilePassword(typed);
    if (!right)
        return authError(401, "invalid_password", QStringLiteral("wrong password"));
    auto *item = find(id);
    if (!item)
        return authError(404, "not_found", QStringLiteral("no such backup"));
    (*item)["status"] = "restored";
    ++restores;
    // Has to come after the status change above: the insertion moves the entries, and `item` no
    // longer points to the right one afterwards.
    backups.insert(backups.begin(), backup("bk-pre-" + std::to_string(nextId_++), "pre_restore", nowIso().c_str(),
                                           5600000, "ok", true));
    return {200, json::object{{"restored", true}}, {}, 0};
}

AuthAnswer MaintenanceDouble::verifyBackup(const QString &id)
{
    auto *item = find(id);
    if (!item)
        return authError(404, "not_found", QStringLiteral("no such backup"));
    // A missing or non-boolean "available" counts as not available. This comes before the damage
    // check, so a damaged backup without its file gives 409 and keeps its status.
    if (const auto *available = item->if_contains("available"); !available || !available->is_bool() || !available->get_bool())
        return authError(409, "backup_unavailable", QStringLiteral("the backup file is missing"));
    if (corruptedBackups.contains(id)) {
        (*item)["status"] = "corrupted";
        return {200,
                json::object{{"status", "corrupted"},
                             {"problems", json::array{json::object{{"check", "archive"}, {"detail", "checksum mismatch"}}}}},
                {}, 0};
    }
    (*item)["status"] = "ok";
    return {200, json::object{{"status", "ok"}, {"problems", json::array{}}}, {}, 0};
}

AuthAnswer MaintenanceDouble::setAutoBackup(const json::value &body)
{
    const auto *o = body.if_object();
    const auto *enabled = o ? o->if_contains("auto_enabled") : nullptr;
    if (!enabled || !enabled->is_bool())
        return authError(422, "validation_failed", QStringLiteral("\"auto_enabled\" must be true or false"));
    // Other keys of the body are ignored, so the folder cannot be changed this way.
    settings["auto_enabled"] = enabled->get_bool();
    return {200, settings, {}, 0};
}

AuthAnswer MaintenanceDouble::storageUsage() const
{
    // The sum goes into a copy. Stored in `storage`, it would count as set by a test and stop
    // following the list. The three samples give 5452595 + 5347737 + 4823449 = 15623781;
    // unavailable backups count too.
    json::object answer = storage;
    if (!answer.contains("backups_bytes")) {
        std::int64_t sum = 0;
        for (const auto &item : backups)
            if (const auto *o = item.if_object())
                if (const auto *size = o->if_contains("size_bytes"); size && size->is_int64())
                    sum += size->get_int64();
        answer["backups_bytes"] = sum;
    }
    return {200, answer, {}, 0};
}

AuthAnswer MaintenanceDouble::integrity() const
{
    return {200, json::object{{"status", integrityProblems.empty() ? "ok" : "problems"}, {"problems", integrityProblems}},
            {}, 0};
}

AuthAnswer MaintenanceDouble::optimize()
{
    ++optimisations;
    return {200, json::object{{"status", "ok"}}, {}, 0};
}

AuthAnswer MaintenanceDouble::logs()
{
    // Both logs in the archive carry this one time, taken anew for each export.
    const QByteArray stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8();
    lastLogs = makeZip({{QStringLiteral("engine.log"), stamp + " INFO engine: started (e-mails, tokens and keys redacted)\n"},
                        {QStringLiteral("ui.log"), stamp + " INFO ui: settings opened\n"}});
    return {200, {}, lastLogs, 0};
}

} // namespace tsy::enginedouble
