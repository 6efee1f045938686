// The automatic applications screen: its Emergency Stop, always at hand whatever the tabs
// show, and four tabs: the overview, the rules, the sending account and the journal.
#pragma once

#include "platform/cells/cells.h"

#include <QWidget>

class QPushButton;
class QTabBar;

namespace tsy::kit {
class TabbedPage;
}

namespace tsy::automation {

class AutomationScreen : public QWidget {
    Q_OBJECT
public:
    enum Tab { overview = 0, rules = 1, account = 2, journal = 3 };
    explicit AutomationScreen(cells::Container &container, QWidget *parent = nullptr);

    QPushButton *stopButton() const { return stop_; }
    QTabBar *tabBar() const;
    kit::TabbedPage *tabs() const { return page_; }
    QWidget *page(int tab) const;
    void selectTab(int tab);

private:
    cells::Container &container_;
    QPushButton *stop_;
    kit::TabbedPage *page_;
};

} // namespace tsy::automation
