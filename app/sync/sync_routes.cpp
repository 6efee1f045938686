/*
 * Gives the settings screen a factory for its Sync tab, called with the cell container that tab
 * will use.
 */
#include "sync/sync_routes.h"

#include "settings/settings_screen.h"
#include "sync/sync_tab.h"

namespace tsy::sync {

void registerSyncRoutes()
{
    settings::registerSettingsTab(settings::SettingsTab::sync,
                                  [](cells::Container &container) -> QWidget * { return new SyncTab(container); });
}

} // namespace tsy::sync
