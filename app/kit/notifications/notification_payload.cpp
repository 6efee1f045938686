/*
 * Follows a chain of pointers that turns null at the first missing or mistyped step, then keeps
 * the text only if it fits one path segment.
 */
#include "kit/notifications/notification_payload.h"

#include "kit/navigation/locations.h"
#include "platform/text/text.h"

#include <boost/json.hpp>

namespace tsy::kit {

std::optional<QString> notificationPayloadId(const boost::json::value &payload, const char *key)
{
    const auto *o = payload.if_object();
    const auto *v = o ? o->if_contains(key) : nullptr;
    const auto *s = v ? v->if_string() : nullptr;
    if (!s)
        return std::nullopt;
    QString id = text::fromUtf8Text(*s);
    if (!locations::isOneSegment(id))
        return std::nullopt;
    return id;
}

} // namespace tsy::kit
