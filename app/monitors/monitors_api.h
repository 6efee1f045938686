// The monitors and notifications of the engine API: the records the screens show, their
// texts, where a notification leads, the body of a new monitor and the engine calls.
// Widgets never see JSON beyond the opaque maps they hand back.
#pragma once

#include "engine_connection/engine_client.h"
#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QString>
#include <QStringList>
#include <QTime>

#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tsy::monitors {

// One item of GET /monitors.
struct MonitorRecord {
    struct LastRun {
        kit::Checked<QString> startedAt;
        std::optional<std::int64_t> newItems = 0; // none: a malformed count
        std::optional<QString> searchRunId;
    };
    QString id;
    QString name;
    bool enabled = false;
    QString scheduleKind;
    QString scheduleExpr;
    std::optional<std::int64_t> minScore = 0; // 0..100; none: a malformed score
    kit::Checked<QString> nextRunAt;
    std::optional<LastRun> lastRun;
};
MonitorRecord readMonitor(const boost::json::object &object);

// One item of GET /monitors/history.
struct MonitorRunRecord {
    QString status;
    QString name;
    kit::Checked<QString> startedAt;
    std::optional<std::int64_t> newItems = 0; // none: a malformed count
    std::optional<std::int64_t> updatedItems = 0;
    std::optional<QString> searchRunId;
};
MonitorRunRecord readMonitorRun(const boost::json::object &object);

// Where opening a notification leads: a page pushed over the list, or the search run
// reopened in place of it.
struct NotificationTarget {
    enum class How { push, go };
    How how;
    QString location;
    bool operator==(const NotificationTarget &) const = default;
};
// The first of "saved_id", "run_id", "opportunity_id" that is a text usable as one path
// segment; a value of another type, or one that names nothing, is skipped.
std::optional<NotificationTarget> notificationTarget(const boost::json::value &payload);

// One item of GET /notifications.
struct NotificationItem {
    QString id;                 // its text form
    boost::json::value idValue; // sent back as the engine gave it (a text, or a number)
    QString kind;
    QString title;
    std::optional<QString> body;
    kit::Checked<QString> createdAt;
    bool unread = true;
    std::optional<NotificationTarget> target;
};
NotificationItem readNotification(const boost::json::object &object);

// The lists item by item: an item that cannot be read is a failure of its own.
using MonitorList = kit::ItemReads<MonitorRecord>;
using MonitorRunList = kit::ItemReads<MonitorRunRecord>;
using NotificationList = kit::ItemReads<NotificationItem>;
extern const cells::FutureProvider<MonitorList> monitorsProvider;
extern const cells::FutureProvider<MonitorRunList> monitorRunHistoryProvider;
// Fetched again after every mark-read request and on every engine "notification" event.
extern const cells::FutureProvider<NotificationList> notificationsProvider;

// The lines of a monitor card. The schedule's clock (UTC from the engine) is shown in
// local time like the next run, with the weekday named: "Every week: Monday at 09:00".
QString monitorScheduleLine(const text::AppLocalizations &l, const MonitorRecord &monitor);
QString monitorNextRunLine(const text::AppLocalizations &l, const MonitorRecord &monitor);
// Empty without a last run.
QString monitorLastRunLine(const text::AppLocalizations &l, const MonitorRecord &monitor);
// The state of a run, told beside its icon ("completed" → "Completed" / "Terminée"); any
// other state as the engine wrote it.
QString monitorRunStatusLabel(const text::AppLocalizations &l, const QString &status);
// "dd/MM/yyyy HH:mm · 3 new · 1 changed".
QString monitorRunSubtitle(const text::AppLocalizations &l, const MonitorRunRecord &run);
// The body (when there is one) and the date, joined with " · ".
QString notificationSubtitle(const text::AppLocalizations &l, const NotificationItem &item);

// The weekday codes in the order offered, and their labels.
const QStringList &weekdayCodes();
QString weekdayLabel(const text::AppLocalizations &l, const QString &code);
// The schedule as the engine keeps it, in UTC, for a time (and a weekday) the user picked in
// local time: "07:00" for 08:00 at UTC+1, or "fri 06:05" for a weekly schedule.
QString scheduleExpression(const QString &kind, QTime time, const QString &weekday);
// The body of POST /monitors: the whole interpretation with "raw" added, the schedule and
// the minimum score rounded to a whole number.
boost::json::object newMonitorRequest(const QString &name, boost::json::object interpretation, const QString &rawQuery,
                                      const QString &kind, const QString &expression, double minScore);

// The engine calls.
QCoro::Task<MonitorList> fetchMonitors(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<MonitorRunList> fetchMonitorRunHistory(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<NotificationList> fetchNotifications(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> createMonitor(std::shared_ptr<engine::EngineClient> client, boost::json::object request);
QCoro::Task<> updateMonitorEnabled(std::shared_ptr<engine::EngineClient> client, QString id, bool enabled);
QCoro::Task<> runMonitorNow(std::shared_ptr<engine::EngineClient> client, QString id);
QCoro::Task<> deleteMonitor(std::shared_ptr<engine::EngineClient> client, QString id);
// POST /notifications/read: {"ids": [id]} for one item, {} for all.
QCoro::Task<> updateNotificationsRead(std::shared_ptr<engine::EngineClient> client,
                                    std::optional<boost::json::value> id);

} // namespace tsy::monitors
