// Gives "/dashboard" its screen.
#pragma once

namespace tsy::dashboard {

void registerDashboardRoutes();

} // namespace tsy::dashboard
