// The profile feature's routes.
#pragma once

namespace tsy::profile {

// Gives "/onboarding" its screen.
void registerProfileRoutes();

} // namespace tsy::profile
