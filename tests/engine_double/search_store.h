// The search family of the double: a seeded catalogue of opportunities, the reading of a
// sentence into criteria, search runs whose sources end one by one, results sorted,
// filtered and paged, the stored-results search, which opportunities are saved, and result exports.
//
// The logic is independent of the HTTP server and of timers: search_routes.cpp serves it
// and pushes the events that a step returns; in-process tests drive it directly.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <boost/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tsy::enginedouble {

// An answer of the search store: a JSON body with its status, or raw bytes.
struct SearchAnswer {
    int status = 200;
    boost::json::value json = boost::json::object{};
    std::optional<QByteArray> bytes;
    QByteArray contentType = "application/octet-stream";
};

// An event the routes push on the event socket.
struct SearchEvent {
    QString type;
    boost::json::object data;
};

class SearchDouble {
public:
    struct Source {
        QString name;
        QString finalStatus; // what the source ends with: "ok", "partial", "failed", "blocked"
        QString officialUrl; // empty: none
        QString status = QStringLiteral("queued");
    };
    struct Run {
        QString id;
        QString queryId;
        QString status = QStringLiteral("queued");
        QString text;
        boost::json::object filters;
        std::vector<Source> sources;
        int sourcesDone = 0;
        bool completedSent = false;
        QString createdAt; // ISO date-time, UTC
        QStringList resultIds; // what the run found, for the comparison of runs
    };

    SearchDouble();

    // --- the API (paths below /api/v1)
    // The provider that interprets with AI, and its name in a consent request.
    static constexpr const char *kInterpretingProvider = "cloud";
    static constexpr const char *kInterpretingProviderName = "Nuage IA";
    // `consented`: whether that provider has the consent to interpret queries.
    SearchAnswer interpret(const boost::json::object &body, bool consented);
    SearchAnswer createRun(const boost::json::object &body);
    SearchAnswer run(const QString &id) const;
    SearchAnswer results(const QString &runId, const QUrlQuery &query) const;
    SearchAnswer localResults(const QUrlQuery &query) const;
    SearchAnswer cancel(const QString &runId);
    SearchAnswer resume(const QString &runId);
    SearchAnswer rerun(const QString &queryId);
    SearchAnswer exportResults(const boost::json::object &body);
    // The history: every query with its last two runs, most recently run first; "saved"
    // true keeps only the saved ones. Each run updates its query's entry.
    SearchAnswer history(const QUrlQuery &query) const;
    // {"name": text} saves the query under that name, {"name": null} stops saving it.
    SearchAnswer saveQuery(const QString &queryId, const boost::json::object &body);
    // The unsaved queries go; saved ones and every run stay.
    SearchAnswer clearHistory();
    // What run b found that run a did not ("new"), and the reverse ("disappeared").
    SearchAnswer compareRuns(const QUrlQuery &query) const;
    SearchAnswer suggestions() const;
    static SearchAnswer categories();
    static SearchAnswer countries();

    // --- stepping: one step moves a queued run to running, then ends one source per step;
    // after the last source the run ends ("completed", or "partial" when a source did not
    // end "ok") and "search.completed" follows. Gives the events to push.
    std::vector<SearchEvent> step(const QString &runId);
    // Steps every active run once.
    std::vector<SearchEvent> stepAll();
    bool anyActive() const;
    // Called once when a run ends; the events it gives follow "search.completed".
    using RunEndListener = std::function<std::vector<SearchEvent>(const Run &)>;
    void onRunEnded(RunEndListener listener) { runEndListeners_.push_back(std::move(listener)); }

    // --- control and inspection (tests, and the control paths)
    // How new runs start: "queued" (the default, then stepped), or any status, which they keep.
    void setNewRunStatus(QString status) { newRunStatus_ = std::move(status); }
    // Sets a run's status as it is (an unknown run is ignored); no event is sent.
    void setRunStatus(const QString &runId, const QString &status);
    // The run is forgotten: every path of it answers 404 from now on.
    void forgetRun(const QString &runId) { runs_.erase(runId); }
    // Whether interpreting with AI needs a consent that was not given yet.
    void setAiConsentRequired(bool required) { consentRequired_ = required; }
    bool aiConsentRequired() const { return consentRequired_; }
    // Adds an opportunity as it is, ahead of the seeded ones for equal sort keys.
    void addOpportunity(boost::json::object item);
    // Interval of the automatic steps (0: only the step control moves runs).
    void setAutoStepMs(int ms) { autoStepMs_ = ms; }
    int autoStepMs() const { return autoStepMs_; }

    const Run *findRun(const QString &id) const;
    // Every run, the oldest first.
    std::vector<const Run *> runsInOrder() const;
    // How many catalogue entries a run's criteria select; 0 for an unknown run.
    int resultsCount(const QString &runId) const;
    QString lastRunId() const { return lastRunId_; }
    const std::vector<boost::json::object> &opportunities() const { return items_; }
    const std::set<QString> &savedIds() const { return saved_; }
    // Saving itself is the tracking family's (tracking_store.h); results show it through these.
    void markSaved(const QString &opportunityId) { saved_.insert(opportunityId); }
    void unmarkSaved(const QString &opportunityId) { saved_.erase(opportunityId); }
    void setSuggestions(QStringList suggestions) { suggestions_ = std::move(suggestions); }
    // The comparison answered from now on, as it is (none: computed from the runs).
    void setComparison(std::optional<boost::json::object> answer) { comparison_ = std::move(answer); }
    // Adds a history entry as it is, ahead of the others (for readers of odd entries).
    void addHistoryEntry(boost::json::object entry) { extraHistory_.insert(extraHistory_.begin(), std::move(entry)); }
    // The bytes of the last export answered.
    const QByteArray &lastExport() const { return lastExport_; }
    // An opportunity as every list answers it: "is_saved", and "days_left" as of today with a
    // deadline (the badge "deadline_soon" within a week).
    boost::json::object summaryOf(const boost::json::object &item) const;

private:
    struct Query {
        QString text;
        boost::json::object filters;
        std::optional<QString> savedName = {};
        QString lastRunId = {};
        QString previousRunId = {};
        QString lastRunAt = {};
        int order = 0; // when it last ran, for the history's order
    };
    QString startRun(const QString &queryId);
    // The catalogue entries a run's criteria select, with "is_saved" and "days_left" as of today.
    std::vector<boost::json::object> matching(const boost::json::object &filters) const;
    boost::json::object runJson(const Run &run) const;

    std::vector<boost::json::object> items_;
    std::map<QString, Run> runs_;
    std::map<QString, Query> queries_;
    std::set<QString> saved_;
    int nextRun_ = 1;
    int nextQuery_ = 1;
    QString lastRunId_;
    QString newRunStatus_ = QStringLiteral("queued");
    bool consentRequired_ = false;
    int autoStepMs_ = 0;
    QByteArray lastExport_;
    std::vector<RunEndListener> runEndListeners_;
    QStringList suggestions_ = {QStringLiteral("bourse de master en santé publique pour 2027"),
                                QStringLiteral("stage en informatique à Douala"),
                                QStringLiteral("IT internship in Douala")};
    std::optional<boost::json::object> comparison_;
    std::vector<boost::json::object> extraHistory_;
    int runOrder_ = 0;
};

class EngineDouble;
// Steps one run (or every active run when `runId` is empty) of the double and pushes the
// events on its event socket, as the step control does.
void stepSearchRuns(EngineDouble &d, const QString &runId = {});
// Starts the automatic steps, when they are set, for a run made outside the search routes.
void followSearchRuns(EngineDouble &d);

// An error body in the engine's form: {"code", "detail", ...extra} with its status.
SearchAnswer searchError(int status, const char *code, const QString &detail, boost::json::object extra = {});

} // namespace tsy::enginedouble
