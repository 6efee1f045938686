#include "settings/settings_screen.h"

#include "kit/actions/action_text.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/states.h"
#include "kit/pageparts/styled.h"
#include "kit/theme/spacing.h"
#include "platform/text/text.h"
#include "settings/account_security_tab.h"
#include "settings/backups_tab.h"
#include "settings/maintenance_tab.h"
#include "settings/preferences_tab.h"
#include "settings/privacy_tab.h"

#include <QFrame>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace tsy::settings {

namespace {

std::map<SettingsTab, SettingsTabFactory> &registry()
{
    static std::map<SettingsTab, SettingsTabFactory> factories;
    return factories;
}

// The page of a tab that a later part of the application fills.
QWidget *namedTabPage(SettingsTab tab)
{
    auto *page = new kit::EmptyState(kit::icons::configMissing, settingsTabLabel(tab));
    page->setObjectName(QStringLiteral("settingsTabPlaceholder"));
    text::onLanguageChanged(page, [page, tab] { page->setTitle(settingsTabLabel(tab)); });
    return page;
}

QWidget *buildTab(cells::Container &container, SettingsTab tab)
{
    if (const auto it = registry().find(tab); it != registry().end())
        return it->second(container);
    switch (tab) {
    case SettingsTab::account: return new AccountSecurityTab(container);
    case SettingsTab::preferences: return new PreferencesTab(container);
    case SettingsTab::privacy: return new PrivacyTab(container);
    case SettingsTab::backups: return new BackupsTab(container);
    case SettingsTab::maintenance: return new MaintenanceTab(container);
    default: return namedTabPage(tab);
    }
}

} // namespace

void registerSettingsTab(SettingsTab tab, SettingsTabFactory factory) { registry()[tab] = std::move(factory); }

QString settingsTabLabel(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::account: return text::tx("Compte et sécurité", "Account & security");
    case SettingsTab::preferences: return text::tx("Préférences", "Preferences");
    case SettingsTab::privacy: return text::tx("Confidentialité", "Privacy");
    case SettingsTab::ai: return text::tx("IA", "AI");
    case SettingsTab::sync: return text::tx("Synchronisation", "Sync");
    case SettingsTab::backups: return text::tx("Sauvegardes", "Backups");
    case SettingsTab::maintenance: return text::tx("Maintenance", "Maintenance");
    case SettingsTab::about: return text::tx("À propos", "About");
    }
    return {};
}

SettingsScreen::SettingsScreen(cells::Container &container, int initialTab, QWidget *parent)
    : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("SettingsScreen"));
    setProperty("tsyPage", true);
    setAttribute(Qt::WA_StyledBackground);

    auto *title = kit::styledLabel({}, &kit::TextStyles::headlineSmall);
    kit::markHeading(title);
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("settingsTabs"));
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setElideMode(Qt::ElideNone);
    tabs_->setDrawBase(false);
    for (int i = 0; i < kSettingsTabCount; ++i)
        tabs_->addTab(QString());
    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setObjectName(QStringLiteral("settingsTabsSeparator"));
    pageSlot_ = new QVBoxLayout;
    pageSlot_->setContentsMargins(0, 0, 0, 0);

    const QMargins sides{kit::Padding::page.left(), kit::Padding::page.top(), kit::Padding::page.right(), 0};
    using namespace kit::layout;
    Column{Column{title, Gap::field, Align{tabs_, Qt::AlignLeft}}.padding(sides), separator, Grow{pageSlot_, 1}}
        .attachTo(this);

    text::onLanguageChanged(this, [this, title] {
        title->setText(text::tx("Paramètres", "Settings"));
        for (int i = 0; i < kSettingsTabCount; ++i)
            tabs_->setTabText(i, kit::actionText(settingsTabLabel(SettingsTab(i))));
    });

    const int first = std::clamp(initialTab, 0, kSettingsTabCount - 1);
    tabs_->setCurrentIndex(first);
    showTab(first);
    connect(tabs_, &QTabBar::currentChanged, this, &SettingsScreen::showTab);
}

int SettingsScreen::currentTab() const { return tabs_->currentIndex(); }

void SettingsScreen::selectTab(int index) { tabs_->setCurrentIndex(std::clamp(index, 0, kSettingsTabCount - 1)); }

void SettingsScreen::showTab(int index)
{
    // The page left goes with its cells' watchers: nothing of it is kept for a later showing.
    delete page_.data();
    page_ = buildTab(container_, SettingsTab(index));
    page_->setParent(this);
    pageSlot_->addWidget(page_);
}

} // namespace tsy::settings
