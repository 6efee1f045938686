// The search family of the engine API: the records the search screens read and
// SearchRepository, through which every search call goes. Widgets never see JSON
// beyond the opaque maps of criteria and opportunities they hand back and forth.
#pragma once

#include "engine_connection/engine_client.h"
#include "platform/cells/cells.h"

#include <QByteArray>
#include <QString>

#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace tsy::search {

// The criteria of a search, in the engine's key order; keys the screens do not edit
// go back to the engine unchanged.
using SearchFilters = boost::json::object;
// One opportunity of a result list, as the engine sent it.
using OpportunitySummary = boost::json::object;

// GET /search/runs/<id>/results and GET /search/local.
struct SearchResultsPage {
    std::vector<OpportunitySummary> items;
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

private:
    std::shared_ptr<engine::EngineClient> client_;
};

// The repository over the usable engine's client; reading it while the engine is not
// ready fails with ApiException "engine_unreachable".
extern const cells::Provider<std::shared_ptr<SearchRepository>> searchRepositoryProvider;

} // namespace tsy::search
