/*
 * Reads the engine's JSON answers about updates and versions into plain records, and words error
 * codes, history events and versions in French or English. Each fetch coroutine awaits one GET and
 * passes the object to its reader, so the readers need no client and can be run on a JSON object
 * alone. The commands (check, download, cancel, apply) post and drop the answer, so their effect
 * shows only once status, progress or history is read again. The providers at the end tie the
 * fetches to the current engine client.
 */
#include "settings/about_api.h"

#include "engine_connection/engine_client.h"
#include "kit/format/labelled.h"
#include "kit/format/json_readers.h"

#include <boost/json.hpp>

namespace tsy::settings {

namespace json = boost::json;

namespace {

// None when readMap finds no object under the key. Once the object is there an install is returned
// even if its fields are missing, so a caller must not take its presence as proof of a version or
// of verification.
std::optional<UpdateInstall> readInstall(const json::object &object, std::string_view key)
{
    const auto install = kit::readMap(object, key);
    if (!install)
        return std::nullopt;
    return UpdateInstall{kit::readStringOr(*install, "version"), kit::readBool(*install, "verified")};
}

// `absentState` is what separates the two callers: the status passes "idle", the progress answer
// passes an empty string, so a progress answer without a state is not mistaken for an idle one. A
// missing progress number becomes 0.
UpdateProgress readProgress(const json::object &object, const QString &absentState)
{
    return {kit::readStringOr(object, "download_state", absentState), kit::readDouble(object, "download_progress").value_or(0),
            kit::readString(object, "error_code")};
}

// A missing key and an explicit JSON null both give none. Any other value goes on to jsonTextForm
// whatever its JSON kind, so a revision sent as a number is not refused here for not being a
// string.
std::optional<QString> textForm(const json::object &object, std::string_view key)
{
    const auto *value = object.if_contains(key);
    if (!value || value->is_null())
        return std::nullopt;
    return kit::jsonTextForm(*value);
}

// Uses the same key that readAutoCheck reads: true gives {"auto_check":true}. Change the two
// together.
json::value autoCheckBody(bool enabled) { return json::object{{"auto_check", enabled}}; }

} // namespace

// Fields read with readString or readDouble stay optional, so "not told" remains distinct from a
// value; those read with readStringOr do not keep that difference.
UpdateStatus readUpdateStatus(const json::object &object)
{
    UpdateStatus status;
    status.updateAvailable = kit::readBool(object, "update_available");
    status.currentVersion = kit::readStringOr(object, "current_version");
    status.latestVersion = kit::readString(object, "latest_version");
    status.lastCheckedAt = kit::readDouble(object, "last_checked_at");
    status.assetName = kit::readString(object, "asset_name");
    status.releaseNotes = kit::readStringOr(object, "release_notes");
    // The download fields lie flat in the same object as the rest of the status, so the whole
    // object is passed on; the two installs below are nested objects under their own keys.
    status.download = readProgress(object, QStringLiteral("idle"));
    status.pendingInstall = readInstall(object, "pending_install");
    status.lastInstall = readInstall(object, "last_install");
    return status;
}

UpdateProgress readUpdateProgress(const json::object &object) { return readProgress(object, QString()); }

bool readAutoCheck(const json::object &object) { return kit::readBool(object, "auto_check"); }

// readItems finds the entries and readEach runs the lambda on them one at a time. Only `at` and
// `code` stay optional; updateEventText relies on `event` and `version` being plain strings.
kit::ItemReads<UpdateHistoryEntry> readUpdateHistory(const json::object &object)
{
    return kit::readEach<UpdateHistoryEntry>(kit::readItems(object), [](const json::object &item) {
        return UpdateHistoryEntry{kit::readStringOr(item, "event"), kit::readString(item, "at"), kit::readStringOr(item, "version"),
                                  kit::readString(item, "code")};
    });
}

EngineVersionInfo readEngineVersion(const json::object &object)
{
    return {textForm(object, "engine_version"), textForm(object, "schema_revision")};
}

// Compares the code exactly, case included, and returns at the first match. An absent code becomes
// an empty string, matches no branch and reaches the last line, as does a code not listed here. A
// new engine code therefore needs its own branch, or it reads as a failed download even when no
// download was involved.
QString updateErrorText(const text::AppLocalizations &l, const std::optional<QString> &code)
{
    const QString c = code.value_or(QString());
    if (c == QLatin1String("update_check_failed"))
        return l.pick("Impossible de vérifier les mises à jour. Vérifiez votre connexion.",
                      "Could not check for updates. Check your connection.");
    if (c == QLatin1String("update_signature_invalid"))
        return l.pick("Signature invalide : le fichier est refusé, rien n'a été installé.",
                      "Invalid signature: the file was rejected and nothing was installed.");
    if (c == QLatin1String("update_checksum_mismatch"))
        return l.pick("L'empreinte du fichier ne correspond pas : le fichier est refusé, rien n'a été installé.",
                      "The file checksum does not match: the file was rejected and nothing was installed.");
    if (c == QLatin1String("update_network"))
        return l.pick("Le téléchargement a échoué (réseau). Réessayez.", "The download failed (network). Try again.");
    if (c == QLatin1String("update_host_untrusted"))
        return l.pick("La mise à jour a été refusée : son adresse de téléchargement n’est pas un hôte approuvé de Brenlow Labs.",
                      "The update was refused: its download address is not an approved Brenlow Labs host.");
    if (c == QLatin1String("update_authenticode_invalid"))
        return l.pick("L’installateur a été refusé : sa signature d’éditeur est absente ou ne correspond pas à Brenlow Labs.",
                      "The installer was refused: its publisher signature is missing or does not match Brenlow Labs.");
    if (c == QLatin1String("update_downgrade_refused"))
        return l.pick("La mise à jour a été refusée : elle installerait une version plus ancienne.",
                      "The update was refused: it would install an older version.");
    // Three codes share one text because the way out is the same for the user: install the
    // intermediate version first.
    if (c == QLatin1String("update_requires_intermediate") || c == QLatin1String("update_engine_incompatible")
        || c == QLatin1String("update_schema_incompatible"))
        return l.pick("Cette version ne peut pas être installée directement sur la vôtre. Installez d’abord la version "
                      "intermédiaire.",
                      "This release cannot be installed directly over your version. Update to the intermediate version "
                      "first.");
    if (c == QLatin1String("update_disk_space"))
        return l.pick("Pas assez d’espace disque libre pour télécharger la mise à jour.",
                      "Not enough free disk space to download the update.");
    // Built on the first call that gets this far and kept afterwards. These codes differ for the
    // engine but tell the user the same thing, so one message serves them all.
    static const QStringList untrusted{QStringLiteral("update_manifest_invalid"), QStringLiteral("update_manifest_product"),
                                       QStringLiteral("update_manifest_version"), QStringLiteral("update_manifest_checksum"),
                                       QStringLiteral("update_manifest_size"), QStringLiteral("update_channel_invalid")};
    if (untrusted.contains(c))
        return l.pick("Les informations de mise à jour n’ont pas pu être validées et ont été ignorées.",
                      "The update information could not be trusted and was ignored.");
    return l.pick("Le téléchargement a échoué.", "The download failed.");
}

// Chooses the sentence by event and puts the version in place of %1: "available" with 2.4.0 gives
// "Version 2.4.0 is available". The language is picked before the version is inserted, so both
// templates must contain %1.
QString updateEventText(const text::AppLocalizations &l, const UpdateHistoryEntry &entry)
{
    const QString &v = entry.version;
    const QString &e = entry.event;
    if (e == QLatin1String("available"))
        return l.pick(QStringLiteral("La version %1 est disponible"), QStringLiteral("Version %1 is available")).arg(v);
    if (e == QLatin1String("downloaded"))
        return l.pick(QStringLiteral("Version %1 téléchargée et vérifiée"), QStringLiteral("Version %1 downloaded and verified"))
            .arg(v);
    if (e == QLatin1String("install_started"))
        return l.pick(QStringLiteral("Installation de la version %1 lancée"), QStringLiteral("Installation of %1 started"))
            .arg(v);
    if (e == QLatin1String("installed_verified"))
        return l.pick(QStringLiteral("Version %1 installée et vérifiée"), QStringLiteral("Version %1 installed and verified"))
            .arg(v);
    if (e == QLatin1String("install_not_verified"))
        return l.pick(QStringLiteral("Installation de la version %1 non vérifiée"),
                      QStringLiteral("Installation of %1 could not be verified"))
            .arg(v);
    // The reason comes from the entry's code and the version is left out. An entry without a code
    // ends with the generic "The download failed."
    if (e == QLatin1String("rejected"))
        return kit::labelled(l, {"Mise à jour refusée", "Update refused"}, updateErrorText(l, entry.code));
    // An event unknown here is shown as the engine wrote it, untranslated, so the entry still has
    // a text.
    return e;
}

// With engine version 2.1.0 and no schema revision, the English line ends " · engine 2.1.0 ·
// schema —": once the engine has answered, both parts appear and a dash stands for a missing
// value.
QString versionLine(const text::AppLocalizations &l, const std::optional<EngineVersionInfo> &engine)
{
    // TSY_APP_VERSION must expand to a string literal, since QStringLiteral builds its text at
    // compile time.
    QString line = QStringLiteral("Version ") + QStringLiteral(TSY_APP_VERSION);
    if (!engine)
        return line;
    const QString missing = QStringLiteral("—");
    line += QStringLiteral(" · ") + l.pick("moteur", "engine") + QLatin1Char(' ') + engine->engineVersion.value_or(missing);
    line += QStringLiteral(" · ") + l.pick("schéma", "schema") + QLatin1Char(' ') + engine->schemaRevision.value_or(missing);
    return line;
}

namespace api {

// The client is taken by value, here and in the calls below: the coroutine keeps its own
// shared_ptr, so the client lives until the answer has come even if the caller lets go of its
// copy.
QCoro::Task<UpdateStatus> fetchUpdateStatus(Client client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/updates/status"));
    co_return readUpdateStatus(answer);
}

QCoro::Task<UpdateProgress> fetchUpdateProgress(Client client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/updates/progress"));
    co_return readUpdateProgress(answer);
}

// As in the other three commands, the answer is not looked at; an exception out of postJson
// reaches whoever awaits the task.
QCoro::Task<> checkForUpdates(Client client) { co_await client->postJson(QStringLiteral("/updates/check")); }

QCoro::Task<> downloadUpdate(Client client) { co_await client->postJson(QStringLiteral("/updates/download")); }

QCoro::Task<> cancelUpdateDownload(Client client) { co_await client->postJson(QStringLiteral("/updates/cancel")); }

QCoro::Task<> applyUpdate(Client client) { co_await client->postJson(QStringLiteral("/updates/apply")); }

QCoro::Task<bool> fetchAutoUpdateCheck(Client client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/updates/settings"));
    co_return readAutoCheck(answer);
}

// Writes to the path that fetchAutoUpdateCheck reads. It does not touch updateSettingsProvider, so
// a caller that wants that cell to follow must have it read again.
QCoro::Task<> updateAutoUpdateCheck(Client client, bool enabled)
{
    co_await client->putJson(QStringLiteral("/updates/settings"), autoCheckBody(enabled));
}

QCoro::Task<kit::ItemReads<UpdateHistoryEntry>> fetchUpdateHistory(Client client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/updates/history"));
    co_return readUpdateHistory(answer);
}

QCoro::Task<EngineVersionInfo> fetchEngineVersion(Client client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/version"));
    co_return readEngineVersion(answer);
}

} // namespace api

// The client is asked for through `ref` when the cell is computed, not captured once, so these
// constants can be built at program start, before there is an engine.
const cells::FutureProvider<UpdateStatus> updateStatusProvider{
    "updateStatus", [](cells::Ref ref) { return api::fetchUpdateStatus(engine::requireEngineClient(ref)); },
    cells::AutoDispose};
const cells::FutureProvider<bool> updateSettingsProvider{
    "updateSettings", [](cells::Ref ref) { return api::fetchAutoUpdateCheck(engine::requireEngineClient(ref)); },
    cells::AutoDispose};
const cells::FutureProvider<kit::ItemReads<UpdateHistoryEntry>> updateHistoryProvider{
    "updateHistory", [](cells::Ref ref) { return api::fetchUpdateHistory(engine::requireEngineClient(ref)); },
    cells::AutoDispose};
const cells::FutureProvider<EngineVersionInfo> engineVersionProvider{
    "engineVersion", [](cells::Ref ref) { return api::fetchEngineVersion(engine::requireEngineClient(ref)); }};
const cells::Provider<std::chrono::milliseconds> updateProgressIntervalProvider{
    "updateProgressInterval", [](cells::Ref) { return std::chrono::milliseconds(800); }};

} // namespace tsy::settings
