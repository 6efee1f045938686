// The search family of the engine API: the readers of the records of search_records.h and
// the calls that bring them. The search's widgets include search_records.h; only the history
// tab includes this header, for its entries' checked dates and item-by-item reads.
#pragma once

#include "engine_connection/engine_client.h"
#include "engine_connection/queued_operation.h"
#include "kit/format/item_read.h"
#include "platform/cells/cells.h"
#include "search/search_criteria.h"
#include "search/search_records.h"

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

// One result of GET /search/runs/<id>/results and GET /search/local; never throws.
SearchResult readSearchResult(const boost::json::object &item);
SearchResultsPage readSearchResultsPage(const boost::json::object &answer);

// POST /search/interpret.
struct Interpretation {
    SearchFilters filters;
    bool byAi = false;
    // The whole answer in the engine's key order: a monitor keeps it as its filters.
    boost::json::object whole;
};
Interpretation readInterpretation(const boost::json::object &answer);

// "run_id" of POST /search/runs and of a rerun; "" when missing.
QString readRunId(const boost::json::object &answer);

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

// GET /search/runs/compare.
RunComparison readRunComparison(const boost::json::object &answer);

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


// The top-level categories of GET /ref/categories ("items"), each {"code", "name_en",
// "name_fr", "children"}. Read by the criteria panel and the source settings.
extern const cells::FutureProvider<kit::MapList> categoriesReferenceProvider;
// Each top-level category followed by its direct children, in the order received; an
// entry that is not an object, or a name that is not a text, reads as empty.
std::vector<CategoryEntry> flattenCategories(const kit::MapList &topLevel);

// The history list, fetched anew each time something watches it again.
extern const cells::FutureProvider<SearchHistory> searchHistoryProvider;
// Sentences to start from, shown before any search.
extern const cells::FutureProvider<QStringList> searchSuggestionsProvider;

} // namespace tsy::search
