/*
 * Keeps monitors, run history and notifications as three lists of JSON objects, and answers from
 * them directly. A run passes through in order: searchFor builds the query, runStarted puts a
 * "running" entry at the front of the history, and runEnded finds that entry by its search run id,
 * completes it, updates the monitor and adds a notification. The lists are linked by ids stored in
 * the objects, so a monitor can be removed while its run goes on. The constructor seeds the lists
 * with complete and sparse items alike.
 */
#include "monitors_store.h"
#include "answer_json.h"

#include "listed_items.h"

#include <algorithm>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {
std::string monitorsNowIso() { return utf8(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)); }
// A weekly schedule's day codes, Monday first.
const QStringList &scheduleDays()
{
    // The order matters: nextRunAt turns an index into a day number by adding 1, so "mon" at index
    // 0 becomes 1, Qt's number for Monday.
    static const QStringList days{QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed"), QStringLiteral("thu"),
                                  QStringLiteral("fri"), QStringLiteral("sat"), QStringLiteral("sun")};
    return days;
}
// Daily takes "08:00", weekly takes "mon 08:00" with exactly one space, since a second space would
// make a third part. The kind itself is checked by create.
bool validExpression(const QString &kind, const QString &expr)
{
    QString clock = expr;
    if (kind == QLatin1String("weekly")) {
        const QStringList parts = expr.split(QLatin1Char(' '));
        if (parts.size() != 2 || !scheduleDays().contains(parts[0]))
            return false;
        clock = parts[1];
    }
    // The length test insists on two digits for the hour as well: "8:00" has four characters and
    // is refused.
    return QTime::fromString(clock, QStringLiteral("HH:mm")).isValid() && clock.size() == 5;
}

// The engine runs a monitor at the schedule's clock time on this computer: the next such
// moment after now, in UTC.
std::string nextRunAt(const QString &kind, const QString &expr)
{
    const QStringList parts = expr.split(QLatin1Char(' '));
    const QTime time = QTime::fromString(parts.back(), QStringLiteral("HH:mm"));
    // 0 means that any day will do. An unknown weekly day code also ends as 0, because indexOf
    // gives -1 for it.
    const int isoDay = kind == QLatin1String("weekly") && parts.size() == 2 ? int(scheduleDays().indexOf(parts.front())) + 1 : 0;
    const QDateTime now = QDateTime::currentDateTime();
    // Starts from today at the wanted local time, or at 08:00 when the time can't be read.
    QDateTime next(now.date(), time.isValid() ? time : QTime(8, 0));
    // Moves on a day at a time until the moment is in the future and on the right day. On a
    // Wednesday at 10:00, "mon 08:00" starts at Wednesday 08:00 and takes five steps to Monday. A
    // moment equal to now counts as past.
    while (next <= now || (isoDay > 0 && next.date().dayOfWeek() != isoDay))
        next = QDateTime(next.date().addDays(1), next.time());
    return utf8(next.toUTC().toString(Qt::ISODate));
}
} // namespace

MonitorsDouble::MonitorsDouble()
{
    // The first monitor has every field that create writes plus a last run, with "enabled" as the
    // number 1. The second leaves out "enabled", "min_score", "next_run_at" and "last_run", so a
    // client meets absent fields too. The next run is computed, because a fixed date would one day
    // lie in the past.
    monitors_ = {
        json::object{{"id", "mon-internships"}, {"name", "Stages à Douala"}, {"enabled", 1}, {"schedule_kind", "daily"},
                     {"schedule_expr", "08:00"}, {"min_score", 60}, {"next_run_at", nextRunAt(QStringLiteral("daily"), QStringLiteral("08:00"))},
                     {"last_run", json::object{{"started_at", "2026-12-16T07:00:00Z"}, {"new_items", 4}}},
                     {"filters", json::object{{"raw", "stage en informatique à Douala"}, {"filters", json::object{}}}}},
        json::object{{"id", "mon-scholarships"}, {"name", "Bourses de master"}, {"schedule_kind", "weekly"},
                     {"schedule_expr", "mon 08:00"},
                     {"filters", json::object{{"raw", "bourse de master"}, {"filters", json::object{}}}}},
    };
    // Newest first, the order runStarted keeps by inserting at the front. The failed entry has no
    // counts.
    history_ = {
        json::object{{"status", "completed"}, {"name", "Stages à Douala"}, {"started_at", "2026-12-16T07:00:00Z"},
                     {"new_items", 4}, {"updated_items", 1}},
        json::object{{"status", "failed"}, {"name", "Bourses de master"}, {"started_at", "2026-12-14T07:00:00Z"}},
    };
    // Unread appears in two forms, "read_at" null and "read_at" absent, and markRead treats them
    // alike. Ids and "saved_id" occur both as text and as numbers, and the last item has neither a
    // kind nor a date.
    notifications_ = {
        json::object{{"id", "n1"}, {"kind", "deadline"}, {"title", "Date limite dans 3 jours"},
                     {"body", "Bourse Eiffel"}, {"created_at", "2026-12-16T09:15:00Z"}, {"read_at", nullptr},
                     {"payload", json::object{{"saved_id", "a/b"}, {"run_id", "run-old"}}}},
        json::object{{"id", "n2"}, {"kind", "new_opportunities"}, {"title", "Stages à Douala : 4 nouvelles"},
                     {"body", "4 opportunités nouvelles"}, {"created_at", "2026-12-16T07:05:00Z"},
                     {"read_at", "2026-12-16T08:00:00Z"}, {"payload", json::object{{"run_id", "run-42"}, {"monitor_id", "mon-internships"}}}},
        json::object{{"id", 7}, {"kind", "opportunity_changed"}, {"title", "Une offre a changé"},
                     {"created_at", "2026-12-15T18:00:00Z"}, {"payload", json::object{{"opportunity_id", "opp-1"}}}},
        json::object{{"id", "n4"}, {"kind", "source_failure"}, {"title", "Campus France ne répond plus"},
                     {"created_at", "2026-12-15T12:00:00Z"}, {"read_at", "2026-12-15T13:00:00Z"},
                     {"payload", json::object{{"source_id", "src-campus-france"}}}},
        json::object{{"id", "n5"}, {"kind", "monitor_failed"}, {"title", "La veille Bourses de master a échoué"},
                     {"created_at", "2026-12-14T07:01:00Z"}, {"payload", json::object{{"monitor_id", "mon-scholarships"}}}},
        json::object{{"id", "n6"}, {"kind", "saved_reminder"}, {"title", "Pensez à relancer"},
                     {"payload", json::object{{"saved_id", 12}, {"run_id", "run-12"}}}},
        json::object{{"id", "n7"}, {"title", "Bienvenue"}},
    };
}

json::object MonitorsDouble::monitors() const { return itemsAnswer(monitors_); }

json::object MonitorsDouble::history() const { return itemsAnswer(history_); }

json::object MonitorsDouble::notifications() const { return itemsAnswer(notifications_); }

std::optional<json::object> MonitorsDouble::create(const json::object &body)
{
    const QString name = textAt(body, "name");
    const QString kind = textAt(body, "schedule_kind");
    const QString expr = textAt(body, "schedule_expr");
    const auto *filters = body.if_contains("filters");
    const auto *score = body.if_contains("min_score");
    // "min_score" is required and must be a JSON integer from 0 to 100, both ends included, so
    // 60.5 is refused. Inside "filters" only the presence of "raw" is checked, not its type. The
    // expression is tested after the kind, which decides its form.
    if (name.trimmed().isEmpty() || !filters || !filters->is_object() || !filters->as_object().contains("raw")
        || (kind != QLatin1String("daily") && kind != QLatin1String("weekly")) || !validExpression(kind, expr) || !score
        || !score->is_int64() || score->get_int64() < 0 || score->get_int64() > 100)
        return std::nullopt;
    // The monitor is built from the checked fields alone: other keys of the body are dropped, and
    // "enabled" starts as true whatever the body says. The counter never goes back, so a removed
    // monitor's "m1" is not given out again.
    json::object monitor{{"id", utf8(QStringLiteral("m%1").arg(nextMonitor_++))},
                         {"name", utf8(name)},
                         {"enabled", true},
                         {"schedule_kind", utf8(kind)},
                         {"schedule_expr", utf8(expr)},
                         {"min_score", score->get_int64()},
                         {"next_run_at", nextRunAt(kind, expr)},
                         {"filters", filters->as_object()}};
    monitors_.push_back(monitor);
    return monitor;
}

const json::object *MonitorsDouble::find(const QString &id) const { return findListed(monitors_, id); }

const json::object *MonitorsDouble::patch(const QString &id, const json::object &body)
{
    return patchListed(monitors_, id, body);
}

bool MonitorsDouble::remove(const QString &id)
{
    // The size before and after tells whether the id was there.
    const auto before = monitors_.size();
    std::erase_if(monitors_, [&](const json::object &m) { return textAt(m, "id") == id; });
    return monitors_.size() != before;
}

json::object MonitorsDouble::searchFor(const QString &id) const
{
    const json::object *m = find(id);
    json::object filters;
    QString raw;
    if (m) {
        // Criteria are nested: the monitor's "filters" holds the text "raw" and, optionally, an
        // inner "filters" object, which is the part handed to the search.
        if (const auto *f = m->if_contains("filters"); f && f->is_object()) {
            raw = textAt(f->as_object(), "raw");
            if (const auto *inner = f->as_object().if_contains("filters"); inner && inner->is_object())
                filters = inner->as_object();
        }
    }
    // An unknown id or an empty "raw" still gives a search with a text, "monitor", so callers that
    // care must check the id first.
    return json::object{{"text", utf8(raw.isEmpty() ? QStringLiteral("monitor") : raw)}, {"filters", std::move(filters)}};
}

void MonitorsDouble::runStarted(const QString &id, const QString &runId)
{
    const json::object *m = find(id);
    if (!m)
        return;
    // The name is copied, so the entry keeps the one the monitor had at the start of the run.
    // "search_run_id" is the key runEnded looks for.
    history_.insert(history_.begin(), json::object{{"status", "running"},
                                                   {"name", utf8(textAt(*m, "name"))},
                                                   {"started_at", monitorsNowIso()},
                                                   {"monitor_id", utf8(id)},
                                                   {"search_run_id", utf8(runId)}});
}

std::optional<json::object> MonitorsDouble::runEnded(const QString &runId, const QString &status, int found)
{
    auto entry = std::find_if(history_.begin(), history_.end(),
                              [&](const json::object &h) { return textAt(h, "search_run_id") == runId; });
    // The run was not started through a monitor: nothing is changed and no notification is made.
    if (entry == history_.end())
        return std::nullopt;
    // A partial run counts as completed, and any status other than these two as failed.
    const bool ok = status == QLatin1String("completed") || status == QLatin1String("partial");
    (*entry)["status"] = ok ? "completed" : "failed";
    (*entry)["new_items"] = found;
    (*entry)["updated_items"] = 0;
    const QString monitorId = textAt(*entry, "monitor_id");
    const QString name = textAt(*entry, "name");
    // If the monitor was removed during its run, this loop changes nothing, while the history
    // entry and the notification are still written.
    for (auto &m : monitors_)
        if (textAt(m, "id") == monitorId)
            m["last_run"] = json::object{{"started_at", (*entry)["started_at"]}, {"new_items", found}, {"search_run_id", utf8(runId)}};
    // With 3 results for "Stages à Douala" the title reads "Stages à Douala : 3 nouvelles".
    const std::string title = utf8(name + QStringLiteral(" : %1 nouvelles").arg(found));
    const std::string body = utf8(QStringLiteral("%1 opportunités nouvelles").arg(found));
    const json::object payload{{"run_id", utf8(runId)}, {"monitor_id", utf8(monitorId)}};
    // Numbering starts at 100, clear of the seeded "n1" to "n7".
    const std::string id = utf8(QStringLiteral("n%1").arg(nextNotification_++));
    notifications_.insert(notifications_.begin(), json::object{{"id", id},
                                                               {"kind", "new_opportunities"},
                                                               {"title", title},
                                                               {"body", body},
                                                               {"created_at", monitorsNowIso()},
                                                               {"read_at", nullptr},
                                                               {"payload", payload}});
    // The event repeats the id, texts and payload of the stored notification, so a client can
    // match the two. "native" is in the event alone.
    return json::object{{"id", id}, {"kind", "new_opportunities"}, {"native", true},
                        {"title", title}, {"body", body}, {"payload", payload}};
}

bool MonitorsDouble::markRead(const json::object &body)
{
    // Marking everything leaves items that were already read with their first "read_at".
    if (body.empty()) {
        for (auto &n : notifications_)
            if (!n.contains("read_at") || n.at("read_at").is_null())
                n["read_at"] = monitorsNowIso();
        return true;
    }
    const auto *ids = body.if_contains("ids");
    // "ids" must be an array and the only key, so a misspelt or extra key is refused before
    // anything is marked.
    if (!ids || !ids->is_array() || body.size() != 1)
        return false;
    // Ids are compared as JSON values: 7 matches the seeded numeric id, "7" does not. Unknown ids
    // are skipped, an empty array marks nothing, and an item named here gets a new time even if it
    // was read before.
    for (const auto &id : ids->as_array())
        for (auto &n : notifications_)
            if (n.contains("id") && n.at("id") == id)
                n["read_at"] = monitorsNowIso();
    return true;
}

} // namespace tsy::enginedouble
