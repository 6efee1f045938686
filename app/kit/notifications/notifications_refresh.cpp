/*
 * Holds one replaceable callback in a function-local static; invalidating calls it with the
 * container, or does nothing while none is set.
 */
#include "kit/notifications/notifications_refresh.h"

namespace tsy::kit {

namespace {
NotificationsInvalidator &invalidator()
{
    static NotificationsInvalidator held;
    return held;
}
} // namespace

void setNotificationsInvalidator(NotificationsInvalidator i) { invalidator() = std::move(i); }

void invalidateNotificationsList(cells::Container &container)
{
    if (invalidator())
        invalidator()(container);
}

} // namespace tsy::kit
