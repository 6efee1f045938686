// The opportunities feature's routes.
#pragma once

namespace tsy::opportunities {

// Gives "/opportunities/:id" its screen.
void registerOpportunitiesRoutes();

} // namespace tsy::opportunities
