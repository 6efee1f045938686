/*
 * Turns the engine's JSON answers into search records and wraps each search request in a
 * coroutine. The request functions follow one path: build a body or query, wait for the client,
 * then hand the answer to a reader where the result matters. Filters and results keep the engine's
 * whole JSON object, so keys this code does not know survive being read and sent back. Those
 * objects are shared between copies and cloned before a change. The providers at the end offer
 * history, suggestions and categories to the screens.
 */
#include "search/search_api.h"

#include "engine_connection/connectivity_required.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/countries.h"
#include "kit/format/json_readers.h"
#include "platform/text/text.h"

namespace tsy::search {

namespace json = boost::json;

EngineObject::EngineObject(const json::object &object) : object_(std::make_shared<const json::object>(object)) {}
EngineObject::EngineObject(json::object &&object) : object_(std::make_shared<const json::object>(std::move(object))) {}

// Without an object it reads as an empty one. That one is static, so the returned reference stays
// valid.
const json::object &EngineObject::json() const
{
    static const json::object empty;
    return object_ ? *object_ : empty;
}

// Copies before writing: after b = a, an edit of b leaves a as it was. Write through the returned
// reference at once; a copy made in between would share the object and see the later writes.
json::object &EngineObject::edit()
{
    auto own = std::make_shared<json::object>(json());
    json::object &object = *own;
    object_ = std::move(own);
    return object;
}

bool EngineObject::operator==(const EngineObject &other) const
{
    // Copies that share one object are equal without comparing contents. No object and an empty
    // object also count as equal.
    return object_ == other.object_ || json() == other.json();
}

// Counts keys, not values: a filter set to null by withNull() makes this false, and contains()
// true for that key.
bool SearchFilters::empty() const { return json().empty(); }
bool SearchFilters::contains(std::string_view key) const { return json().contains(key); }

// A missing key, a null and a value of another type all give nullopt; contains() tells the first
// from the others.
std::optional<QString> SearchFilters::text(std::string_view key) const
{
    const auto *v = json().if_contains(key);
    return v && v->is_string() ? std::optional<QString>(text::fromUtf8Text(v->get_string())) : std::nullopt;
}

QStringList SearchFilters::texts(std::string_view key) const
{
    try {
        return kit::readStringList(json(), key);
    } catch (const kit::JsonTypeError &) {
        return {};
    }
}

std::optional<std::int64_t> SearchFilters::number(std::string_view key) const
{
    try {
        return kit::readInt(json(), key);
    } catch (const kit::JsonTypeError &) {
        return std::nullopt;
    }
}

bool SearchFilters::flag(std::string_view key) const { return kit::readBool(json(), key); }

// Returns a changed copy and leaves this object alone, as do the other with… methods. No text
// stores an explicit null instead of removing the key, so the engine still receives the key.
SearchFilters SearchFilters::withText(std::string_view key, const std::optional<QString> &text) const
{
    SearchFilters next = *this;
    next.object_.edit()[key] = text ? json::value(kit::jsonString(*text)) : json::value(nullptr);
    return next;
}

// An empty list is stored as [], which is not the same as the null of withNull().
SearchFilters SearchFilters::withTexts(std::string_view key, const QStringList &texts) const
{
    json::array list;
    for (const QString &t : texts)
        list.push_back(kit::jsonString(t));
    SearchFilters next = *this;
    next.object_.edit()[key] = std::move(list);
    return next;
}

SearchFilters SearchFilters::withFlag(std::string_view key, bool on) const
{
    SearchFilters next = *this;
    next.object_.edit()[key] = on;
    return next;
}

SearchFilters SearchFilters::withNull(std::string_view key) const
{
    SearchFilters next = *this;
    next.object_.edit()[key] = nullptr;
    return next;
}

bool SearchResult::saved() const { return kit::readBool(whole.json(), "is_saved"); }

// Sets the flag in a copy, so a result can be shown as saved without fetching it again; this sends
// nothing to the engine, which createSavedItem() does.
SearchResult SearchResult::markedSaved() const
{
    SearchResult next = *this;
    next.whole.edit()["is_saved"] = true;
    return next;
}

// The item is kept whole beside its id. A missing id, or one that is not a string, gives nullopt
// and the result is still listed.
SearchResult readSearchResult(const json::object &item)
{
    const auto *id = item.if_contains("id");
    return SearchResult{id && id->is_string() ? std::optional<QString>(text::fromUtf8Text(id->get_string())) : std::nullopt,
                        item};
}

namespace {
// The id is encoded as one segment, so a slash in it cannot change the path. Id 42 with the tail
// "/results" gives "/search/runs/42/results"; the tail is added as it stands and must bring its
// own slash.
QString runPath(const QString &id, const char *tail = "")
{
    return QStringLiteral("/search/runs/") + engine::encodePathSegment(id) + QLatin1String(tail);
}
// Absent text becomes null, while an empty text stays "".
json::value textOrNull(const std::optional<QString> &text)
{
    return text ? json::value(json::string(text->toStdString())) : json::value(nullptr);
}
} // namespace

SearchResultsPage readSearchResultsPage(const json::object &answer)
{
    SearchResultsPage page;
    for (const auto &item : kit::readItems(answer))
        page.items.push_back(readSearchResult(item));
    // The total the engine reports, which can exceed the items of this page; 0 when it is missing.
    page.total = int(kit::readInt(answer, "total").value_or(0));
    // To be passed back as `cursor` to get the following page.
    page.nextCursor = kit::readString(answer, "next_cursor");
    return page;
}

// Anything but exactly "ai", a missing value included, counts as not interpreted by AI. The whole
// answer is kept beside the filters.
Interpretation readInterpretation(const json::object &answer)
{
    return Interpretation{kit::readMapOrEmpty(answer, "filters"),
                          kit::readString(answer, "interpreter") == QLatin1String("ai"), answer};
}

QString readRunId(const json::object &answer) { return kit::readStringOr(answer, "run_id"); }

namespace {

SearchRunRecord::Source readRunSource(const json::object &entry)
{
    return {kit::readStringOr(entry, "name"), kit::readStringOr(entry, "status"),
            kit::readStringOr(entry, "official_search_url")};
}

// The run's id of a record whose other parts may still read: a record without one is
// shown but followed no further.
std::optional<QString> readRunRecordId(const json::object &record)
{
    try {
        return kit::readString(kit::readMapOrEmpty(record, "run"), "id");
    } catch (const kit::JsonTypeError &) {
        return std::nullopt;
    }
}

} // namespace

SearchRunRecord readSearchRunRecord(const json::object &record)
{
    SearchRunRecord r;
    r.id = readRunRecordId(record);
    const json::object run = kit::readMapOrEmpty(record, "run");
    r.queryId = kit::readStringOr(run, "query_id");
    r.status = kit::readStringOr(run, "status");
    // Only these two count as active; an unknown or missing status reads as a finished run.
    r.active = r.status == QLatin1String("queued") || r.status == QLatin1String("running");
    for (const auto &source : kit::readMapList(record, "sources")) {
        r.sources.push_back(readRunSource(source));
        const QString &status = r.sources.back().status;
        // Such a source is listed twice, in `sources` and in `manual`: five sources with one
        // failed and one blocked give five and two.
        if (status == QLatin1String("failed") || status == QLatin1String("blocked"))
            r.manual.push_back(r.sources.back());
    }
    for (const auto &link : kit::readMapList(record, "official_links"))
        r.officialLinks.push_back(readRunSource(link));
    // Without a total from the engine, the listed sources are counted: five sources and no figures
    // read as 0 of 5.
    r.total = int(kit::readInt(run, "sources_total").value_or(qsizetype(r.sources.size())));
    r.done = int(kit::readInt(run, "sources_done").value_or(0));
    const json::object query = kit::readMapOrEmpty(record, "query");
    r.rawText = kit::readStringOr(query, "raw_text");
    r.filters = kit::readMapOrEmpty(query, "filters");
    return r;
}

SearchHistoryEntry readSearchHistoryEntry(const json::object &entry)
{
    SearchHistoryEntry e;
    e.id = kit::readStringOr(entry, "id");
    e.rawText = kit::readString(entry, "raw_text");
    e.savedName = kit::readString(entry, "saved_name");
    e.isSaved = kit::readBool(entry, "is_saved");
    e.lastRunAt = kit::readDate(entry, "last_run_at");
    // The has… flags separate "never run" from a run whose id or count is missing; a missing count
    // reads as 0.
    if (const auto last = kit::readMap(entry, "last_run")) {
        e.hasLastRun = true;
        e.lastRunId = kit::readStringOr(*last, "id");
        e.resultsCount = kit::readCount(*last, "results_count").orWhenMissing(0);
    }
    if (const auto previous = kit::readMap(entry, "previous_run")) {
        e.hasPreviousRun = true;
        e.previousRunId = kit::readStringOr(*previous, "id");
    }
    return e;
}

// The groups are given by position, so their order must match the fields of RunComparison. The
// engine's "new" is the `added` group.
RunComparison readRunComparison(const json::object &answer)
{
    auto group = [&answer](const char *key) {
        return kit::readEachIn<ComparedItem>(answer, key, [](const json::object &item) {
            return ComparedItem{kit::readStringOr(item, "id"), kit::readStringOr(item, "title")};
        });
    };
    return RunComparison{group("new"), group("modified"), group("disappeared")};
}

// The parameters are taken by value, here and in the requests below: the coroutine keeps its own
// copies, and the shared client stays alive until the answer is in.
QCoro::Task<Interpretation> interpretText(std::shared_ptr<engine::EngineClient> client, QString text, bool useAi)
{
    // Bodies are built before the co_await: g++ 12 mishandles an initializer list inside one,
    // and a temporary awaiter in "co_return co_await".
    json::object body{{"text", text.toStdString()}, {"use_ai", useAi}};
    const json::object answer = co_await client->postJson(QStringLiteral("/search/interpret"), std::move(body));
    co_return readInterpretation(answer);
}

// Returns just the new run's id; its progress is read with fetchRun() and its results with
// fetchRunResults().
QCoro::Task<QString> createRun(std::shared_ptr<engine::EngineClient> client, QString text, SearchFilters filters,
                               std::optional<QString> workspaceId)
{
    json::object body{{"text", text.toStdString()}, {"filters", filters.json()}};
    // Left out when there is none, whereas the filters are sent even when empty.
    if (workspaceId)
        body["workspace_id"] = workspaceId->toStdString();
    const json::object answer = co_await client->postJson(QStringLiteral("/search/runs"), std::move(body));
    co_return readRunId(answer);
}

QCoro::Task<SearchRunRecord> fetchRun(std::shared_ptr<engine::EngineClient> client, QString id)
{
    const json::object answer = co_await client->getJson(runPath(id));
    co_return readSearchRunRecord(answer);
}

// Without a cursor this asks for the first page. For the next one, pass the page's `nextCursor`
// with the same sort and filters, as the cursor belongs to that list.
QCoro::Task<SearchResultsPage> fetchRunResults(std::shared_ptr<engine::EngineClient> client, QString id, QString sort,
                                               std::optional<int> minScore, std::optional<QString> badge,
                                               std::optional<QString> cursor)
{
    engine::Query query{{"sort", sort.toStdString()},
                        {"cursor", textOrNull(cursor)},
                        {"limit", kResultsPageSize},
                        {"min_score", minScore ? json::value(*minScore) : json::value(nullptr)},
                        {"badge", textOrNull(badge)}};
    const json::object answer = co_await client->getJson(runPath(id, "/results"), std::move(query));
    co_return readSearchResultsPage(answer);
}

// Sends no limit, unlike fetchRunResults(), so the page size is the engine's choice.
QCoro::Task<SearchResultsPage> fetchStoredResults(std::shared_ptr<engine::EngineClient> client, QString q,
                                                  std::optional<QString> cursor)
{
    engine::Query query{{"q", q.toStdString()}, {"cursor", textOrNull(cursor)}};
    const json::object answer = co_await client->getJson(QStringLiteral("/search/local"), std::move(query));
    co_return readSearchResultsPage(answer);
}

// The answer is not read: call fetchRun() to learn the state the run is in afterwards. The same
// holds for resumeRun().
QCoro::Task<> cancelRun(std::shared_ptr<engine::EngineClient> client, QString id)
{
    co_await client->postJson(runPath(id, "/cancel"));
}

QCoro::Task<> resumeRun(std::shared_ptr<engine::EngineClient> client, QString id)
{
    co_await client->postJson(runPath(id, "/resume"));
}

// Takes the id of the query, not of a run (`queryId` in a run's record), and returns the id of the
// run to follow.
QCoro::Task<QString> rerunQuery(std::shared_ptr<engine::EngineClient> client, QString queryId)
{
    const QString path = QStringLiteral("/search/queries/") + engine::encodePathSegment(queryId) + QStringLiteral("/rerun");
    const json::object answer = co_await client->postJson(path);
    co_return readRunId(answer);
}

QCoro::Task<> createSavedItem(std::shared_ptr<engine::EngineClient> client, QString opportunityId)
{
    json::object body{{"opportunity_id", opportunityId.toStdString()}};
    co_await client->postJson(QStringLiteral("/saved"), std::move(body));
}

// Returns once the work is queued, not when it is done. Without filters the key is left out, which
// differs from sending an empty object.
QCoro::Task<engine::QueuedOperation> queueSourceRefresh(std::shared_ptr<engine::EngineClient> client, QString text,
                                                        std::optional<SearchFilters> filters)
{
    json::object search{{"text", text.toStdString()}};
    if (filters)
        search["filters"] = filters->json();
    json::object body{{"kind", "source_refresh"}, {"search", std::move(search)}};
    const json::object answer = co_await client->postJson(QStringLiteral("/operations"), std::move(body));
    co_return engine::readQueuedOperation(answer);
}

// The answer is the exported file itself, so it is fetched as bytes and not parsed as JSON.
QCoro::Task<QByteArray> exportResults(std::shared_ptr<engine::EngineClient> client, QString format, QString runId)
{
    json::object body{{"format", format.toStdString()}, {"scope", "filtered_results"}, {"run_id", runId.toStdString()}};
    auto bytes = co_await client->postForBytes(QStringLiteral("/exports"), std::move(body));
    co_return bytes;
}

QCoro::Task<SearchHistory> fetchHistory(std::shared_ptr<engine::EngineClient> client)
{
    engine::Query query{{"saved", false}};
    const json::object answer = co_await client->getJson(QStringLiteral("/search/history"), std::move(query));
    co_return kit::readEach<SearchHistoryEntry>(kit::readItems(answer), readSearchHistoryEntry);
}

// Without a name the key is still sent, as null.
QCoro::Task<> updateSavedQuery(std::shared_ptr<engine::EngineClient> client, QString queryId,
                               std::optional<QString> name)
{
    const QString path = QStringLiteral("/search/queries/") + engine::encodePathSegment(queryId) + QStringLiteral("/save");
    json::object body{{"name", textOrNull(name)}};
    co_await client->putJson(path, json::value(std::move(body)));
}

QCoro::Task<> deleteHistory(std::shared_ptr<engine::EngineClient> client)
{
    co_await client->deleteRequest(QStringLiteral("/search/history"));
}

// Callers give the earlier run as `a` and the later one as `b`.
QCoro::Task<RunComparison> fetchRunComparison(std::shared_ptr<engine::EngineClient> client, QString a, QString b)
{
    engine::Query query{{"a", a.toStdString()}, {"b", b.toStdString()}};
    const json::object answer = co_await client->getJson(QStringLiteral("/search/runs/compare"), std::move(query));
    co_return readRunComparison(answer);
}

QCoro::Task<QStringList> fetchSuggestions(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/search/suggestions"));
    co_return kit::readStringList(answer, "items");
}

// Opens no error page itself: a missing client or a failed request leaves the coroutine as an
// exception. The result is put in a local before co_return for the compiler reason given in
// interpretText().
const cells::FutureProvider<SearchHistory> searchHistoryProvider{
    "searchHistory",
    [](cells::Ref ref) -> QCoro::Task<SearchHistory> {
        auto client = engine::requireEngineClient(ref);
        auto entries = co_await fetchHistory(client);
        co_return entries;
    },
    cells::AutoDispose};

const cells::FutureProvider<QStringList> searchSuggestionsProvider{
    "searchSuggestions",
    [](cells::Ref ref) -> QCoro::Task<QStringList> {
        auto client = engine::requireEngineClient(ref);
        auto suggestions = co_await fetchSuggestions(client);
        co_return suggestions;
    },
    cells::AutoDispose};

namespace {
// Gets its JSON through a watched provider instead of the client. The watch comes before the wait,
// and an answer that is not an object gives an empty list.
QCoro::Task<kit::MapList> fetchCategories(cells::Ref ref)
{
    auto get = ref.watch(kit::engineGetJsonProvider);
    const json::value answer = co_await get(ref, QStringLiteral("/ref/categories"));
    co_return answer.is_object() ? kit::readItems(answer.get_object()) : kit::MapList{};
}
} // namespace

// Declared without AutoDispose, unlike the two providers above.
const cells::FutureProvider<kit::MapList> categoriesReferenceProvider{"categoriesReference", fetchCategories};

} // namespace tsy::search
