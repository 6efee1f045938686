// The search in progress for the whole run of the application: interpretation of a
// sentence into criteria, the run started from them and followed until it ends (a poll
// and the engine's events), its results page by page with a sort and two filters, the
// stored-results search, saving a result, queueing a search and rerunning a saved one.
//
//   auto search = container.notifier(search::searchRunProvider);
//   co_await search->interpretQuery(QStringLiteral("stage en informatique à Douala"));
//   search->setSearchFilters(edited);
//   co_await search->startSearchRun();
//
// Answers that come late never overwrite newer state: each operation that replaces the
// run, the results or the criteria bumps a generation number, and an answer applies only
// when its generation is still current. A run is finished once, so a late refresh or
// event never reads page one again over the pages that "Show more" appended.
#pragma once

#include "search/search_state.h"

#include "engine_connection/queued_operation.h"
#include "platform/cells/cells.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tsy::engine {
class EngineClient;
} // namespace tsy::engine

namespace tsy::search {

// How often an active run is read again (2 s); tests shorten it.
extern const cells::Provider<std::chrono::milliseconds> searchPollIntervalProvider;

class SearchRunController : public cells::Notifier<SearchState>,
                            public std::enable_shared_from_this<SearchRunController> {
public:
    SearchRunController(cells::Ref ref, std::chrono::milliseconds pollInterval);
    ~SearchRunController() override;

    // Listens to the engine's events and to the sign-in state; called once by the cell.
    void start();

    // Operations that store their errors in the state never fail to the caller; the
    // others (cancel, resume, save, queue) let the engine's error through.
    QCoro::Task<> interpretQuery(QString text, bool useAi = true);
    SearchState setSearchFilters(SearchFilters filters);
    QCoro::Task<> startSearchRun(std::optional<QString> workspaceId = std::nullopt);
    QCoro::Task<> openSearchRun(QString runId);
    QCoro::Task<> loadMoreResults();
    QCoro::Task<> setResultSort(QString sort);
    QCoro::Task<> setMinimumRelevance(std::optional<int> minScore);
    QCoro::Task<> setResultFlag(std::optional<QString> badge);
    QCoro::Task<> cancelSearchRun();
    QCoro::Task<> resumeSearchRun();
    QCoro::Task<> saveResultOpportunity(QString opportunityId);
    QCoro::Task<> searchStoredResults();
    QCoro::Task<engine::QueuedOperation> queueSearchRefresh();
    QCoro::Task<> rerunSavedQuery(QString queryId);
    SearchState clearConsentRequest();
    // Repeats the operation whose error the state holds (interpretation, run start,
    // reopening, rerun, a read of the run, a results page, the stored-results search),
    // with the arguments it had. Without an error, over stored results, the search they
    // stand in for is done online again. Otherwise nothing.
    QCoro::Task<> retryFailedOperation();
    // Stops the poll and puts back the initial state; answers still on their way are dropped.
    void resetSearch();
    // The page has told the user that the search was put back.
    void acknowledgeRestored();

    // Whether the poll timer runs.
    bool polling() const;

private:
    // Makes a run (a new one or a rerun) and gives its id, which followNewRun follows; a
    // failure goes back to `onFailure` with the error.
    using MakeRun = std::function<QCoro::Task<QString>(std::shared_ptr<engine::EngineClient>)>;
    // What stored the error of the state, for retryFailedOperation.
    enum class Failed { nothing, interpretation, runStart, reopening, rerun, runRead, firstPage, furtherPage, storedResults };
    struct FailedOperation {
        Failed what = Failed::nothing;
        QString argument = {};            // the sentence, run id or saved query id
        bool useAi = true;
        std::optional<QString> workspaceId = {};
    };
    void setError(std::exception_ptr error, FailedOperation failed, std::optional<SearchStage> stage = std::nullopt);
    QCoro::Task<> followNewRun(std::uint64_t generation, MakeRun make, SearchStage onFailure, FailedOperation failed);
    QCoro::Task<> loadSearchRun(QString runId, std::uint64_t generation);
    QCoro::Task<> refreshSearchRun();
    QCoro::Task<> finishSearchRun();
    QCoro::Task<> loadSearchResults();
    std::shared_ptr<engine::EngineClient> engineClient() const;
    void startPoll();
    void stopPoll();
    // Starts a new run, reopened run or rerun: the poll of the old one stops and every
    // answer still due for it is dropped.
    std::uint64_t beginRun();
    // After a failed read of the run: the poll gives up on errors that do not heal and
    // after three failures in a row.
    void refreshFailed(std::exception_ptr error);

    cells::Ref ref_;
    cells::Container *container_;
    std::chrono::milliseconds pollInterval_;
    std::unique_ptr<QTimer> poll_;
    bool disposed_ = false;
    std::uint64_t runGeneration_ = 0;      // the run (or stored results) shown
    std::uint64_t followedGeneration_ = 0; // the generation whose run record is loaded
    std::uint64_t resultsGeneration_ = 0;  // the first page asked for last
    std::uint64_t interpretGeneration_ = 0;
    std::uint64_t recordRequests_ = 0;     // reads of the run record, numbered as sent
    std::uint64_t appliedRecord_ = 0;      // the newest read applied
    bool finished_ = false;                // the followed run's results were read
    int failedRefreshes_ = 0;
    std::optional<QString> account_;       // whose search this is
    // The sentence and criteria of the search that ended when its account stopped being
    // signed in (a lock, an engine restart, a sign-out): put back when the same account is
    // signed in again, dropped when another one is.
    struct KeptSearch {
        QString account;
        QString queryText;
        std::optional<SearchFilters> filters;
    };
    std::optional<KeptSearch> kept_;
    void keepForLater(const QString &account);
    void restoreKept(const QString &account);
    FailedOperation failed_;
};

// The one search controller, created on first use and kept for the application's life.
extern const cells::NotifierProvider<SearchRunController> searchRunProvider;

// The container's search run.
inline std::shared_ptr<SearchRunController> searchRunOf(cells::Container &container)
{
    return container.notifier(searchRunProvider);
}

} // namespace tsy::search
