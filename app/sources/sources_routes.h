// The sources feature's routes.
#pragma once

namespace tsy::sources {

// Gives "/sources" its screen.
void registerSourcesRoutes();

} // namespace tsy::sources
