/*
 * Binds each tracking location pattern to a factory that makes a new screen from the route's
 * arguments: the saved screen gets the tab, the sheet and the packet get the id, and each widget
 * is returned without a parent.
 */
#include "tracking/tracking_routes.h"

#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "tracking/saved_screen.h"
#include "tracking/application_packet_screen.h"
#include "tracking/tracking_sheet.h"

namespace tsy::tracking {

void registerTrackingRoutes()
{
    kit::registerScreen(kit::locations::patterns::saved, [](const kit::ScreenArgs &a) -> QWidget * {
        return new SavedScreen(*a.container, a.tab);
    });
    kit::registerScreen(kit::locations::patterns::savedItem, [](const kit::ScreenArgs &a) -> QWidget * {
        return new TrackingSheet(*a.container, a.id);
    });
    kit::registerScreen(kit::locations::patterns::packet, [](const kit::ScreenArgs &a) -> QWidget * {
        return new ApplicationPacketScreen(*a.container, a.id);
    });
}

} // namespace tsy::tracking
