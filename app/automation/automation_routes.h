// The automation feature's routes.
#pragma once

namespace tsy::automation {

// Gives "/automation" its screen.
void registerAutomationRoutes();

} // namespace tsy::automation
