// The records of the home dashboard and of its market statistics, their readers and the two
// cells the page shows. A number is cut to a whole number unless it is a rate; a missing
// number reads 0, a missing list or object reads empty, a missing text reads empty; a value
// of another type than expected throws kit::JsonTypeError, so the cell fails as a whole,
// except inside an item of a list, which is then a failure of its own and its row reads
// as unreadable.
// Boost.JSON stays inside dashboard_api.cpp.
#pragma once

#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"
#include "opportunities/opportunities_api.h"
#include "platform/cells/cells.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tsy::engine {
class EngineClient;
}

namespace boost::json {
class object;
}

namespace tsy::dashboard {

// A counter is none when the engine sent a count below zero: its tile reads "—".
struct DashboardCounters {
    std::optional<std::int64_t> discovered = 0;
    std::optional<std::int64_t> newSinceLastSearch = 0;
    std::optional<std::int64_t> relevant = 0;
    std::optional<std::int64_t> saved = 0;
    std::optional<std::int64_t> inProgress = 0;
    std::optional<std::int64_t> submitted = 0;
    bool operator==(const DashboardCounters &) const = default;
};

struct DeadlineWindows {
    std::int64_t days7 = 0;
    std::int64_t days14 = 0;
    std::int64_t days30 = 0;
    bool operator==(const DeadlineWindows &) const = default;
};

struct DeadlineItem {
    QString savedId;
    QString title;
    kit::Checked<QString> effectiveDeadline;
    kit::Checked<std::int64_t> daysLeft; // a malformed count reads "—"
    std::optional<QString> applicationStatus;
    bool operator==(const DeadlineItem &) const = default;
};

// One entry of `by_status`, in the engine's order; a missing or null count is 0.
struct StatusCount {
    QString status;
    std::int64_t count = 0;
    bool operator==(const StatusCount &) const = default;
};

struct FollowUp {
    QString savedId;
    QString title;
    kit::Checked<QString> submittedOn;
    bool operator==(const FollowUp &) const = default;
};

struct UpcomingEvent {
    QString title;
    kit::Checked<QString> scheduledAt;
    bool operator==(const UpcomingEvent &) const = default;
};

struct ActivityEntry {
    QString runId;
    QString trigger;
    QString rawText;
    kit::Checked<QString> createdAt;
    std::optional<std::int64_t> resultsCount = 0; // none: a malformed count, read "—"
    bool operator==(const ActivityEntry &) const = default;
};

struct FailingSource {
    QString name;
    std::optional<std::int64_t> consecutiveFailures = 0; // none: a malformed count, read "—"
    bool operator==(const FailingSource &) const = default;
};

struct SourceHealth {
    std::int64_t active = 0;
    std::int64_t healthy = 0;
    std::int64_t total = 0;
    kit::ItemReads<FailingSource> failing;
    bool operator==(const SourceHealth &) const = default;
};

struct PersonalStats {
    std::int64_t submitted = 0;
    std::int64_t accepted = 0;
    std::optional<double> responseRate;        // a fraction; none also when outside 0..1
    std::optional<double> averageResponseDays; // none also when negative
    bool operator==(const PersonalStats &) const = default;
};

// GET /dashboard.
struct DashboardSummary {
    bool isNewUser = false;
    std::int64_t profileCompleteness = 0;
    DashboardCounters counters;
    DeadlineWindows windows;
    kit::ItemReads<DeadlineItem> deadlines;
    kit::ItemReads<opportunities::OpportunitySummary> recommendations;
    std::vector<StatusCount> byStatus;
    kit::ItemReads<FollowUp> followUps;
    kit::ItemReads<UpcomingEvent> upcomingEvents;
    kit::ItemReads<ActivityEntry> activity;
    SourceHealth sources;
    PersonalStats stats;
    bool operator==(const DashboardSummary &) const = default;
};

struct CountedLabel {
    QString key; // a skill's label, a country or contract type code
    std::int64_t count = 0;
    bool unreadable = false; // an entry that could not be read, shown as such in its place
    bool operator==(const CountedLabel &) const = default;
};

// GET /dashboard/market.
struct MarketStatistics {
    std::int64_t sample = 0;
    std::int64_t sources = 0;
    QString since;
    bool sufficient = false;
    std::int64_t minSample = 50;
    std::int64_t postingsWithSkills = 0;
    std::vector<CountedLabel> skills;
    std::vector<CountedLabel> countries;
    std::vector<CountedLabel> contracts;
    bool operator==(const MarketStatistics &) const = default;
};

DashboardSummary readDashboardSummary(const boost::json::object &answer);
MarketStatistics readMarketStatistics(const boost::json::object &answer);

// GET /dashboard and GET /dashboard/market.
QCoro::Task<DashboardSummary> fetchDashboardSummary(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<MarketStatistics> fetchMarketStatistics(std::shared_ptr<engine::EngineClient> client);

// The dashboard's one answer; refreshed only by the page itself (Retry, F5).
extern const cells::FutureProvider<DashboardSummary> dashboardProvider;
// The market statistics; nothing refreshes them: they are fetched when the page is opened anew.
extern const cells::FutureProvider<MarketStatistics> marketStatsProvider;

} // namespace tsy::dashboard
