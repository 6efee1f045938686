/*
 * Registers the builder that makes a MonitorsScreen from the screen's container, and hands kit a
 * callback that invalidates notificationsProvider, so that notifications can be refreshed from
 * outside this feature.
 */
#include "monitors/monitors_routes.h"

#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/notifications/notifications_refresh.h"
#include "monitors/monitors_api.h"
#include "monitors/monitors_screen.h"

namespace tsy::monitors {

void registerMonitorsRoutes()
{
    kit::registerScreen(kit::locations::patterns::monitors, [](const kit::ScreenArgs &a) -> QWidget * {
        return new MonitorsScreen(*a.container);
    });
    kit::setNotificationsInvalidator([](cells::Container &container) { container.invalidate(notificationsProvider); });
}

} // namespace tsy::monitors
