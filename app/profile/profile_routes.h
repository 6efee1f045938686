// The profile feature's routes.
#pragma once

namespace tsy::profile {

// Gives "/onboarding" and "/profile" their screens.
void registerProfileRoutes();

} // namespace tsy::profile
