#include "connection/connection_routes.h"

#include "connection/startup_screens.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"

namespace tsy::connection {

void registerConnectionRoutes()
{
    kit::registerScreen(kit::locations::patterns::startup, [](const kit::ScreenArgs &a) -> QWidget * {
        return new EngineStartupView(*a.container);
    });
}

} // namespace tsy::connection
