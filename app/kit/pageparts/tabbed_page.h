// A page of tabs: the heading (with the page's actions at its right), a row of tabs, and
// the shown tab's page under them.
//
//   tabs_ = new kit::TabbedPage({.name = QStringLiteral("saved"),
//                                .title = [] { return text::tx("Sauvegardées", "Saved"); },
//                                .tabs = {{[] { return text::tx("Liste", "List"); }}, …},
//                                .build = [&container](int index) -> QWidget * { … },
//                                .initialTab = args.tab});
//
// A tab's page is built the first time the tab is shown, never before: a tab the user
// does not open costs nothing. A `kept` tab keeps its page (and what the user did in it)
// once built; a `rebuilt` tab's page goes when another tab is shown, so that showing it
// again builds it anew and its data are read again. A `forAWhile` tab's page left stays,
// hidden, for `keepLeftFor` (asked as it is left, as long as the data behind it would be
// kept): shown again meanwhile it comes back as it was left and its data are read again in
// place (`refreshShownData`), so a return costs a paint and not a build; after the delay
// it goes, as a rebuilt one does.
// The first tab shown is the route's "?tab=" held to the tabs: below the first or not a
// number (the route reads it as 0) gives the first, above the last gives the last.
// Choosing another tab later does not change the route.
#pragma once

#include "kit/theme/icons.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QTabBar;
class QTimer;

namespace tsy::kit {

class TabbedPage : public QWidget {
    Q_OBJECT
public:
    enum class Keep { kept, rebuilt, forAWhile };
    struct Tab {
        std::function<QString()> label = {}; // asked again when the language changes
        std::optional<Icon> icon = {};
        Keep keep = Keep::kept;
    };
    struct Args {
        // Names the parts for the tests and the style: "<name>Title", "<name>Tabs".
        QString name = {};
        std::function<QString()> title = {};
        // A line under the title, when given.
        std::function<QString()> subtitle = {};
        std::vector<Tab> tabs = {};
        std::function<QWidget *(int index)> build = {};
        int initialTab = 0;
        // The tab bar takes the focus as a whole: a reader says this name before the tab.
        std::function<QString()> tabsName = {};
        std::vector<QWidget *> actions = {};
        // How long a `forAWhile` tab's page is kept once left; zero or none keeps none.
        std::function<std::chrono::milliseconds()> keepLeftFor = {};
    };
    explicit TabbedPage(Args args, QWidget *parent = nullptr);

    // `tab` held to 0..count-1.
    static int clampedTab(int tab, int count);

    int count() const { return int(tabs_.size()); }
    int currentTab() const;
    // Shows the tab, held to the tabs. A rebuilt page it leaves goes on the next turn of the
    // event loop, so that an action of that page may call it; a tab chosen on the bar removes
    // the page it leaves at once.
    void selectTab(int index);
    QTabBar *tabBar() const { return bar_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *subtitleLabel() const { return subtitle_; }
    // The shown tab's page.
    QWidget *currentPage() const { return page(currentTab()); }
    // The tab's page if it is built, else null.
    QWidget *page(int index) const;

Q_SIGNALS:
    // After the tab's page is in place and shown.
    void tabShown(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showTab(int index);
    // Lets go of the page of tab `index` (deleted now, or later while an action of it may run).
    void dropPage(std::size_t index);
    // Keeps the page of `forAWhile` tab `index`, just left, until its delay is out; whether it did.
    bool keepLeft(std::size_t index);
    // Narrows the tabs' padding when the whole row would not fit at its usual one, so that a
    // long row (the settings' eight tabs in French at 960 pixels) keeps every label whole; a
    // row too long even so scrolls with the bar's arrows.
    void fitTabs();

    std::vector<Tab> tabs_;
    std::function<QWidget *(int)> build_;
    std::vector<QPointer<QWidget>> pages_;
    // The running delay of each `forAWhile` page left, null for the others.
    std::vector<QPointer<QTimer>> expiries_;
    std::function<std::chrono::milliseconds()> keepLeftFor_;
    QLabel *title_;
    QLabel *subtitle_ = nullptr;
    QTabBar *bar_;
    QStackedWidget *stack_;
    bool removeLater_ = false;
};

} // namespace tsy::kit
