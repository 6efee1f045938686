// The search family of the engine API: the records the search screens read and the
// calls that bring them. Widgets never see JSON
// beyond the opaque maps of criteria and opportunities they hand back and forth.
#pragma once

#include "engine_connection/engine_client.h"
#include "engine_connection/queued_operation.h"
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
    // The whole answer in the engine's key order: a monitor keeps it as its filters.
    SearchFilters whole;
};
Interpretation readInterpretation(const boost::json::object &answer);

// "run_id" of POST /search/runs and of a rerun; "" when missing.
QString readRunId(const boost::json::object &answer);

// GET /search/runs/<id>: where a run stands ("run", "sources", "official_links") and the
// query it runs ("query").
struct SearchRunRecord {
    struct Source {
        QString name;
        QString status;
        QString url; // "official_search_url", "" when missing
    };
    std::optional<QString> id; // "run" → "id"; none when missing or not a text
    QString queryId;           // "run" → "query_id"
    QString status;            // "run" → "status"
    bool active = false;       // "queued" or "running"
    int done = 0;
    int total = 0; // "sources_total", else the number of listed sources
    std::vector<Source> sources;
    std::vector<Source> manual;        // failed or blocked sources, in order
    std::vector<Source> officialLinks;
    QString rawText;       // "query" → "raw_text"
    SearchFilters filters; // "query" → "filters"
};
// Throws kit::JsonTypeError on a value of another type than the one read (but the run's id).
SearchRunRecord readSearchRunRecord(const boost::json::object &record);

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

// Every search call of the engine; each takes the client by value.
QCoro::Task<Interpretation> interpretText(std::shared_ptr<engine::EngineClient> client, QString text,
                                          bool useAi = true);
// The new run's id.
QCoro::Task<QString> createRun(std::shared_ptr<engine::EngineClient> client, QString text, SearchFilters filters,
                               std::optional<QString> workspaceId = std::nullopt);
QCoro::Task<SearchRunRecord> fetchRun(std::shared_ptr<engine::EngineClient> client, QString id);
QCoro::Task<SearchResultsPage> fetchRunResults(std::shared_ptr<engine::EngineClient> client, QString id, QString sort,
                                               std::optional<int> minScore, std::optional<QString> badge,
                                               std::optional<QString> cursor = std::nullopt);
QCoro::Task<SearchResultsPage> fetchStoredResults(std::shared_ptr<engine::EngineClient> client, QString q,
                                                  std::optional<QString> cursor = std::nullopt);
QCoro::Task<> cancelRun(std::shared_ptr<engine::EngineClient> client, QString id);
QCoro::Task<> resumeRun(std::shared_ptr<engine::EngineClient> client, QString id);
// The new run's id.
QCoro::Task<QString> rerunQuery(std::shared_ptr<engine::EngineClient> client, QString queryId);
QCoro::Task<> createSavedItem(std::shared_ptr<engine::EngineClient> client, QString opportunityId);
// POST /operations {"kind": "source_refresh", "search": {"text", "filters"}}.
QCoro::Task<engine::QueuedOperation> queueSourceRefresh(std::shared_ptr<engine::EngineClient> client, QString text,
                                                        std::optional<SearchFilters> filters);
// The file's bytes of POST /exports {"format", "scope": "filtered_results", "run_id"}.
QCoro::Task<QByteArray> exportResults(std::shared_ptr<engine::EngineClient> client, QString format, QString runId);

// GET /search/history?saved=false.
QCoro::Task<SearchHistory> fetchHistory(std::shared_ptr<engine::EngineClient> client);
// PUT /search/queries/<id>/save {"name": name}; none (JSON null) stops saving it.
QCoro::Task<> updateSavedQuery(std::shared_ptr<engine::EngineClient> client, QString queryId,
                               std::optional<QString> name);
// DELETE /search/history: the unsaved searches go.
QCoro::Task<> deleteHistory(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<RunComparison> fetchRunComparison(std::shared_ptr<engine::EngineClient> client, QString a, QString b);
// GET /search/suggestions: the texts under "items".
QCoro::Task<QStringList> fetchSuggestions(std::shared_ptr<engine::EngineClient> client);


// The history list, fetched anew each time something watches it again.
extern const cells::FutureProvider<SearchHistory> searchHistoryProvider;
// Sentences to start from, shown before any search.
extern const cells::FutureProvider<QStringList> searchSuggestionsProvider;

} // namespace tsy::search
