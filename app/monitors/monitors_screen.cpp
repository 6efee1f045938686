/*
 * Builds the monitors page from two tabs and two header buttons, each of which opens a dialog. A
 * dialog runs in a spawned coroutine that opens it, waits for it to close and then disposes of it.
 * Screen and dialog are held there by QPointer, because either can be destroyed during the wait. A
 * new monitor reaches the list through the provider: the screen invalidates it and does not call
 * the tab.
 */
#include "monitors/monitors_screen.h"

#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/tabbed_page.h"
#include "kit/theme/theme.h"
#include "monitors/monitor_editor_dialog.h"
#include "monitors/monitor_run_history_dialog.h"
#include "monitors/monitors_api.h"
#include "monitors/monitors_tab.h"
#include "monitors/notifications_tab.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QPushButton>

namespace tsy::monitors {

MonitorsScreen::MonitorsScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("MonitorsScreen"));
    setProperty("tsyPage", true);
    // A QWidget subclass paints its style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);

    // The buttons are made before the page, which takes them as its actions, and without text,
    // which the language callback below sets.
    history_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::history);
    history_->setObjectName(QStringLiteral("monitorsHistory"));
    create_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::add);
    create_->setObjectName(QStringLiteral("newMonitor"));
    // The tab left goes with its list's watcher: showing it again reads anew.
    constexpr auto rebuilt = kit::TabbedPage::Keep::rebuilt;
    // The index given to build follows the order of .tabs: 1 is the notifications, and another
    // index gives the monitors. Swapping the tabs means changing both.
    page_ = new kit::TabbedPage({.name = QStringLiteral("monitors"),
                                 .title = [] { return text::tx("Veilles", "Monitors"); },
                                 .tabs = {{[] { return text::tx("Veilles", "Monitors"); }, {}, rebuilt},
                                          {[] { return QStringLiteral("Notifications"); }, {}, rebuilt}},
                                 .build = [&container](int index) -> QWidget * {
                                     if (index == 1)
                                         return new NotificationsTab(container);
                                     return new MonitorsTab(container);
                                 },
                                 .tabsName = [] { return text::tx("Veilles et notifications", "Monitors and notifications"); },
                                 .actions = {history_, create_}});
    kit::layout::Column{kit::layout::Grow{page_, 1}}.attachTo(this);

    connect(history_, &QPushButton::clicked, this, &MonitorsScreen::openHistory);
    connect(create_, &QPushButton::clicked, this, &MonitorsScreen::createMonitor);
    text::onLanguageChanged(this, [this] {
        history_->setText(text::tx("Historique", "History"));
        create_->setText(text::tx("Nouvelle veille", "New monitor"));
    });
}

QTabBar *MonitorsScreen::tabBar() const { return page_->tabBar(); }

QWidget *MonitorsScreen::currentPage() const { return page_->currentPage(); }

void MonitorsScreen::createMonitor()
{
    // The coroutine captures this guarded pointer instead of this, which could dangle once the
    // dialog is awaited.
    QPointer<MonitorsScreen> self(this);
    async::spawn(QStringLiteral("create a monitor"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        QPointer<MonitorEditorDialog> dialog = new MonitorEditorDialog(self->container_, self);
        const int result = co_await async::openAndWait(dialog.data());
        // Read before deleteLater, and only if the dialog still exists: as a child of the screen
        // it is destroyed with it. Acceptance alone is not enough, since the dialog must also
        // report a created monitor.
        const bool created = dialog && result == QDialog::Accepted && dialog->created();
        if (dialog)
            dialog->deleteLater();
        // A cancelled dialog changes nothing, so the list is not fetched again.
        if (self && created)
            self->container_.invalidate(monitorsProvider);
    });
}

void MonitorsScreen::openHistory()
{
    QPointer<MonitorsScreen> self(this);
    async::spawn(QStringLiteral("show the monitors' history"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        QPointer<MonitorRunHistoryDialog> dialog = new MonitorRunHistoryDialog(self->container_, self);
        // The result is ignored and no provider is invalidated, unlike in createMonitor.
        co_await async::openAndWait(dialog.data());
        if (dialog)
            dialog->deleteLater();
    });
}

} // namespace tsy::monitors
