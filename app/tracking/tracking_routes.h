// Gives the tracking routes their screens: "/saved", the saved screen, "/saved/:id", the
// tracking sheet, and "/packet/:id", the assisted application packet of a saved opportunity.
#pragma once

namespace tsy::tracking {

void registerTrackingRoutes();

} // namespace tsy::tracking
