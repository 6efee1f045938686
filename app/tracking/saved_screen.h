// The page of "/saved": the heading, three tabs (the list of tracked opportunities, the
// board of applications, the calendar of their dates) and the shown tab below them. The
// route's tab opens first; only the shown tab exists, so showing a tab reads it anew.
#pragma once

#include "platform/cells/cells.h"

#include <QPointer>
#include <QWidget>

class QTabBar;

namespace tsy::kit {
class TabbedPage;
}

namespace tsy::tracking {

class SavedScreen : public QWidget {
    Q_OBJECT
public:
    enum Tab { listTab = 0, boardTab = 1, calendarTab = 2 };

    // `tab` as the route gave it, held to 0..2.
    SavedScreen(cells::Container &container, int tab, QWidget *parent = nullptr);

    static int clampedTab(int tab);
    QTabBar *tabBar() const;
    int currentTab() const;
    QWidget *currentPage() const;

private:
    kit::TabbedPage *page_;
};

} // namespace tsy::tracking
