// The connection feature's routes.
#pragma once

namespace tsy::connection {

// Gives "/startup" its screen, the start-up view and the engine failure panel.
void registerConnectionRoutes();

} // namespace tsy::connection
