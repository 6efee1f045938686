/*
 * Builds the settings screen on a kit TabbedPage, which receives the labels and the page builder
 * as functions. A page comes from a shared registry if a factory was registered for its tab, else
 * from a built-in widget, else from a page that shows just the tab's name. A factory therefore has
 * to be registered before its tab is first built. The screen's own methods pass straight through
 * to the TabbedPage.
 */
#include "settings/settings_screen.h"

#include "kit/layout/layout.h"
#include "kit/pageparts/states.h"
#include "kit/pageparts/tabbed_page.h"
#include "platform/text/text.h"
#include "settings/account_security_tab.h"
#include "settings/ai_settings_tab.h"
#include "settings/backups_tab.h"
#include "settings/maintenance_tab.h"
#include "settings/preferences_tab.h"
#include "settings/privacy_tab.h"

#include <map>

namespace tsy::settings {

namespace {

std::map<SettingsTab, SettingsTabFactory> &registry()
{
    // Created on the first call, so a registration finds the map whatever the order in which other
    // globals are set up.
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
    // A registered factory wins over the built-in pages below. Sync and about have no case of
    // their own, so without a registration they end at the named page.
    if (const auto it = registry().find(tab); it != registry().end())
        return it->second(container);
    switch (tab) {
    case SettingsTab::account: return new AccountSecurityTab(container);
    case SettingsTab::preferences: return new PreferencesTab(container);
    case SettingsTab::privacy: return new PrivacyTab(container);
    case SettingsTab::ai: return new AiSettingsTab(container);
    case SettingsTab::backups: return new BackupsTab(container);
    case SettingsTab::maintenance: return new MaintenanceTab(container);
    default: return namedTabPage(tab);
    }
}

} // namespace

// A second registration for the same tab replaces the first.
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

SettingsScreen::SettingsScreen(cells::Container &container, int initialTab, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsScreen"));
    setProperty("tsyPage", true);
    setAttribute(Qt::WA_StyledBackground);

    std::vector<kit::TabbedPage::Tab> tabs;
    // The index doubles as the enum value, so the order of SettingsTab is the order of the tabs
    // and kSettingsTabCount has to match its length: i = 3 gives ai, labelled "AI".
    for (int i = 0; i < kSettingsTabCount; ++i)
        tabs.push_back({[i] { return settingsTabLabel(SettingsTab(i)); }, {}, kit::TabbedPage::Keep::forAWhile});
    // The build and keepLeftFor functions hold the container by reference, so it must outlive the
    // screen.
    page_ = new kit::TabbedPage({.name = QStringLiteral("settings"),
                                 .title = [] { return text::tx("Paramètres", "Settings"); },
                                 .tabs = std::move(tabs),
                                 .build = [&container](int index) { return buildTab(container, SettingsTab(index)); },
                                 .initialTab = initialTab,
                                 .keepLeftFor = [&container] { return container.keepUnwatchedFor(); }});
    kit::layout::Column{kit::layout::Grow{page_, 1}}.attachTo(this);
}

int SettingsScreen::currentTab() const { return page_->currentTab(); }

void SettingsScreen::selectTab(int index) { page_->selectTab(index); }

QTabBar *SettingsScreen::tabBar() const { return page_->tabBar(); }

QWidget *SettingsScreen::currentPage() const { return page_->currentPage(); }

} // namespace tsy::settings
