// Monitors and notifications in the double: monitors created, switched and deleted, the
// history of their runs, and the notifications list, seeded with every kind, read and
// unread items, every payload key and a numeric id. A monitor's run is a search run of
// the search store; its end completes the history entry and adds a "new_opportunities"
// notification (monitors_routes.cpp pushes the "notification" event).
#pragma once

#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QString>

#include <boost/json.hpp>

#include <optional>
#include <vector>

namespace tsy::enginedouble {

class MonitorsDouble {
public:
    MonitorsDouble();

    // --- the API
    boost::json::object monitors() const;
    boost::json::object history() const;
    boost::json::object notifications() const;
    // POST /monitors: the new monitor, or nothing when the body is not a valid request.
    std::optional<boost::json::object> create(const boost::json::object &body);
    // PATCH /monitors/<id>: the monitor as it is now, or null for an unknown id.
    const boost::json::object *patch(const QString &id, const boost::json::object &body);
    bool remove(const QString &id);
    const boost::json::object *find(const QString &id) const;
    // The search a run of the monitor asks for: {"text": its "raw", "filters": its criteria}.
    boost::json::object searchFor(const QString &id) const;
    // A run of the monitor began as the search run `runId`.
    void runStarted(const QString &id, const QString &runId);
    // The search run ended with `found` results: the history entry is completed, the monitor's
    // last run set, and a notification added. The data of the "notification" event, or
    // nothing when the run was no monitor's.
    std::optional<boost::json::object> runEnded(const QString &runId, const QString &status, int found);
    // POST /notifications/read: {"ids": [...]} marks those, {} marks all; false for another body.
    bool markRead(const boost::json::object &body);

    // --- control and inspection
    void setMonitors(std::vector<boost::json::object> items) { monitors_ = std::move(items); }
    void setHistory(std::vector<boost::json::object> items) { history_ = std::move(items); }
    void setNotifications(std::vector<boost::json::object> items) { notifications_ = std::move(items); }
    const std::vector<boost::json::object> &notificationItems() const { return notifications_; }
    const std::vector<boost::json::object> &monitorItems() const { return monitors_; }

private:
    std::vector<boost::json::object> monitors_;
    std::vector<boost::json::object> history_;
    std::vector<boost::json::object> notifications_;
    int nextMonitor_ = 1;
    int nextNotification_ = 100;
};

} // namespace tsy::enginedouble
