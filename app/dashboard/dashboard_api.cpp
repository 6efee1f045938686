/*
 * Fetches the engine's two dashboard answers and turns their JSON into plain records for the
 * page's cells. Each provider gets the engine client, starts a fetch coroutine and receives what
 * the matching reader returns. The readers go through the answer section by section, reading an
 * absent section as an empty object so that the defaults of its fields apply. List items are read
 * one by one, which keeps a bad item from failing the whole answer.
 */
#include "dashboard/dashboard_api.h"

#include "engine_connection/engine_client.h"
#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"

namespace tsy::dashboard {

namespace {

namespace json = boost::json;
using kit::readBool;
using kit::readDouble;
using kit::readInt;
using kit::readMapList;
using kit::readMapOrEmpty;
using kit::readStringOr;

// For totals where a missing number simply means 0; unlike shownCount() it has no "none" result.
std::int64_t count(const json::object &object, std::string_view key) { return readInt(object, key).value_or(0); }
// A count shown as a number: none when below zero, 0 when missing.
std::optional<std::int64_t> shownCount(const json::object &object, std::string_view key)
{
    // A missing key and a bad value stay apart: no "saved" key gives 0, while -3 gives none.
    return kit::readCount(object, key).orWhenMissing(0);
}

// `key` names the field that holds the entry's text, "label" for skills and "code" for countries
// and contracts.
std::vector<CountedLabel> readCounted(const json::object &answer, std::string_view list, std::string_view key)
{
    std::vector<CountedLabel> out;
    for (const auto &entry : kit::readEach<CountedLabel>(readMapList(answer, list), [key](const json::object &item) {
             return CountedLabel{readStringOr(item, key), count(item, "count")};
         })) {
        const CountedLabel *read = kit::recordOf(entry);
        // A bad entry keeps its place as an empty, marked one: of three entries with the second
        // unreadable, three come back and the second has `unreadable` set.
        out.push_back(read ? *read : CountedLabel{.key = {}, .count = 0, .unreadable = true});
    }
    return out;
}

} // namespace

DashboardSummary readDashboardSummary(const json::object &answer)
{
    DashboardSummary out;
    out.isNewUser = readBool(answer, "is_new_user");
    out.profileCompleteness = count(answer, "profile_completeness");

    const json::object counters = readMapOrEmpty(answer, "counters");
    // Filled by position into fields of one type, so the order must follow DashboardCounters: a
    // swap would compile and show counts under the wrong label.
    out.counters = {shownCount(counters, "discovered"), shownCount(counters, "new_since_last_search"),
                    shownCount(counters, "relevant"),   shownCount(counters, "saved"),
                    shownCount(counters, "in_progress"), shownCount(counters, "submitted")};

    const json::object deadlines = readMapOrEmpty(answer, "deadlines");
    // Two levels may be absent: without "deadlines" the windows are read from an empty object too,
    // and all three counts are 0.
    const json::object windows = readMapOrEmpty(deadlines, "windows");
    out.windows = {count(windows, "days_7"), count(windows, "days_14"), count(windows, "days_30")};
    out.deadlines = kit::readEach<DeadlineItem>(readMapList(deadlines, "items"), [](const json::object &item) {
        return DeadlineItem{readStringOr(item, "saved_id"), readStringOr(item, "title"),
                            kit::readDate(item, "effective_deadline"), kit::readDayCount(item, "days_left"),
                            kit::readString(item, "application_status")};
    });
    out.recommendations = opportunities::readOpportunitySummaries(readMapList(answer, "recommendations"));

    const json::object applications = readMapOrEmpty(answer, "applications");
    const json::object byStatus = readMapOrEmpty(applications, "by_status");
    // Status names are data here, not a fixed list, so a status this code has never heard of still
    // gets its entry. Boost.JSON iterates in insertion order, which keeps the engine's order.
    for (const auto &entry : byStatus) {
        const std::string_view key = entry.key();
        // The key is a view with its own length, so the size is passed instead of relying on a
        // terminating zero.
        out.byStatus.push_back({QString::fromUtf8(key.data(), qsizetype(key.size())), count(byStatus, key)});
    }
    out.followUps = kit::readEach<FollowUp>(readMapList(applications, "follow_ups"), [](const json::object &item) {
        return FollowUp{readStringOr(item, "saved_id"), readStringOr(item, "title"), kit::readDate(item, "submitted_on")};
    });
    out.upcomingEvents = kit::readEach<UpcomingEvent>(readMapList(applications, "upcoming_events"), [](const json::object &item) {
        return UpcomingEvent{readStringOr(item, "title"), kit::readDate(item, "scheduled_at")};
    });

    // The results count has two fallbacks: 0 when the engine sent none, and no value when it sent
    // a malformed one.
    out.activity = kit::readEach<ActivityEntry>(readMapList(answer, "activity"), [](const json::object &item) {
        return ActivityEntry{readStringOr(item, "id"), readStringOr(item, "trigger"), readStringOr(item, "raw_text"),
                             kit::readDate(item, "created_at"), kit::readCount(item, "results_count").orWhenMissing(0)};
    });

    const json::object sources = readMapOrEmpty(answer, "sources");
    out.sources.active = count(sources, "active");
    out.sources.healthy = count(sources, "healthy");
    out.sources.total = count(sources, "total");
    out.sources.failing = kit::readEach<FailingSource>(readMapList(sources, "failing"), [](const json::object &item) {
        return FailingSource{readStringOr(item, "name"), kit::readCount(item, "consecutive_failures").orWhenMissing(0)};
    });

    const json::object stats = readMapOrEmpty(answer, "stats");
    // Also filled by position. An average outside 0 to kMaxDaySpan days is dropped rather than
    // shown.
    out.stats = {count(stats, "submitted"), count(stats, "accepted"), kit::readFraction(stats, "response_rate"),
                 kit::readDoubleIn(stats, "average_response_days", 0.0, double(kit::kMaxDaySpan))};
    return out;
}

MarketStatistics readMarketStatistics(const json::object &answer)
{
    MarketStatistics out;
    out.sample = count(answer, "sample");
    out.sources = count(answer, "sources");
    out.since = readStringOr(answer, "since");
    // Taken as the engine sent it; it is not worked out here from the sample and its minimum.
    out.sufficient = readBool(answer, "sufficient");
    // The same 50 is the field's default in MarketStatistics; change both together.
    out.minSample = readInt(answer, "min_sample").value_or(50);
    out.postingsWithSkills = count(answer, "postings_with_skills");
    out.skills = readCounted(answer, "skills", "label");
    out.countries = readCounted(answer, "countries", "code");
    out.contracts = readCounted(answer, "contracts", "code");
    return out;
}

// The client is taken by value so that the coroutine holds its own share of it while the request
// is awaited. An exception from the request or the reader travels through the task to whoever
// awaits it.
QCoro::Task<DashboardSummary> fetchDashboardSummary(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/dashboard"));
    co_return readDashboardSummary(answer);
}

QCoro::Task<MarketStatistics> fetchMarketStatistics(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/dashboard/market"));
    co_return readMarketStatistics(answer);
}

const cells::FutureProvider<DashboardSummary> dashboardProvider{
    "dashboard",
    [](cells::Ref ref) { return fetchDashboardSummary(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

// A cell apart from dashboardProvider, so a market answer that cannot be read leaves the rest of
// the dashboard's data usable.
const cells::FutureProvider<MarketStatistics> marketStatsProvider{
    "marketStats",
    [](cells::Ref ref) { return fetchMarketStatistics(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

} // namespace tsy::dashboard
