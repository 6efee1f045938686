/*
 * Builds the page as one column around a kit::TabbedPage and gives it a factory that makes a tab's
 * widget from its index. The route's tab goes in as initialTab, and the accessors forward to
 * page_, so the screen keeps no tab state of its own.
 */
#include "tracking/saved_screen.h"

#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/tabbed_page.h"
#include "platform/text/text.h"
#include "tracking/application_board.h"
#include "tracking/application_calendar.h"
#include "tracking/saved_list_tab.h"

namespace tsy::tracking {

// The 3 has to match the entries of .tabs and the Tab enum; a further tab also needs its branch in
// .build.
int SavedScreen::clampedTab(int tab) { return kit::TabbedPage::clampedTab(tab, 3); }

SavedScreen::SavedScreen(cells::Container &container, int tab, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SavedScreen"));
    setProperty("tsyPage", true);
    setAttribute(Qt::WA_StyledBackground);

    // The tab left goes with its state (filter, shown month) and its watchers.
    constexpr auto rebuilt = kit::TabbedPage::Keep::rebuilt;
    page_ = new kit::TabbedPage(
        {.name = QStringLiteral("saved"),
         .title = [] { return text::tx("Sauvegardées", "Saved"); },
         .tabs = {{[] { return text::tx("Liste", "List"); }, kit::icons::list, rebuilt},
                  {[] { return text::tx("Tableau", "Board"); }, kit::icons::viewColumn, rebuilt},
                  {[] { return text::tx("Calendrier", "Calendar"); }, kit::icons::calendarToday, rebuilt}},
         .build = [&container](int index) -> QWidget * {
             // The index counts along .tabs, so reordering that list means renumbering Tab. The
             // factory holds the container by reference and runs again on later tab changes, so
             // the container must outlive the page.
             if (index == boardTab)
                 return new ApplicationBoard(container);
             if (index == calendarTab)
                 return new ApplicationCalendar(container);
             return new SavedListTab(container);
         },
         .initialTab = tab,
         .tabsName = [] { return text::tx("Opportunités sauvegardées", "Saved opportunities"); }});
    kit::layout::Column{kit::layout::Grow{page_, 1}}.attachTo(this);
}

QTabBar *SavedScreen::tabBar() const { return page_->tabBar(); }

int SavedScreen::currentTab() const { return page_->currentTab(); }

QWidget *SavedScreen::currentPage() const { return page_->currentPage(); }

} // namespace tsy::tracking
