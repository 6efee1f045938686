/*
 * Computes the two dashboard answers as JSON from the stores handed in, changing none of them, so
 * the same stores on the same day give the same figures. A fixed answer or a failure mode set by a
 * test is looked at first and ends the call early. Otherwise the dashboard walks the catalogue for
 * its counters, then the saved items once for everything that depends on applications, and
 * assembles the answer at the end. The market answer needs only the catalogue and the number of
 * sources. The small readers at the top turn missing or mistyped fields into zero, false or an
 * empty object, so the walks need no checks of their own.
 */
#include "dashboard_store.h"
#include "answer_json.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <map>
#include <set>

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;


// Reads a whole number leniently: a double loses its fraction, so 71.9 gives 71, and a missing key
// or another type counts as 0.
std::int64_t intOf(const json::object &object, std::string_view key)
{
    const auto *v = object.if_contains(key);
    if (!v)
        return 0;
    if (v->is_int64())
        return v->get_int64();
    if (v->is_double())
        return std::int64_t(v->get_double());
    return 0;
}

// True for a JSON true or the integer 1, so flags written either way are read alike. A missing
// key, a string or any other number is false.
bool flagOf(const json::object &object, std::string_view key)
{
    const auto *v = object.if_contains(key);
    return v && ((v->is_bool() && v->get_bool()) || (v->is_int64() && v->get_int64() == 1));
}

// Gives a copy, and an empty object where the key is missing or holds something else, so the
// caller can go on reading fields from the result.
json::object objectOf(const json::object &object, std::string_view key)
{
    const auto *v = object.if_contains(key);
    return v && v->is_object() ? v->get_object() : json::object{};
}

bool oneOf(const QString &status, std::initializer_list<const char *> codes)
{
    return std::any_of(codes.begin(), codes.end(), [&](const char *c) { return status == QLatin1String(c); });
}

// An application the user has sent, whatever came of it since.
bool isSubmitted(const QString &status)
{
    // A withdrawn or expired application is not among these, so it leaves the submitted counter
    // and the response rate when it moves to such a status.
    return oneOf(status, {"submitted", "interview", "accepted", "rejected"});
}

// The catalogue entry of an opportunity id; null when unknown.
const json::object *catalogueEntry(const SearchDouble &search, const QString &id)
{
    // The returned pointer points into the search store's own list, so it is to be used before
    // that list changes.
    for (const auto &item : search.opportunities())
        if (textAt(item, "id") == id)
            return &item;
    return nullptr;
}

} // namespace

// Fixes both the keys and their order in "by_status". The list is built on the first call and
// shared by later ones.
const std::vector<const char *> &DashboardDouble::statusOrder()
{
    static const std::vector<const char *> order{"discovered", "to_review", "preparing", "ready",
                                                 "submitted", "interview", "accepted", "rejected",
                                                 "withdrawn", "expired", "archived"};
    return order;
}

SearchAnswer DashboardDouble::dashboard(const SearchDouble &search, const TrackingDouble &tracking,
                                       const SourcesDouble &sources, int profileCompleteness) const
{
    // Nothing is computed for a fixed answer, so a completeness set by a test has no effect on it
    // either.
    if (dashboardAnswer_)
        return SearchAnswer{200, *dashboardAnswer_, {}, {}};
    const QDate today = QDate::currentDate();
    const auto &catalogue = search.opportunities();

    // Counters.
    std::int64_t fresh = 0, relevant = 0;
    for (const auto &item : catalogue) {
        fresh += flagOf(item, "is_new") ? 1 : 0;
        // The threshold is inclusive: a score of 70 is relevant, 69 is not, and an entry without a
        // score counts as 0.
        relevant += intOf(item, "score") >= 70 ? 1 : 0;
    }

    // The saved items and their applications, walked once.
    std::map<QString, std::int64_t> byStatus;
    // One application can raise several of these. An accepted one adds to submitted, accepted and
    // answered, while a ready one adds only to inProgress.
    std::int64_t inProgress = 0, submitted = 0, accepted = 0, answered = 0;
    struct Deadline {
        json::object item;
        std::int64_t daysLeft;
    };
    std::vector<Deadline> deadlines;
    json::array followUps;
    std::vector<std::pair<QString, json::object>> events;
    // Deadlines within 7, 14 and 30 days, each window including the shorter ones.
    std::int64_t windows[3] = {0, 0, 0};
    for (const QString &savedId : tracking.savedIdsInOrder()) {
        const auto record = tracking.savedRecord(savedId);
        if (!record)
            continue;
        const json::object opportunity = objectOf(*record, "opportunity");
        const QString title = textAt(opportunity, "title");
        const json::object applicationPart = objectOf(*record, "application");
        const QString applicationId = textAt(applicationPart, "id");
        // Without an application the status stays empty. It then matches no code below, so a saved
        // item that was never applied for still shows its deadline.
        const auto application = applicationId.isEmpty() ? std::nullopt : tracking.applicationRecord(applicationId);
        const QString status = application ? textAt(*application, "status") : QString();
        if (application) {
            ++byStatus[status];
            inProgress += oneOf(status, {"preparing", "ready"}) ? 1 : 0;
            submitted += isSubmitted(status) ? 1 : 0;
            accepted += status == QLatin1String("accepted") ? 1 : 0;
            answered += oneOf(status, {"interview", "accepted", "rejected"}) ? 1 : 0;
        }
        const bool archived = flagOf(*record, "archived");
        // The user's own deadline goes before the posting's.
        QString deadline = textAt(*record, "personal_deadline");
        if (deadline.isEmpty())
            if (const auto *entry = catalogueEntry(search, textAt(opportunity, "id")))
                deadline = textAt(*entry, "deadline_on");
        // Only the date part is parsed, so "2030-05-04T18:00" is read as 2030-05-04. An empty or
        // unreadable deadline gives an invalid date, which the next test drops.
        const QDate day = QDate::fromString(deadline.left(10), Qt::ISODate);
        if (!archived && day.isValid() && !isSubmitted(status)) {
            const std::int64_t left = today.daysTo(day);
            // Today counts as 0 days left and is kept, yesterday is -1 and is not. With 7 days
            // left all three windows grow, with 10 the last two, with 20 only the last.
            if (left >= 0 && left <= 30) {
                windows[0] += left <= 7 ? 1 : 0;
                windows[1] += left <= 14 ? 1 : 0;
                ++windows[2];
                json::object item{{"saved_id", jsonText(savedId)}, {"title", jsonText(title)},
                                  {"effective_deadline", jsonText(day.toString(Qt::ISODate))}, {"days_left", left}};
                if (application)
                    item["application_status"] = jsonText(status);
                deadlines.push_back({std::move(item), left});
            }
        }
        if (application && status == QLatin1String("submitted")) {
            // Without an answer a week after sending, a follow-up is due.
            const QDate sentOn = QDate::fromString(textAt(*application, "submitted_on"), Qt::ISODate);
            // Sent on the 1st, a follow-up appears from the 8th on. An application without a
            // readable sending date gets none.
            if (sentOn.isValid() && sentOn.daysTo(today) >= 7)
                followUps.push_back(json::object{{"saved_id", jsonText(savedId)}, {"title", jsonText(title)},
                                                 {"submitted_on", jsonText(sentOn.toString(Qt::ISODate))}});
        }
        if (application)
            if (const auto *list = application->if_contains("events"); list && list->is_array())
                for (const auto &e : list->get_array()) {
                    // The user has finished with an event marked done, so it is left out even when
                    // its time is still to come.
                    if (!e.is_object() || flagOf(e.get_object(), "done"))
                        continue;
                    const QString at = textAt(e.get_object(), "scheduled_at");
                    const QDateTime when = QDateTime::fromString(at, Qt::ISODate);
                    // Compared as moments and not as days, so an event from earlier today is
                    // already gone. The title is copied as it stands, or is an empty string where
                    // the event has none.
                    if (when.isValid() && when >= QDateTime::currentDateTimeUtc())
                        events.emplace_back(at, json::object{{"title", e.get_object().contains("title")
                                                                          ? e.get_object().at("title")
                                                                          : json::value("")},
                                                             {"scheduled_at", jsonText(at)}});
                }
    }
    // The sort is stable, so items due on the same day keep the order in which they were saved.
    std::stable_sort(deadlines.begin(), deadlines.end(),
                     [](const Deadline &a, const Deadline &b) { return a.daysLeft < b.daysLeft; });
    json::array deadlineItems;
    for (auto &d : deadlines)
        deadlineItems.push_back(std::move(d.item));
    std::sort(events.begin(), events.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    json::array upcoming;
    for (auto &e : events)
        upcoming.push_back(std::move(e.second));

    // Every status, in order, the ones without an application at 0.
    json::object statuses;
    // Indexing the map creates a missing status with 0, which gives the full set of keys. A status
    // outside statusOrder() was counted above but does not appear here.
    for (const char *code : statusOrder())
        statuses[code] = byStatus[QString::fromLatin1(code)];

    // Recommendations: the best-scored open opportunities.
    std::vector<const json::object *> open;
    for (const auto &item : catalogue) {
        const QDate day = QDate::fromString(textAt(item, "deadline_on"), Qt::ISODate);
        // A posting is open through its deadline day, and one without a readable deadline counts
        // as open too.
        if (!day.isValid() || today.daysTo(day) >= 0)
            open.push_back(&item);
    }
    std::stable_sort(open.begin(), open.end(),
                     [](const json::object *a, const json::object *b) { return intOf(*a, "score") > intOf(*b, "score"); });
    json::array recommendations;
    for (std::size_t i = 0; i < open.size() && i < 3; ++i) {
        // Works on a copy, since the two fields added below belong to this answer and not to the
        // catalogue entry.
        json::object item = *open[i];
        const QDate day = QDate::fromString(textAt(item, "deadline_on"), Qt::ISODate);
        if (day.isValid())
            item["days_left"] = today.daysTo(day);
        item["is_saved"] = search.savedIds().count(textAt(item, "id")) > 0;
        recommendations.push_back(std::move(item));
    }

    // Activity: the latest runs first.
    const auto runs = search.runsInOrder();
    json::array activity;
    // The runs are walked from the back because the newest stands last; the walk ends after five.
    for (auto it = runs.rbegin(); it != runs.rend() && activity.size() < 5; ++it)
        activity.push_back(json::object{{"id", jsonText((*it)->id)},
                                        {"trigger", "manual"},
                                        {"raw_text", jsonText((*it)->text)},
                                        {"created_at", jsonText((*it)->createdAt)},
                                        {"results_count", search.resultsCount((*it)->id)}});

    // The health of the catalogue's active sources: a disabled one is not read, so its failures are old news.
    std::int64_t active = 0, healthy = 0;
    json::array failing;
    for (const auto &source : sources.items()) {
        if (!flagOf(source, "enabled"))
            continue;
        // Disabled sources never get here, so active equals healthy plus the length of failing,
        // while "total" in the answer counts the disabled ones as well.
        ++active;
        const std::int64_t failures = intOf(source, "consecutive_failures");
        if (failures == 0)
            ++healthy;
        else
            failing.push_back(json::object{{"name", jsonText(textAt(source, "name"))}, {"consecutive_failures", failures}});
    }

    json::object stats{{"submitted", submitted}, {"accepted", accepted}};
    // The rate is left out while nothing has been submitted, which also avoids dividing by zero.
    // With one application each in submitted, interview, accepted and rejected it is 3 / 4 = 0.75.
    if (submitted > 0)
        stats["response_rate"] = double(answered) / double(submitted);

    // A user is new until the first search run, whatever is already saved. A completeness set by a
    // test goes before the profile's own.
    json::object out{
        {"is_new_user", runs.empty()},
        {"profile_completeness", profileCompleteness_.value_or(profileCompleteness)},
        {"counters", json::object{{"discovered", std::int64_t(catalogue.size())},
                                  {"new_since_last_search", fresh},
                                  {"relevant", relevant},
                                  {"saved", std::int64_t(tracking.savedIdsInOrder().size())},
                                  {"in_progress", inProgress},
                                  {"submitted", submitted}}},
        {"deadlines", json::object{{"windows", json::object{{"days_7", windows[0]}, {"days_14", windows[1]}, {"days_30", windows[2]}}},
                                   {"items", std::move(deadlineItems)}}},
        {"recommendations", std::move(recommendations)},
        {"applications", json::object{{"by_status", std::move(statuses)},
                                      {"follow_ups", std::move(followUps)},
                                      {"upcoming_events", std::move(upcoming)}}},
        {"activity", std::move(activity)},
        {"sources", json::object{{"active", active}, {"healthy", healthy}, {"total", std::int64_t(sources.items().size())},
                                 {"failing", std::move(failing)}}},
        {"stats", std::move(stats)},
    };
    return SearchAnswer{200, std::move(out), {}, {}};
}

SearchAnswer DashboardDouble::market(const SearchDouble &search, const SourcesDouble &sources) const
{
    // The failure comes before the fixed answer, so a test that has set both gets the error. The
    // small sample mode, in contrast, changes only the computed answer.
    if (marketMode_ == MarketMode::failure)
        return searchError(500, "internal_error", QStringLiteral("the market statistics could not be computed"));
    if (marketAnswer_)
        return SearchAnswer{200, *marketAnswer_, {}, {}};
    const auto &catalogue = search.opportunities();
    QString since;
    std::vector<std::pair<QString, std::int64_t>> countries, contracts;
    // Counts codes in a list and not in a map, to keep the order in which they were first seen;
    // the ranking below uses that order for ties.
    const auto tally = [](std::vector<std::pair<QString, std::int64_t>> &into, const QString &code) {
        auto it = std::find_if(into.begin(), into.end(), [&](const auto &e) { return e.first == code; });
        if (it == into.end())
            into.emplace_back(code, 1);
        else
            ++it->second;
    };
    for (const auto &item : catalogue) {
        const QString published = textAt(item, "published_on");
        // Dates written year first sort as text in time order, so the smallest string is the
        // earliest publication. Entries without a date are passed over.
        if (!published.isEmpty() && (since.isEmpty() || published < since))
            since = published;
        tally(countries, textAt(item, "country_code"));
        if (item.contains("contract_type"))
            tally(contracts, textAt(item, "contract_type"));
    }
    // Takes its list by value, so sorting leaves the tallies alone. Counts of 4, 9 and 4 come out
    // as 9, 4, 4, the two equal ones in first-seen order, and codes beyond `keep` are dropped.
    const auto ranked = [](std::vector<std::pair<QString, std::int64_t>> entries, std::size_t keep) {
        std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
        json::array out;
        for (std::size_t i = 0; i < entries.size() && i < keep; ++i)
            out.push_back(json::object{{"code", jsonText(entries[i].first)}, {"count", entries[i].second}});
        return out;
    };
    // Only the sample and source figures shrink in this mode. The sample of 12 is below 50, so
    // "sufficient" is false, while countries and contracts are still counted over the whole
    // catalogue. In normal mode a catalogue of 50 entries is just enough.
    const bool small = marketMode_ == MarketMode::smallSample;
    const std::int64_t sample = small ? 12 : std::int64_t(catalogue.size());
    // The catalogue's postings state no skills.
    json::object out{{"sample", sample},
                     {"sources", std::int64_t(small ? 2 : sources.items().size())},
                     {"since", jsonText(since)},
                     {"sufficient", sample >= 50},
                     {"min_sample", 50},
                     {"postings_with_skills", 0},
                     {"skills", json::array{}},
                     {"countries", ranked(countries, 6)},
                     {"contracts", ranked(contracts, 6)}};
    return SearchAnswer{200, std::move(out), {}, {}};
}

} // namespace tsy::enginedouble
