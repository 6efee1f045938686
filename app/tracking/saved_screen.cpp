#include "tracking/saved_screen.h"

#include "kit/a11y/accessibility.h"
#include "kit/actions/action_text.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/icons.h"
#include "kit/pageparts/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"
#include "tracking/application_board.h"
#include "tracking/application_calendar.h"
#include "tracking/saved_list_tab.h"

#include <QFrame>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tsy::tracking {

namespace {
} // namespace

int SavedScreen::clampedTab(int tab) { return std::clamp(tab, int(listTab), int(calendarTab)); }

SavedScreen::SavedScreen(cells::Container &container, int tab, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("SavedScreen"));
    setProperty("tsyPage", true);
    setAttribute(Qt::WA_StyledBackground);

    auto *title = kit::styledLabel({}, &kit::TextStyles::headlineSmall);
    title->setObjectName(QStringLiteral("savedTitle"));
    kit::markHeading(title);
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("savedTabs"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    for (int i = 0; i < 3; ++i)
        tabs_->addTab(QString());
    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    pageSlot_ = new QVBoxLayout;
    pageSlot_->setContentsMargins(0, 0, 0, 0);

    const QMargins sides{kit::Padding::page.left(), kit::Padding::page.top(), kit::Padding::page.right(), 0};
    using namespace kit::layout;
    Column{Column{title, Gap::field, Align{tabs_, Qt::AlignLeft}}.padding(sides), separator, Grow{pageSlot_, 1}}.attachTo(this);

    kit::onThemeChanged(this, [this] {
        const QColor color = kit::currentTheme().scheme.onSurfaceVariant;
        tabs_->setTabIcon(listTab, kit::glyphIcon(kit::icons::list, 18, color));
        tabs_->setTabIcon(boardTab, kit::glyphIcon(kit::icons::viewColumn, 18, color));
        tabs_->setTabIcon(calendarTab, kit::glyphIcon(kit::icons::calendarToday, 18, color));
    });
    text::onLanguageChanged(this, [this, title] {
        title->setText(text::tx("Sauvegardées", "Saved"));
        tabs_->setAccessibleName(text::tx("Opportunités sauvegardées", "Saved opportunities"));
        tabs_->setTabText(listTab, kit::actionText(text::tx("Liste", "List")));
        tabs_->setTabText(boardTab, kit::actionText(text::tx("Tableau", "Board")));
        tabs_->setTabText(calendarTab, kit::actionText(text::tx("Calendrier", "Calendar")));
    });
    // Read once: choosing another tab later does not change the route.
    const int first = clampedTab(tab);
    tabs_->setCurrentIndex(first);
    showTab(first);
    connect(tabs_, &QTabBar::currentChanged, this, &SavedScreen::showTab);
}

int SavedScreen::currentTab() const { return tabs_->currentIndex(); }

void SavedScreen::showTab(int index)
{
    // The tab left goes with its state (filter, shown month) and its watchers.
    delete page_.data();
    if (index == boardTab)
        page_ = new ApplicationBoard(container_);
    else if (index == calendarTab)
        page_ = new ApplicationCalendar(container_);
    else
        page_ = new SavedListTab(container_);
    page_->setParent(this);
    pageSlot_->addWidget(page_);
    page_->show();
}

} // namespace tsy::tracking
