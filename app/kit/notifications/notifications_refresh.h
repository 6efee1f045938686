// One place through which the engine's "notification" events refresh the notifications
// list. The list's own code registers how; until it does, nothing needs refreshing.
#pragma once

#include "platform/cells/cells.h"

#include <functional>

namespace tsy::kit {

using NotificationsInvalidator = std::function<void(cells::Container &)>;

// Set once by the code that owns the notifications list (it invalidates its cell).
void setNotificationsInvalidator(NotificationsInvalidator invalidator);
void invalidateNotificationsList(cells::Container &container);

} // namespace tsy::kit
