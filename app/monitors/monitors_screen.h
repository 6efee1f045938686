// The monitors screen: the header (History, New monitor) and two tabs, the monitors and
// the notifications. Only the shown tab exists, so showing a tab reads its list anew.
#pragma once

#include "platform/cells/cells.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QTabBar;

namespace tsy::kit {
class TabbedPage;
}

namespace tsy::monitors {

class MonitorsScreen : public QWidget {
    Q_OBJECT
public:
    explicit MonitorsScreen(cells::Container &container, QWidget *parent = nullptr);

    QTabBar *tabBar() const;
    QPushButton *historyButton() const { return history_; }
    QPushButton *newMonitorButton() const { return create_; }
    QWidget *currentPage() const;

    // Opens the editor; once the engine has the new monitor, the list is read again.
    void createMonitor();
    void openHistory();

private:
    cells::Container &container_;
    QPushButton *history_;
    QPushButton *create_;
    kit::TabbedPage *page_;
};

} // namespace tsy::monitors
