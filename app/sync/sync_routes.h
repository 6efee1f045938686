// The sync feature's place in the application: the settings screen's Sync tab.
#pragma once

namespace tsy::sync {

void registerSyncRoutes();

} // namespace tsy::sync
