// The Monitors tab: the notice that monitors run only while the application is open,
// then one card per monitor, with their actions.
#pragma once

#include "monitors/monitors_api.h"

#include "kit/actions/screen_action.h"
#include "platform/cells/cells.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace tsy::kit {
class AsyncView;
}

namespace tsy::monitors {

class MonitorCard;

class MonitorsTab : public QWidget {
    Q_OBJECT
public:
    explicit MonitorsTab(cells::Container &container, QWidget *parent = nullptr);

    kit::AsyncView *view() const { return view_; }
    QList<MonitorCard *> cards() const;
    MonitorCard *card(const QString &monitorId) const;

    // Runs the card's engine call with the card's buttons disabled; then reads the list
    // again and shows the message, if any. An error is the snackbar, without refresh.
    void runMonitorAction(MonitorCard *card, QString what, kit::ScreenTask action,
                          std::optional<QString> message = std::nullopt);
    void deleteMonitor(MonitorCard *card);

private:
    QWidget *buildCards(const MonitorList &monitors);
    void fillCards(const MonitorList &monitors);

    cells::Container &container_;
    // Null while the view is being made: with a kept list it fills the cards from inside its constructor.
    kit::AsyncView *view_ = nullptr;
    QPointer<QWidget> list_;
};

} // namespace tsy::monitors
