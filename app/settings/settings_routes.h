// The settings feature's routes.
#pragma once

namespace tsy::settings {

// Gives "/settings" its screen, on the tab of its "tab" query value.
void registerSettingsRoutes();

} // namespace tsy::settings
