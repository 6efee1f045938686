// The monitors feature's routes.
#pragma once

namespace tsy::monitors {

// Gives "/monitors" its screen and makes the engine's "notification" events refresh the
// notifications list.
void registerMonitorsRoutes();

} // namespace tsy::monitors
