// Gives the tracking routes their screens: "/saved", the saved screen, and "/saved/:id",
// the tracking sheet.
#pragma once

namespace tsy::tracking {

void registerTrackingRoutes();

} // namespace tsy::tracking
