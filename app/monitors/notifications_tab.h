// The notifications list: Mark all as read, then one card per notification. Opening one
// marks it read and leads to its page; the engine's "notification" events refresh it.
#pragma once

#include "monitors/monitors_api.h"

#include "platform/cells/cells.h"

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace tsy::kit {
class AsyncView;
}

namespace tsy::monitors {

class NotificationRow;

class NotificationsTab : public QWidget {
    Q_OBJECT
public:
    explicit NotificationsTab(cells::Container &container, QWidget *parent = nullptr);

    kit::AsyncView *view() const { return view_; }
    QPushButton *markAllButton() const;
    QList<NotificationRow *> rows() const;

    // Marks the item read, then opens its page (a failure shows the error snackbar and stays).
    void openNotification(NotificationItem item);
    void markAllNotificationsRead();

private:
    QWidget *buildList(const NotificationList &items);
    void fillRows(const NotificationList &items);

    cells::Container &container_;
    kit::AsyncView *view_;
    QPointer<QWidget> list_;
};

} // namespace tsy::monitors
