/*
 * Reads the engine's JSON for monitors, past runs and notifications into plain records, formats
 * those records into French or English display lines, and sends the requests that change them.
 * Each fetch coroutine passes the answer's items through the matching read function, and a
 * provider wraps the fetch with an engine client taken from its Ref. Schedules cross the API as
 * text: scheduleExpression writes it and parseSchedule reads it back, so the two must keep the
 * same form. Both directions depend on the order of weekdayCodes.
 */
#include "monitors/monitors_api.h"

#include "engine_connection/path_encoding.h"
#include "kit/format/code_labels.h"
#include "kit/format/formatters.h"
#include "kit/format/isolate.h"
#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"
#include "kit/format/labelled.h"
#include "kit/navigation/locations.h"
#include "kit/notifications/notification_payload.h"


#include <cmath>
#include <optional>

namespace tsy::monitors {

namespace json = boost::json;
namespace locations = kit::locations;

MonitorRecord readMonitor(const json::object &o)
{
    MonitorRecord m;
    m.id = kit::readStringOr(o, "id");
    m.name = kit::readStringOr(o, "name");
    m.enabled = kit::readBool(o, "enabled");
    m.scheduleKind = kit::readStringOr(o, "schedule_kind");
    m.scheduleExpr = kit::readStringOr(o, "schedule_expr");
    // A missing score becomes 0. The field stays empty only for a malformed one, which the
    // schedule line then shows as a dash instead of a number.
    m.minScore = kit::readPercent(o, "min_score").orWhenMissing(0);
    m.nextRunAt = kit::readDate(o, "next_run_at");
    // Without a "last_run" map lastRun stays empty, and monitorLastRunLine then returns an empty
    // text.
    if (const auto last = kit::readMap(o, "last_run")) {
        MonitorRecord::LastRun run;
        run.startedAt = kit::readDate(*last, "started_at");
        run.newItems = kit::readCount(*last, "new_items").orWhenMissing(0);
        // Only a text opens the run's results.
        const auto *id = last->if_contains("search_run_id");
        if (id && id->is_string())
            run.searchRunId = text::fromUtf8Text(id->get_string());
        m.lastRun = run;
    }
    return m;
}

MonitorRunRecord readMonitorRun(const json::object &o)
{
    MonitorRunRecord r;
    r.status = kit::readStringOr(o, "status");
    r.name = kit::readStringOr(o, "name");
    r.startedAt = kit::readDate(o, "started_at");
    r.newItems = kit::readCount(o, "new_items").orWhenMissing(0);
    r.updatedItems = kit::readCount(o, "updated_items").orWhenMissing(0);
    const auto *id = o.if_contains("search_run_id");
    // An absent key gives a null pointer, while a JSON null or a number fails is_string. In these
    // cases searchRunId stays empty.
    if (id && id->is_string())
        r.searchRunId = text::fromUtf8Text(id->get_string());
    return r;
}

std::optional<NotificationTarget> notificationTarget(const json::value &payload)
{
    using How = NotificationTarget::How;
    // The order of these tests is the priority. An id that gives no location falls through to the
    // next key instead of ending the search.
    if (const auto id = kit::notificationPayloadId(payload, "saved_id"))
        if (const auto location = locations::savedItem(*id))
            return NotificationTarget{How::push, *location};
    // This case returns as soon as the id is read, with no location test. A payload with both
    // "run_id" and "opportunity_id" therefore leads to the search run, and the opportunity is not
    // looked at.
    if (const auto id = kit::notificationPayloadId(payload, "run_id"))
        return NotificationTarget{How::go, locations::search(std::nullopt, *id)};
    if (const auto id = kit::notificationPayloadId(payload, "opportunity_id"))
        if (const auto location = locations::opportunity(*id))
            return NotificationTarget{How::push, *location};
    return std::nullopt;
}

NotificationItem readNotification(const json::object &o)
{
    NotificationItem n;
    // The id is sent back as it came, even a number.
    if (const auto *id = o.if_contains("id"); id && !id->is_null()) {
        // Two forms are kept: the text for use as a key, and the raw value for the mark-read
        // request. An id of 42 is thus sent as the number 42, not as "42". Without an id they stay
        // an empty text and a JSON null.
        n.id = kit::jsonTextForm(*id);
        n.idValue = *id;
    }
    n.kind = kit::readStringOr(o, "kind");
    n.title = kit::readStringOr(o, "title");
    n.body = kit::readString(o, "body");
    n.createdAt = kit::readDate(o, "created_at");
    const auto *read = o.if_contains("read_at");
    // Unread means that "read_at" is missing or null. A value of another kind counts as read,
    // since its content is not checked here.
    n.unread = !read || read->is_null();
    if (const auto *payload = o.if_contains("payload"))
        n.target = notificationTarget(*payload);
    return n;
}

// The client is taken by value, so the coroutine's own shared_ptr keeps it alive while the request
// is awaited.
QCoro::Task<MonitorList> fetchMonitors(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/monitors"));
    co_return kit::readEach<MonitorRecord>(kit::readItems(answer), readMonitor);
}

// Invalidated after a monitor is created, switched, run or deleted, which is how the Monitors tab
// gets its new list.
const cells::FutureProvider<MonitorList> monitorsProvider{
    "monitors",
    [](cells::Ref ref) { return fetchMonitors(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

QCoro::Task<MonitorRunList> fetchMonitorRunHistory(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/monitors/history"));
    co_return kit::readEach<MonitorRunRecord>(kit::readItems(answer), readMonitorRun);
}

const cells::FutureProvider<MonitorRunList> monitorRunHistoryProvider{
    "monitorRunHistory",
    [](cells::Ref ref) { return fetchMonitorRunHistory(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

QCoro::Task<NotificationList> fetchNotifications(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/notifications"));
    co_return kit::readEach<NotificationItem>(kit::readItems(answer), readNotification);
}

const cells::FutureProvider<NotificationList> notificationsProvider{
    "notifications",
    [](cells::Ref ref) { return fetchNotifications(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

namespace {
// An empty optional stands for a malformed count, so it must not be shown as 0, which is a real
// result.
QString countOrDash(std::optional<std::int64_t> count) { return count ? QString::number(*count) : kit::noValueText(); }

// Uses the same "HH:mm" pattern as parseSchedule, so a clock text written here can be parsed
// again.
QString clockText(QTime time) { return time.toString(QStringLiteral("HH:mm")); }

// A schedule's weekday (1 Monday … 7 Sunday, 0 for every day) and clock time.
struct ScheduleAt {
    int isoDay = 0;
    QTime time;
};

// "08:00" for daily, "mon 08:00" for weekly; nothing when the text is not one.
std::optional<ScheduleAt> parseSchedule(const QString &kind, const QString &expression)
{
    // A kind other than "weekly" is parsed as daily, so the caller has to check the kind first.
    const bool weekly = kind == QLatin1String("weekly");
    const QStringList parts = expression.split(QLatin1Char(' '));
    // The split keeps empty parts: "mon  08:00" with two spaces gives three parts and is refused.
    if (parts.size() != (weekly ? 2 : 1))
        return std::nullopt;
    const QTime time = QTime::fromString(parts.back(), QStringLiteral("HH:mm"));
    // indexOf gives -1 for an unknown code, so adding 1 turns it into 0, which the next test
    // refuses for a weekly schedule. "mon" gives 0 + 1 = 1 and "fri" gives 4 + 1 = 5.
    const int isoDay = weekly ? int(weekdayCodes().indexOf(parts.front())) + 1 : 0;
    if (!time.isValid() || (weekly && isoDay == 0))
        return std::nullopt;
    return ScheduleAt{isoDay, time};
}

} // namespace

// Builds the line in two steps: the schedule, parsed when possible and otherwise as the engine
// wrote it, then the minimum score. Weekly with "mon 09:00" and a score of 40 gives "Every week:
// Monday at 09:00 · minimum score 40".
QString monitorScheduleLine(const text::AppLocalizations &l, const MonitorRecord &m)
{
    const bool daily = m.scheduleKind == QLatin1String("daily");
    const bool weekly = m.scheduleKind == QLatin1String("weekly");
    // Other kinds skip the parser, because it would take an expression such as "08:00" for a daily
    // one whatever the kind says.
    const auto at = daily || weekly ? parseSchedule(m.scheduleKind, m.scheduleExpr) : std::nullopt;
    QString line;
    // The clock is the computer's own, as the user picked it: the engine runs the monitor at
    // that local time, and "next_run_at" (UTC) is shown in local time too.
    if (at) {
        line = daily ? l.pick("Tous les jours à ", "Every day at ") + clockText(at->time)
                     : kit::labelled(l, {"Chaque semaine", "Every week"},
                                     kit::weekdayName(l, at->isoDay) + l.pick(" à ", " at ") + clockText(at->time));
    } else if (daily) {
        // The kind is known but its expression could not be parsed, so the raw text takes the
        // place of the clock.
        line = l.pick("Tous les jours à ", "Every day at ") + m.scheduleExpr;
    } else if (weekly) {
        line = kit::labelled(l, {"Chaque semaine", "Every week"}, m.scheduleExpr);
    } else {
        line = m.scheduleExpr;
    }
    return line + l.pick(" · score minimal ", " · minimum score ") + countOrDash(m.minScore);
}

QString monitorNextRunLine(const text::AppLocalizations &l, const MonitorRecord &m)
{
    return kit::labelled(l, {"Prochaine exécution", "Next run"}, kit::formatDateTime(l, m.nextRunAt));
}

QString monitorLastRunLine(const text::AppLocalizations &l, const MonitorRecord &m)
{
    // Must come before the next line, which dereferences lastRun.
    if (!m.lastRun)
        return {};
    return kit::labelled(l, {"Dernière exécution", "Last run"}, kit::formatDateTime(l, m.lastRun->startedAt))
           + QStringLiteral(" · ") + countOrDash(m.lastRun->newItems) + l.pick(" nouvelles", " new");
}

namespace {
// Each row is the code, the French label and the English label, the same language order as in
// l.pick.
constexpr kit::CodeLabel kRunStatuses[] = {
    {"completed", "Terminée", "Completed"}, {"failed", "Échouée", "Failed"},   {"running", "En cours", "Running"},
    {"queued", "En attente", "Queued"},     {"partial", "Terminée en partie", "Partly completed"},
    {"cancelled", "Annulée", "Cancelled"},
};
} // namespace

QString monitorRunStatusLabel(const text::AppLocalizations &l, const QString &status)
{
    return kit::codeLabelOr(l, kRunStatuses, status);
}

QString monitorRunSubtitle(const text::AppLocalizations &l, const MonitorRunRecord &r)
{
    return kit::formatDateTime(l, r.startedAt) + QStringLiteral(" · ") + countOrDash(r.newItems)
           + l.pick(" nouvelles · ", " new · ") + countOrDash(r.updatedItems) + l.pick(" modifiées", " changed");
}

QString notificationSubtitle(const text::AppLocalizations &l, const NotificationItem &n)
{
    // A missing body is passed as an empty text, so the line is then the date alone.
    return kit::joinLine({n.body.value_or(QString()), kit::formatDateTime(l, n.createdAt)});
}

// The order carries meaning: index + 1 is the ISO weekday number in parseSchedule and
// weekdayLabel, so moving a code would show the wrong day. The list is a function static, so the
// returned reference stays valid for callers.
const QStringList &weekdayCodes()
{
    static const QStringList codes{QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed"),
                                   QStringLiteral("thu"), QStringLiteral("fri"), QStringLiteral("sat"),
                                   QStringLiteral("sun")};
    return codes;
}

QString weekdayLabel(const text::AppLocalizations &l, const QString &code)
{
    const qsizetype i = weekdayCodes().indexOf(code);
    // "wed" is at index 2 and gives day 3. An unknown code is shown unchanged.
    return i < 0 ? code : kit::weekdayName(l, int(i) + 1, true);
}

// Gives the clock alone, or the weekday code, one space and the clock for "weekly"; the weekday is
// ignored for other kinds. Weekly, 06:05 and "fri" give "fri 06:05", which parseSchedule reads
// back as day 5 and 06:05.
QString scheduleExpression(const QString &kind, QTime time, const QString &weekday)
{
    // Only the hour and minute are kept, as given, with no time zone conversion. The time must be
    // valid: an invalid one formats as an empty text.
    const QString clock = clockText(QTime(time.hour(), time.minute()));
    if (kind == QLatin1String("weekly"))
        return weekday + QLatin1Char(' ') + clock;
    return clock;
}

json::object newMonitorRequest(const QString &name, json::object interpretation, const QString &rawQuery,
                               const QString &kind, const QString &expression, double minScore)
{
    // Written into this function's own copy of the interpretation, and it replaces a "raw" key
    // already there.
    interpretation["raw"] = rawQuery.toStdString();
    // lround rounds halves away from zero, so a score of 62.5 is sent as 63 and 62.4 as 62.
    return json::object{{"name", name.toStdString()},
                        {"filters", std::move(interpretation)},
                        {"schedule_kind", kind.toStdString()},
                        {"schedule_expr", expression.toStdString()},
                        {"min_score", std::int64_t(std::lround(minScore))}};
}

QCoro::Task<> createMonitor(std::shared_ptr<engine::EngineClient> client, json::object request)
{
    co_await client->postJson(QStringLiteral("/monitors"), json::value(std::move(request)));
}

QCoro::Task<> updateMonitorEnabled(std::shared_ptr<engine::EngineClient> client, QString id, bool enabled)
{
    // The id is encoded so that a character such as "/" in it cannot split the path into more
    // segments.
    const QString path = QStringLiteral("/monitors/") + engine::encodePathSegment(id);
    // Only the changed field is sent; the name, schedule and filters are not part of this request.
    json::object body{{"enabled", enabled}};
    co_await client->patchJson(path, std::move(body));
}

QCoro::Task<> runMonitorNow(std::shared_ptr<engine::EngineClient> client, QString id)
{
    const QString path = QStringLiteral("/monitors/") + engine::encodePathSegment(id) + QStringLiteral("/run");
    co_await client->postJson(path);
}

QCoro::Task<> deleteMonitor(std::shared_ptr<engine::EngineClient> client, QString id)
{
    const QString path = QStringLiteral("/monitors/") + engine::encodePathSegment(id);
    co_await client->deleteRequest(path);
}

QCoro::Task<> updateNotificationsRead(std::shared_ptr<engine::EngineClient> client, std::optional<json::value> id)
{
    json::object body;
    // Only the absence of the optional selects the form that marks everything read. A caller with
    // one item must pass that item's idValue, or the whole list is marked.
    if (id)
        body["ids"] = json::array{*id};
    co_await client->postJson(QStringLiteral("/notifications/read"), json::value(std::move(body)));
}

} // namespace tsy::monitors
