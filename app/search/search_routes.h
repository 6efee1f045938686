// The search feature's routes.
#pragma once

namespace tsy::search {

// Gives "/search" its screen, with its "q" and "run" query values.
void registerSearchRoutes();

} // namespace tsy::search
