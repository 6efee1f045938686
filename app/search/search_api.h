// The search family of the engine API: the records the search screens read and
// SearchRepository, through which every search call goes. Widgets never see JSON
// beyond the opaque maps of criteria and opportunities they hand back and forth.
#pragma once

#include "engine_connection/engine_client.h"
#include "kit/format/item_read.h"
#include "platform/cells/cells.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tsy::search {

// The criteria of a search, in the engine's key order; keys the screens do not edit
// go back to the engine unchanged.
using SearchFilters = boost::json::object;
// One opportunity of a result list, as the engine sent it (the cards read it into
// opportunities::OpportunitySummary).
using ResultMap = boost::json::object;

// GET /search/runs/<id>/results and GET /search/local.
struct SearchResultsPage {
    std::vector<ResultMap> items;
    int total = 0;
    std::optional<QString> nextCursor;
};
SearchResultsPage readSearchResultsPage(const boost::json::object &answer);

// POST /search/interpret.
struct Interpretation {
    SearchFilters filters;
    bool byAi = false;
};
Interpretation readInterpretation(const boost::json::object &answer);

// "run_id" of POST /search/runs and of a rerun; "" when missing.
QString readRunId(const boost::json::object &answer);

// One entry of GET /search/history: a query the engine keeps, with its last two runs.
struct SearchHistoryEntry {
    QString id;                          // the saved query's id
    std::optional<QString> rawText;
    std::optional<QString> savedName;    // only for saved searches
    bool isSaved = false;                // "is_saved" true or 1
    kit::Checked<QString> lastRunAt;
    bool hasLastRun = false;             // "last_run" is an object
    QString lastRunId;                   // "last_run" → "id", "" when missing
    std::optional<std::int64_t> resultsCount = 0; // "last_run" → "results_count", cut to a whole number; none when negative
    bool hasPreviousRun = false;         // "previous_run" is an object
    QString previousRunId;
};
// Throws kit::JsonTypeError on a value of another type than the one read.
SearchHistoryEntry readSearchHistoryEntry(const boost::json::object &entry);
// The history item by item: an entry that cannot be read is a failure of its own.
using SearchHistory = kit::ItemReads<SearchHistoryEntry>;

// GET /search/runs/compare: what changed from run a to run b.
struct ComparedItem {
    QString id;
    QString title;
};
struct RunComparison {
    std::vector<ComparedItem> added;       // "new"
    std::vector<ComparedItem> modified;
    std::vector<ComparedItem> disappeared;
    bool empty() const { return added.empty() && modified.empty() && disappeared.empty(); }
};
RunComparison readRunComparison(const boost::json::object &answer);

// A results page asks for this many items.
inline constexpr int kResultsPageSize = 30;

class SearchRepository {
public:
    explicit SearchRepository(std::shared_ptr<engine::EngineClient> client) : client_(std::move(client)) {}

    QCoro::Task<boost::json::object> interpretText(QString text, bool useAi = true);
    QCoro::Task<boost::json::object> createRun(QString text, SearchFilters filters,
                                               std::optional<QString> workspaceId = std::nullopt);
    // The SearchRunRecord: {"run", "sources", "official_links", "query"}.
    QCoro::Task<boost::json::object> fetchRun(QString id);
    QCoro::Task<SearchResultsPage> fetchRunResults(QString id, QString sort, std::optional<int> minScore,
                                                   std::optional<QString> badge,
                                                   std::optional<QString> cursor = std::nullopt);
    QCoro::Task<SearchResultsPage> fetchStoredResults(QString q, std::optional<QString> cursor = std::nullopt);
    QCoro::Task<> cancelRun(QString id);
    QCoro::Task<> resumeRun(QString id);
    QCoro::Task<boost::json::object> rerunQuery(QString queryId);
    QCoro::Task<> saveOpportunity(QString opportunityId);
    // POST /operations {"kind": "source_refresh", "search": {"text", "filters"}}.
    QCoro::Task<boost::json::object> queueSourceRefresh(QString text, std::optional<SearchFilters> filters);
    // The file's bytes of POST /exports {"format", "scope": "filtered_results", "run_id"}.
    QCoro::Task<QByteArray> exportResults(QString format, QString runId);

    // GET /search/history?saved=false.
    QCoro::Task<SearchHistory> fetchHistory();
    // PUT /search/queries/<id>/save {"name": name}; none (JSON null) stops saving it.
    QCoro::Task<> saveQuery(QString queryId, std::optional<QString> name);
    // DELETE /search/history: the unsaved searches go.
    QCoro::Task<> clearHistory();
    QCoro::Task<RunComparison> compareRuns(QString a, QString b);
    // GET /search/suggestions: the texts under "items".
    QCoro::Task<QStringList> fetchSuggestions();

private:
    std::shared_ptr<engine::EngineClient> client_;
};

// The repository over the usable engine's client; reading it while the engine is not
// ready fails with ApiException "engine_unreachable".
extern const cells::Provider<std::shared_ptr<SearchRepository>> searchRepositoryProvider;

// The history list, fetched anew each time something watches it again.
extern const cells::FutureProvider<SearchHistory> searchHistoryProvider;
// Sentences to start from, shown before any search.
extern const cells::FutureProvider<QStringList> searchSuggestionsProvider;

} // namespace tsy::search
