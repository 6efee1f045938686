// The settings screen: eight tabs in a row that scrolls sideways, the shown tab's page
// under it. A tab's page is built when first shown; left, it stays hidden for as long as the
// data behind it would be kept, and a return meanwhile shows it as it was, its data read
// again in place. After that delay the page goes, and showing the tab again builds it anew.
#pragma once

#include "platform/cells/cells.h"

#include <QWidget>

#include <functional>

class QTabBar;

namespace tsy::kit {
class TabbedPage;
}

namespace tsy::settings {

enum class SettingsTab { account, preferences, privacy, ai, sync, backups, maintenance, about };
inline constexpr int kSettingsTabCount = 8;

// Builds a tab's page. Features whose tab lives in their own folder (AI, sync) give
// it here once at start; a tab without one shows a page naming it.
using SettingsTabFactory = std::function<QWidget *(cells::Container &container)>;
void registerSettingsTab(SettingsTab tab, SettingsTabFactory factory);

// The tab's label in the active language.
QString settingsTabLabel(SettingsTab tab);

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    // initialTab is clamped into the eight tabs.
    SettingsScreen(cells::Container &container, int initialTab, QWidget *parent = nullptr);

    int currentTab() const;
    void selectTab(int index);
    QTabBar *tabBar() const;
    // The page of the shown tab.
    QWidget *currentPage() const;

private:
    kit::TabbedPage *page_;
};

} // namespace tsy::settings
