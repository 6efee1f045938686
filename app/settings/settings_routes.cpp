/*
 * Registers the About page with the settings tab registry and binds the settings route pattern to
 * a new SettingsScreen, opened on the tab from the route's arguments.
 */
#include "settings/settings_routes.h"

#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "settings/about_tab.h"
#include "settings/settings_screen.h"

namespace tsy::settings {

void registerSettingsRoutes()
{
    registerSettingsTab(SettingsTab::about, [](cells::Container &container) -> QWidget * { return new AboutTab(container); });
    kit::registerScreen(kit::locations::patterns::settings, [](const kit::ScreenArgs &a) -> QWidget * {
        return new SettingsScreen(*a.container, a.tab);
    });
}

} // namespace tsy::settings
