#include "monitors/monitors_screen.h"

#include "kit/actions/action_text.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/icons.h"
#include "kit/pageparts/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "monitors/monitor_editor_dialog.h"
#include "monitors/monitor_run_history_dialog.h"
#include "monitors/monitors_api.h"
#include "monitors/monitors_tab.h"
#include "monitors/notifications_tab.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace tsy::monitors {

MonitorsScreen::MonitorsScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("MonitorsScreen"));
    setProperty("tsyPage", true);
    setAttribute(Qt::WA_StyledBackground);

    auto *title = kit::styledLabel({}, &kit::TextStyles::headlineSmall);
    kit::markHeading(title);
    history_ = new QPushButton;
    history_->setObjectName(QStringLiteral("monitorsHistory"));
    create_ = new QPushButton;
    create_->setObjectName(QStringLiteral("newMonitor"));
    create_->setProperty(kit::kVariant, "filled");
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("monitorsTabs"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    tabs_->addTab(QString());
    tabs_->addTab(QString());
    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    pageSlot_ = new QVBoxLayout;
    pageSlot_->setContentsMargins(0, 0, 0, 0);

    const QMargins sides{kit::Padding::page.left(), kit::Padding::page.top(), kit::Padding::page.right(), 0};
    using namespace kit::layout;
    Column{Column{Row{title, Stretch{}, history_, create_}.spacing(Gap::item), Gap::field, Align{tabs_, Qt::AlignLeft}}
               .padding(sides),
           separator, Grow{pageSlot_, 1}}
        .attachTo(this);

    connect(history_, &QPushButton::clicked, this, &MonitorsScreen::openHistory);
    connect(create_, &QPushButton::clicked, this, &MonitorsScreen::createMonitor);
    kit::onThemeChanged(this, [this] {
        const auto &scheme = kit::currentTheme().scheme;
        history_->setIcon(kit::glyphIcon(kit::Icon{0xe889} /* history */, 18, scheme.primary));
        create_->setIcon(kit::glyphIcon(kit::icons::add, 18, scheme.onPrimary));
    });
    text::onLanguageChanged(this, [this, title] {
        title->setText(text::tx("Veilles", "Monitors"));
        history_->setText(text::tx("Historique", "History"));
        create_->setText(text::tx("Nouvelle veille", "New monitor"));
        tabs_->setTabText(0, kit::actionText(text::tx("Veilles", "Monitors")));
        tabs_->setTabText(1, kit::actionText(QStringLiteral("Notifications")));
        // The tab bar takes the focus as a whole: a reader names it before the selected tab.
        tabs_->setAccessibleName(text::tx("Veilles et notifications", "Monitors and notifications"));
    });
    showTab(0);
    connect(tabs_, &QTabBar::currentChanged, this, &MonitorsScreen::showTab);
}

void MonitorsScreen::showTab(int index)
{
    // The tab left goes with its list's watcher: showing it again reads anew.
    delete page_.data();
    if (index == 1)
        page_ = new NotificationsTab(container_);
    else
        page_ = new MonitorsTab(container_);
    page_->setParent(this);
    pageSlot_->addWidget(page_);
}

void MonitorsScreen::createMonitor()
{
    QPointer<MonitorsScreen> self(this);
    async::spawn(QStringLiteral("create a monitor"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        QPointer<MonitorEditorDialog> dialog = new MonitorEditorDialog(self->container_, self);
        const int result = co_await async::openAndWait(dialog.data());
        const bool created = dialog && result == QDialog::Accepted && dialog->created();
        if (dialog)
            dialog->deleteLater();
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
        co_await async::openAndWait(dialog.data());
        if (dialog)
            dialog->deleteLater();
    });
}

} // namespace tsy::monitors
