/*
 * Registers a factory that builds a new parentless screen at each call, with the container from
 * the screen arguments.
 */
#include "dashboard/dashboard_routes.h"

#include "dashboard/dashboard_screen.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"

namespace tsy::dashboard {

void registerDashboardRoutes()
{
    kit::registerScreen(kit::locations::patterns::dashboard, [](const kit::ScreenArgs &a) -> QWidget * {
        return new DashboardScreen(*a.container);
    });
}

} // namespace tsy::dashboard
