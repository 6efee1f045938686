#include "search/search_run_controller.h"

#include "accounts/auth_controller.h"
#include "engine_connection/api_exception.h"
#include "engine_connection/engine_client.h"
#include "engine_connection/engine_events.h"
#include "kit/format/json_readers.h"
#include "platform/async/async.h"
#include "platform/logging/logging.h"
#include "search/search_api.h"

#include <QTimer>

#include <utility>

namespace tsy::search {

namespace json = boost::json;
using namespace std::chrono_literals;

namespace {

const log::Logger searchRunLog(QStringLiteral("SearchRunController"));

// Errors after which reading the run again cannot succeed: the run is gone, the session
// ended, or the engine client is closed.
bool endsThePoll(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const engine::ApiException &e) {
        return e.status() == 404 || e.code() == QLatin1String("not_found") || engine::isSessionLost(e)
               || e.code() == QLatin1String("engine_unreachable");
    } catch (...) {
        return false;
    }
}


QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (...) {
        return async::detail::describeCurrentException();
    }
}

constexpr int kFailedRefreshLimit = 3;

// Whether two failures of the engine say the same thing (a poll tick repeating the last one).
bool sameFailure(const std::exception_ptr &a, const std::exception_ptr &b)
{
    auto apiError = [](const std::exception_ptr &error) -> std::optional<engine::ApiException> {
        try {
            std::rethrow_exception(error);
        } catch (const engine::ApiException &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    };
    if (!a || !b)
        return false;
    const auto x = apiError(a), y = apiError(b);
    return x && y && x->code() == y->code() && x->status() == y->status() && x->detail() == y->detail();
}

} // namespace

const cells::Provider<std::chrono::milliseconds> searchPollIntervalProvider{"searchPollInterval",
                                                                            [](cells::Ref) { return 2000ms; }};

SearchRunController::SearchRunController(cells::Ref ref, std::chrono::milliseconds pollInterval)
    : cells::Notifier<SearchState>(SearchState{}), ref_(ref), container_(&ref.container()), pollInterval_(pollInterval)
{
}

SearchRunController::~SearchRunController() = default;

void SearchRunController::start()
{
    std::weak_ptr<SearchRunController> weak = weak_from_this();
    ref_.onDispose([weak] {
        if (auto self = weak.lock()) {
            self->disposed_ = true;
            self->stopPoll();
        }
    });
    engine::listenEngineEvents(ref_, [weak](const engine::EngineEvent &event) {
        auto self = weak.lock();
        if (!self || self->disposed_)
            return;
        if (event.type != QLatin1String("job.progress") && event.type != QLatin1String("search.completed"))
            return;
        const auto runId = searchRunId(self->state());
        if (!runId || !event.data.contains("run_id") || !event.data.at("run_id").is_string()
            || QString::fromStdString(std::string(event.data.at("run_id").get_string())) != *runId)
            return;
        async::spawn(QStringLiteral("search run refresh on an event"), [self]() { return self->refreshSearchRun(); });
    });
    // The search belongs to the account that made it: it goes when the user stops being
    // signed in (sign-out, lock, the engine restarted) or another account signs in. Its
    // sentence and criteria come back when the same account is signed in again. A state
    // not known yet (an engine on its way back, a failed read) decides nothing.
    ref_.listen(
        accounts::authStateProvider,
        [weak](const accounts::AuthState &auth) {
            auto self = weak.lock();
            if (!self || self->disposed_ || accounts::isUnknown(auth))
                return;
            if (const auto *in = accounts::signedIn(auth)) {
                if (self->account_ && *self->account_ != in->account.id)
                    self->resetSearch();
                self->account_ = in->account.id;
                self->restoreKept(in->account.id);
                return;
            }
            if (self->account_)
                self->keepForLater(*self->account_);
            self->account_.reset();
            self->resetSearch();
        },
        true);
}

bool SearchRunController::polling() const { return poll_ && poll_->isActive(); }

std::shared_ptr<engine::EngineClient> SearchRunController::engineClient() const
{
    // Once the container is going, so is every engine it could reach.
    if (disposed_)
        throw engine::ApiException(QStringLiteral("engine_unreachable"));
    return engine::requireEngineClientForScreen(*container_);
}

void SearchRunController::startPoll()
{
    stopPoll();
    poll_ = std::make_unique<QTimer>();
    poll_->setInterval(pollInterval_);
    std::weak_ptr<SearchRunController> weak = weak_from_this();
    QObject::connect(poll_.get(), &QTimer::timeout, [weak] {
        if (auto self = weak.lock())
            async::spawn(QStringLiteral("search run poll"), [self]() { return self->refreshSearchRun(); });
    });
    poll_->start();
}

void SearchRunController::stopPoll()
{
    if (poll_)
        poll_->stop();
    poll_.reset();
    failedRefreshes_ = 0;
}

std::uint64_t SearchRunController::beginRun()
{
    stopPoll();
    ++resultsGeneration_;
    finished_ = false;
    return ++runGeneration_;
}

// --- interpretation and criteria

QCoro::Task<> SearchRunController::interpretQuery(QString text, bool useAi)
{
    auto self = shared_from_this();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return;
    const auto generation = ++interpretGeneration_;
    const auto run = runGeneration_;
    setState(state().copyWith({.stage = SearchStage::interpreting, .queryText = trimmed, .clearError = true,
                               .clearConsentRequest = true, .restored = false}));
    // Only the newest interpretation applies, and none once a run began after it.
    auto stale = [&] { return disposed_ || generation != interpretGeneration_ || run != runGeneration_; };
    try {
        auto client = engineClient();
        Interpretation read = co_await search::interpretText(client, trimmed, useAi);
        if (stale())
            co_return;
        setState(state().copyWith(
            {.stage = SearchStage::editing, .filters = std::move(read.filters), .interpretedByAi = read.byAi}));
    } catch (const engine::ApiException &e) {
        if (stale())
            co_return;
        if (e.code() == QLatin1String("ai_consent_required"))
            setState(state().copyWith({.stage = SearchStage::idle, .consentRequest = e.extra()}));
        else
            setError(std::current_exception(), {.what = Failed::interpretation, .argument = trimmed, .useAi = useAi}, SearchStage::idle);
    } catch (...) {
        if (stale())
            co_return;
        setError(std::current_exception(), {.what = Failed::interpretation, .argument = trimmed, .useAi = useAi}, SearchStage::idle);
    }
}

SearchState SearchRunController::setSearchFilters(SearchFilters filters)
{
    setState(state().copyWith({.filters = std::move(filters)}));
    return state();
}

void SearchRunController::setError(std::exception_ptr error, FailedOperation failed, std::optional<SearchStage> stage)
{
    failed_ = std::move(failed);
    setState(state().copyWith({.stage = stage, .error = std::move(error)}));
}

QCoro::Task<> SearchRunController::retryFailedOperation()
{
    auto self = shared_from_this();
    // An operation that cleared the error since has replaced what failed.
    const FailedOperation failed = state().error ? failed_ : FailedOperation{};
    switch (failed.what) {
    case Failed::nothing:
        // Stored results stand in for a search that could not be done online: that search
        // again, from the criteria when there are some, else from the sentence.
        if (state().localResults) {
            if (state().filters)
                co_await startSearchRun();
            else
                co_await interpretQuery(state().queryText);
        }
        break;
    case Failed::interpretation: co_await interpretQuery(failed.argument, failed.useAi); break;
    case Failed::runStart: co_await startSearchRun(failed.workspaceId); break;
    case Failed::reopening:
    case Failed::runRead: co_await openSearchRun(failed.argument); break;
    case Failed::rerun: co_await rerunSavedQuery(failed.argument); break;
    case Failed::firstPage:
        // The error stays in the list's place until the page comes: no empty list meanwhile.
        co_await loadSearchResults();
        break;
    case Failed::furtherPage:
        setState(state().copyWith({.clearError = true}));
        co_await loadMoreResults();
        break;
    case Failed::storedResults: co_await searchStoredResults(); break;
    }
}

SearchState SearchRunController::clearConsentRequest()
{
    setState(state().copyWith({.clearConsentRequest = true}));
    return state();
}

// --- runs

QCoro::Task<> SearchRunController::startSearchRun(std::optional<QString> workspaceId)
{
    auto self = shared_from_this();
    if (!state().filters)
        co_return;
    const auto generation = beginRun();
    // The results of the new run are read with the sort and filters chosen before.
    setState(state().copyWith({.stage = SearchStage::running, .items = std::vector<SearchResult>{}, .total = 0,
                               .clearNextCursor = true, .clearError = true, .loadingMore = false,
                               .localResults = false, .restored = false}));
    const QString text = state().queryText;
    const SearchFilters filters = *state().filters;
    // Named, not temporaries of the co_await: g++ 12 destroys those twice.
    MakeRun make = [text, filters, workspaceId](std::shared_ptr<engine::EngineClient> client) {
        return search::createRun(client, text, filters, workspaceId);
    };
    auto follow = followNewRun(generation, std::move(make), SearchStage::editing,
                               {.what = Failed::runStart, .workspaceId = workspaceId});
    co_await std::move(follow);
}

QCoro::Task<> SearchRunController::followNewRun(std::uint64_t generation, MakeRun make, SearchStage onFailure,
                                               FailedOperation failed)
{
    auto self = shared_from_this();
    try {
        auto client = engineClient();
        const QString runId = co_await make(client);
        if (disposed_ || generation != runGeneration_)
            co_return;
        co_await loadSearchRun(runId, generation);
    } catch (...) {
        if (disposed_ || generation != runGeneration_)
            co_return;
        setError(std::current_exception(), std::move(failed), onFailure);
    }
}

QCoro::Task<> SearchRunController::openSearchRun(QString runId)
{
    auto self = shared_from_this();
    const auto generation = beginRun();
    setState(state().copyWith({.stage = SearchStage::running, .clearError = true, .loadingMore = false,
                               .localResults = false, .restored = false}));
    try {
        co_await loadSearchRun(runId, generation);
    } catch (...) {
        // A run that cannot be opened is told like any other failure: back to idle with the error.
        if (disposed_ || generation != runGeneration_)
            co_return;
        setError(std::current_exception(), {.what = Failed::reopening, .argument = runId}, SearchStage::idle);
    }
}

QCoro::Task<> SearchRunController::rerunSavedQuery(QString queryId)
{
    auto self = shared_from_this();
    const auto generation = beginRun();
    setState(state().copyWith({.stage = SearchStage::running, .items = std::vector<SearchResult>{},
                               .clearNextCursor = true, .clearError = true, .loadingMore = false,
                               .localResults = false, .restored = false}));
    MakeRun make = [queryId](std::shared_ptr<engine::EngineClient> client) { return search::rerunQuery(client, queryId); };
    auto follow = followNewRun(generation, std::move(make), SearchStage::idle, {.what = Failed::rerun, .argument = queryId});
    co_await std::move(follow);
}

QCoro::Task<> SearchRunController::loadSearchRun(QString runId, std::uint64_t generation)
{
    auto self = shared_from_this();
    const auto request = ++recordRequests_;
    auto client = engineClient();
    SearchRunRecord record = co_await search::fetchRun(client, runId);
    if (disposed_ || generation != runGeneration_ || request <= appliedRecord_)
        co_return;
    QString rawText = record.rawText;
    SearchFilters filters = record.filters;
    appliedRecord_ = request;
    followedGeneration_ = generation;
    finished_ = false;
    setState(state().copyWith({.queryText = std::move(rawText), .filters = std::move(filters), .run = std::move(record)}));
    stopPoll();
    if (isSearchRunActive(state()))
        startPoll();
    else
        co_await finishSearchRun();
}

QCoro::Task<> SearchRunController::refreshSearchRun()
{
    auto self = shared_from_this();
    const auto runId = searchRunId(state());
    const auto generation = runGeneration_;
    // While a new run is being started the record in the state is the old run's: nothing to follow.
    if (!runId || followedGeneration_ != generation)
        co_return;
    const auto request = ++recordRequests_;
    SearchRunRecord record;
    try {
        auto client = engineClient();
        record = co_await search::fetchRun(client, *runId);
    } catch (...) {
        if (disposed_ || generation != runGeneration_ || request <= appliedRecord_)
            co_return;
        refreshFailed(std::current_exception());
        co_return;
    }
    // A read sent before a newer one that already applied says less than it.
    if (disposed_ || generation != runGeneration_ || request <= appliedRecord_)
        co_return;
    appliedRecord_ = request;
    failedRefreshes_ = 0;
    setState(state().copyWith({.run = std::move(record)}));
    if (isSearchRunActive(state()))
        co_return;
    stopPoll();
    if (!finished_)
        co_await finishSearchRun();
}

void SearchRunController::refreshFailed(std::exception_ptr error)
{
    // The error shown stays the same object while the poll keeps failing the same way, so
    // whoever reacts to a new failure is not told it again at every tick.
    if (!sameFailure(state().error, error))
        setError(error, {.what = Failed::runRead, .argument = searchRunId(state()).value_or(QString())});
    ++failedRefreshes_;
    if (polling() && (endsThePoll(error) || failedRefreshes_ >= kFailedRefreshLimit)) {
        searchRunLog.warning(QStringLiteral("the search run is no longer followed: %1").arg(describe(error)));
        stopPoll();
    }
}

QCoro::Task<> SearchRunController::finishSearchRun()
{
    auto self = shared_from_this();
    finished_ = true;
    setState(state().copyWith({.stage = SearchStage::done, .readingResults = true}));
    co_await loadSearchResults();
}

// --- results

QCoro::Task<> SearchRunController::loadSearchResults()
{
    auto self = shared_from_this();
    const SearchState asked = state();
    const auto runId = searchRunId(asked);
    const auto generation = runGeneration_;
    if (!runId || followedGeneration_ != generation)
        co_return;
    // A further page still on its way belongs to the list this first page replaces.
    const auto results = ++resultsGeneration_;
    auto stale = [&] { return disposed_ || generation != runGeneration_ || results != resultsGeneration_; };
    try {
        auto client = engineClient();
        SearchResultsPage page = co_await search::fetchRunResults(client, *runId, asked.sort, asked.minScore, asked.badge);
        if (stale())
            co_return;
        setState(state().copyWith({.items = std::move(page.items), .total = page.total, .nextCursor = page.nextCursor,
                                   .clearNextCursor = !page.nextCursor, .clearError = true, .loadingMore = false,
                                   .readingResults = false}));
    } catch (...) {
        if (stale())
            co_return;
        // The list read before was sorted or filtered otherwise: shown beside the new sort it
        // would pass for the answer, so it goes in the change that brings the error (never an
        // empty list without it), and the error takes its place.
        failed_ = {.what = Failed::firstPage};
        setState(state().copyWith({.items = std::vector<SearchResult>{}, .total = 0, .clearNextCursor = true,
                                   .error = std::current_exception(), .loadingMore = false}));
        // Told after the error, so that whoever waits for the count learns why there is none.
        if (state().readingResults)
            setState(state().copyWith({.readingResults = false}));
    }
}

QCoro::Task<> SearchRunController::loadMoreResults()
{
    auto self = shared_from_this();
    const SearchState asked = state();
    if (asked.loadingMore || !asked.nextCursor)
        co_return;
    const auto runId = searchRunId(asked);
    if (!asked.localResults && (!runId || followedGeneration_ != runGeneration_))
        co_return;
    const auto generation = runGeneration_;
    const auto results = resultsGeneration_;
    auto stale = [&] { return disposed_ || generation != runGeneration_ || results != resultsGeneration_; };
    setState(state().copyWith({.loadingMore = true}));
    try {
        auto client = engineClient();
        SearchResultsPage page;
        if (asked.localResults)
            page = co_await search::fetchStoredResults(client, searchKeywordsQuery(asked), asked.nextCursor);
        else
            page = co_await search::fetchRunResults(client, *runId, asked.sort, asked.minScore, asked.badge, asked.nextCursor);
        if (stale())
            co_return;
        std::vector<SearchResult> items = state().items;
        items.insert(items.end(), std::make_move_iterator(page.items.begin()), std::make_move_iterator(page.items.end()));
        setState(state().copyWith({.items = std::move(items), .nextCursor = page.nextCursor,
                                   .clearNextCursor = !page.nextCursor, .loadingMore = false}));
    } catch (...) {
        if (stale())
            co_return;
        setState(state().copyWith({.loadingMore = false}));
        setError(std::current_exception(), {.what = Failed::furtherPage});
    }
}

// The sort or filter already in force reads nothing more: a drop-down's list can tell one
// choice twice (under X the Enter that chose reaches the list again while it closes), and a
// second read of the same page would put its answer over the first one's error.
QCoro::Task<> SearchRunController::setResultSort(QString sort)
{
    auto self = shared_from_this();
    if (sort == state().sort)
        co_return;
    setState(state().copyWith({.sort = std::move(sort)}));
    co_await loadSearchResults();
}

QCoro::Task<> SearchRunController::setMinimumRelevance(std::optional<int> minScore)
{
    auto self = shared_from_this();
    if (minScore == state().minScore)
        co_return;
    setState(state().copyWith({.minScore = minScore, .clearMinScore = !minScore}));
    co_await loadSearchResults();
}

QCoro::Task<> SearchRunController::setResultFlag(std::optional<QString> badge)
{
    auto self = shared_from_this();
    if (badge == state().badge)
        co_return;
    setState(state().copyWith({.badge = badge, .clearBadge = !badge}));
    co_await loadSearchResults();
}

// --- cancel, resume, save, stored results, queue

QCoro::Task<> SearchRunController::cancelSearchRun()
{
    auto self = shared_from_this();
    const auto runId = searchRunId(state());
    if (!runId)
        co_return;
    auto client = engineClient();
    co_await search::cancelRun(client, *runId);
    if (disposed_)
        co_return;
    co_await refreshSearchRun();
}

QCoro::Task<> SearchRunController::resumeSearchRun()
{
    auto self = shared_from_this();
    const auto runId = searchRunId(state());
    if (!runId)
        co_return;
    const auto generation = runGeneration_;
    auto client = engineClient();
    co_await search::resumeRun(client, *runId);
    if (disposed_ || generation != runGeneration_)
        co_return;
    co_await loadSearchRun(*runId, generation);
}

QCoro::Task<> SearchRunController::saveResultOpportunity(QString opportunityId)
{
    auto self = shared_from_this();
    auto client = engineClient();
    co_await search::createSavedItem(client, opportunityId);
    if (disposed_)
        co_return;
    std::vector<SearchResult> items = state().items;
    for (auto &item : items)
        if (item.id == opportunityId)
            item = item.markedSaved();
    setState(state().copyWith({.items = std::move(items)}));
}

QCoro::Task<> SearchRunController::searchStoredResults()
{
    auto self = shared_from_this();
    const QString q = searchKeywordsQuery(state());
    if (q.isEmpty())
        co_return;
    const auto generation = runGeneration_;
    setState(state().copyWith({.stage = SearchStage::running, .items = std::vector<SearchResult>{},
                               .clearNextCursor = true, .clearError = true}));
    try {
        auto client = engineClient();
        SearchResultsPage page = co_await search::fetchStoredResults(client, q);
        if (disposed_ || generation != runGeneration_)
            co_return;
        beginRun(); // the loaded run, if any, is dropped: its answers still due no longer apply
        SearchState next;
        next.stage = SearchStage::done;
        next.queryText = state().queryText;
        next.filters = state().filters;
        next.items = std::move(page.items);
        next.total = page.total;
        next.nextCursor = page.nextCursor;
        next.localResults = true;
        setState(std::move(next));
    } catch (...) {
        if (disposed_ || generation != runGeneration_)
            co_return;
        setError(std::current_exception(), {.what = Failed::storedResults}, SearchStage::editing);
    }
}

QCoro::Task<engine::QueuedOperation> SearchRunController::queueSearchRefresh()
{
    auto self = shared_from_this();
    auto client = engineClient();
    engine::QueuedOperation queued = co_await search::queueSourceRefresh(client, state().queryText, state().filters);
    co_return queued;
}

void SearchRunController::resetSearch()
{
    beginRun();
    ++interpretGeneration_;
    setState(SearchState{});
}

void SearchRunController::keepForLater(const QString &account)
{
    const SearchState &now = state();
    if (now.queryText.isEmpty() && !now.filters) {
        kept_.reset();
        return;
    }
    kept_ = KeptSearch{account, now.queryText, now.filters};
}

void SearchRunController::restoreKept(const QString &account)
{
    if (!kept_)
        return;
    const KeptSearch kept = *std::exchange(kept_, std::nullopt);
    // Another account never sees it; a search begun meanwhile is not overwritten.
    const SearchState &now = state();
    if (kept.account != account || !now.queryText.isEmpty() || now.filters || now.stage != SearchStage::idle)
        return;
    setState(SearchState{}.copyWith({.stage = kept.filters ? SearchStage::editing : SearchStage::idle,
                                     .queryText = kept.queryText,
                                     .filters = kept.filters,
                                     .restored = true}));
}

void SearchRunController::acknowledgeRestored()
{
    if (state().restored)
        setState(state().copyWith({.restored = false}));
}

const cells::NotifierProvider<SearchRunController> searchRunProvider{"searchRun", [](cells::Ref ref) {
    auto controller = std::make_shared<SearchRunController>(ref, ref.read(searchPollIntervalProvider));
    controller->start();
    return controller;
}};

} // namespace tsy::search
