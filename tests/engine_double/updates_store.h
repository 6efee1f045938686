// The update paths of the double (/updates/*) and the engine's versions (/version).
// A check finds version 2.2.0; a download runs over `downloadDuration` (3 s) and ends
// downloaded (or failed with `downloadFailsWith`); the history records each step.
// Independent of HTTP: a method per path gives the answer.
#pragma once

#include <QString>

#include <boost/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tsy::enginedouble {

class UpdatesDouble {
public:
    using Clock = std::chrono::steady_clock;

    // What the status says; tests set them directly.
    bool updateAvailable = false;
    QString currentVersion = QStringLiteral("2.1.0");
    std::optional<QString> latestVersion;
    double lastCheckedAt = 0;
    std::optional<QString> assetName;
    QString releaseNotes;
    QString downloadState = QStringLiteral("idle");
    double downloadProgress = 0;
    std::optional<QString> errorCode;
    std::optional<boost::json::object> pendingInstall;
    std::optional<boost::json::object> lastInstall;
    bool autoCheck = true;
    boost::json::array history;

    // A check finds this release (none: it finds nothing new).
    std::optional<QString> releaseFound = QStringLiteral("2.2.0");
    // How long a download takes; 0 keeps the progress where a test put it.
    std::chrono::milliseconds downloadDuration{3000};
    // A download that reaches its end fails with this code instead of finishing.
    std::optional<QString> downloadFailsWith;
    // Until released, progress answers wait (held in order): a test answers them late.
    bool holdProgressAnswers = false;
    std::vector<std::function<void()>> heldProgress;

    // GET /version.
    boost::json::value engineVersion = boost::json::string("2.1.0");
    boost::json::value schemaRevision = 14;

    // What was asked, for tests.
    std::vector<Clock::time_point> progressRequests;
    int applies = 0;
    int downloads = 0;
    int checks = 0;
    int cancels = 0;

    boost::json::object status();
    boost::json::object progress();
    // The refusal of an action the download state does not allow (409 with its code), as the
    // engine gives it: a check while a download runs, a download without a release to fetch or
    // while one runs or waits to be installed, a cancel with no download running, an install of
    // nothing downloaded. None when the action may run.
    struct Refusal {
        const char *code;
        const char *detail;
    };
    std::optional<Refusal> refusalOfCheck();
    std::optional<Refusal> refusalOfDownload();
    std::optional<Refusal> refusalOfCancel();
    std::optional<Refusal> refusalOfApply();
    void check();
    void download();
    void cancel();
    void apply();
    boost::json::object settings() const;
    // PUT /updates/settings {"auto_check": bool}; false when the body is not that.
    bool setSettings(const boost::json::value &body);
    boost::json::object historyAnswer() const;
    boost::json::object version() const;

private:
    void advance();
    void record(const char *event, const QString &version, std::optional<QString> code = std::nullopt);
    std::optional<Clock::time_point> downloadStarted_;
};

} // namespace tsy::enginedouble
