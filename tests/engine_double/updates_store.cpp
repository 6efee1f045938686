/*
 * Keeps a download state that moves only when somebody looks: no timer runs, and advance() works
 * out the progress from the steady clock each time status(), progress() or a refusalOf… method is
 * called. The routes ask the refusal first and run the action only when there is none; the actions
 * themselves refuse nothing, so a caller that skips the question can start or apply a download
 * from any state. Actions and finished downloads leave their trace in the history, the counters
 * and the fields that status() reads.
 */
#include "updates_store.h"
#include "answer_json.h"

#include <QDateTime>

#include <algorithm>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {
} // namespace

// Puts the newest entry first. The "code" key is there only when a code is given, as for a
// "rejected" download.
void UpdatesDouble::record(const char *event, const QString &version, std::optional<QString> code)
{
    json::object entry{{"event", event},
                       {"at", jsonText(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))},
                       {"version", jsonText(version)}};
    if (code)
        entry["code"] = jsonText(*code);
    history.insert(history.begin(), std::move(entry));
}

// Brings a running download up to the present: with 3000 ms to run, 1500 ms after the start gives
// 0.5.
void UpdatesDouble::advance()
{
    // A test that writes "downloading" into downloadState itself leaves no start time, so its
    // progress stays as set; a duration of 0 does the same.
    if (downloadState != QLatin1String("downloading") || !downloadStarted_ || downloadDuration.count() <= 0)
        return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *downloadStarted_);
    // A late look is capped: 4500 ms of 3000 gives 1.0, not 1.5.
    downloadProgress = std::min(1.0, double(elapsed.count()) / double(downloadDuration.count()));
    if (downloadProgress < 1.0)
        return;
    // From here the state leaves "downloading", so the end is recorded once however often the
    // status is read. A failed download keeps its progress at 1.0.
    downloadStarted_.reset();
    if (downloadFailsWith) {
        downloadState = QStringLiteral("failed");
        errorCode = downloadFailsWith;
        record("rejected", latestVersion.value_or(QString()), downloadFailsWith);
    } else {
        downloadState = QStringLiteral("downloaded");
        record("downloaded", latestVersion.value_or(QString()));
    }
}

// Values that are not set are left out of the answer rather than sent as null.
json::object UpdatesDouble::status()
{
    advance();
    json::object s{{"update_available", updateAvailable}, {"current_version", jsonText(currentVersion)}};
    if (latestVersion)
        s["latest_version"] = jsonText(*latestVersion);
    if (lastCheckedAt > 0)
        s["last_checked_at"] = lastCheckedAt;
    if (assetName)
        s["asset_name"] = jsonText(*assetName);
    s["release_notes"] = jsonText(releaseNotes);
    s["download_state"] = jsonText(downloadState);
    s["download_progress"] = downloadProgress;
    if (errorCode)
        s["error_code"] = jsonText(*errorCode);
    if (pendingInstall)
        s["pending_install"] = *pendingInstall;
    if (lastInstall)
        s["last_install"] = *lastInstall;
    return s;
}

json::object UpdatesDouble::progress()
{
    // Noted for held answers too, since the route calls this before it holds them.
    progressRequests.push_back(Clock::now());
    advance();
    json::object p{{"download_state", jsonText(downloadState)}, {"download_progress", downloadProgress}};
    if (errorCode)
        p["error_code"] = jsonText(*errorCode);
    return p;
}

std::optional<UpdatesDouble::Refusal> UpdatesDouble::refusalOfCheck()
{
    advance();
    if (downloadState == QLatin1String("downloading"))
        return Refusal{"update_download_in_progress", "A download is running: wait for it or cancel it first."};
    return std::nullopt;
}

// The running and downloaded states are tested before the release, so they give their own codes
// even if a test has cleared latestVersion. After "failed" or "cancelled" a new download may
// start.
std::optional<UpdatesDouble::Refusal> UpdatesDouble::refusalOfDownload()
{
    advance();
    if (downloadState == QLatin1String("downloading"))
        return Refusal{"update_download_in_progress", "The update is already being downloaded."};
    if (downloadState == QLatin1String("downloaded"))
        return Refusal{"update_already_downloaded", "The update is already downloaded: install it."};
    if (!updateAvailable || !latestVersion)
        return Refusal{"update_not_available", "No update is available: check for updates first."};
    if (!assetName)
        return Refusal{"update_no_package", "This release has no package for this system."};
    return std::nullopt;
}

std::optional<UpdatesDouble::Refusal> UpdatesDouble::refusalOfCancel()
{
    advance();
    if (downloadState != QLatin1String("downloading"))
        return Refusal{"update_not_downloading", "No download is running."};
    return std::nullopt;
}

std::optional<UpdatesDouble::Refusal> UpdatesDouble::refusalOfApply()
{
    advance();
    if (downloadState != QLatin1String("downloaded"))
        return Refusal{"update_not_downloaded", "No downloaded update waits to be installed."};
    return std::nullopt;
}

void UpdatesDouble::check()
{
    ++checks;
    lastCheckedAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    // Finding nothing still counts as a check and moves its time, but an update found earlier
    // stays available.
    if (!releaseFound)
        return;
    // Compared before the fields below are overwritten; a second check that finds 2.2.0 again adds
    // no history entry.
    const bool news = !updateAvailable || latestVersion != releaseFound;
    updateAvailable = true;
    latestVersion = releaseFound;
    // The name and the notes are filled in only when empty, so values set by a test survive a
    // check.
    if (!assetName)
        assetName = QStringLiteral("tessaryn-%1-linux-x86_64.tar.gz").arg(*releaseFound);
    if (releaseNotes.isEmpty())
        releaseNotes = QStringLiteral("Faster searches.\nA clearer sources page.\nFixes for the calendar export.");
    if (news)
        record("available", *releaseFound);
}

void UpdatesDouble::download()
{
    ++downloads;
    downloadState = QStringLiteral("downloading");
    downloadProgress = 0;
    // A retry after a failure must not go on showing the old error code.
    errorCode.reset();
    downloadStarted_ = Clock::now();
}

void UpdatesDouble::cancel()
{
    ++cancels;
    if (downloadState == QLatin1String("downloading")) {
        downloadState = QStringLiteral("cancelled");
        downloadProgress = 0;
        downloadStarted_.reset();
    }
}

void UpdatesDouble::apply()
{
    // The download state stays "downloaded"; only the pending install and the history show that
    // the install began.
    ++applies;
    pendingInstall = json::object{{"version", jsonText(latestVersion.value_or(QString()))}};
    record("install_started", latestVersion.value_or(QString()));
}

json::object UpdatesDouble::settings() const { return {{"auto_check", autoCheck}}; }

// A body that is no object, lacks the key or holds something other than a boolean changes nothing.
// Other keys are ignored.
bool UpdatesDouble::setSettings(const json::value &body)
{
    const auto *object = body.if_object();
    const auto *value = object ? object->if_contains("auto_check") : nullptr;
    if (!value || !value->is_bool())
        return false;
    autoCheck = value->get_bool();
    return true;
}

json::object UpdatesDouble::historyAnswer() const { return {{"items", history}}; }

json::object UpdatesDouble::version() const
{
    return {{"engine_version", engineVersion}, {"schema_revision", schemaRevision}};
}

} // namespace tsy::enginedouble
