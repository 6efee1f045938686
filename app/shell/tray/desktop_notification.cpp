/*
 * Translates an engine event's JSON into what the desktop should show and where a click should
 * lead. desktopNotificationFor checks the fields and turns down data of the wrong shape, then
 * hands the payload to routeForNotificationPayload. A payload without a usable id costs only the
 * route, not the notification.
 */
#include "shell/tray/desktop_notification.h"

#include "kit/navigation/locations.h"
#include "kit/notifications/notification_payload.h"
#include "platform/text/text.h"

#include <boost/json.hpp>

namespace tsy::shell {

namespace json = boost::json;
namespace locations = kit::locations;

namespace {
QString fromJson(const json::string &s) { return text::fromUtf8Text(s); }
} // namespace

std::optional<QString> routeForNotificationPayload(const json::value &payload)
{
    if (!payload.is_object())
        return std::nullopt;
    // An id that cannot stand as one path segment (empty, "." or "..") names nothing to open,
    // so it is skipped like a non-string; the location builders encode the others.
    auto idAt = [&payload](const char *key) { return kit::notificationPayloadId(payload, key); };
    // The order decides when several ids are present: with both "saved_id" and "run_id", the saved
    // item opens.
    if (const auto id = idAt("saved_id"))
        return locations::savedItem(*id);
    if (const auto id = idAt("run_id"))
        return locations::search(std::nullopt, *id);
    if (const auto id = idAt("opportunity_id"))
        return locations::opportunity(*id);
    // For sources and monitors the id only has to be present: the click opens the whole list, and
    // the id is not passed on.
    if (idAt("source_id"))
        return locations::sources();
    if (idAt("monitor_id"))
        return locations::monitors();
    return std::nullopt;
}

std::optional<DesktopNotificationRequest> desktopNotificationFor(const json::value &data)
{
    const auto *o = data.if_object();
    if (!o)
        return std::nullopt;
    // Only the boolean true passes; 1 or "true" gives no notification.
    const auto *native = o->if_contains("native");
    if (!native || !native->is_bool() || !native->get_bool())
        return std::nullopt;
    const auto *title = o->if_contains("title");
    if (!title || !title->is_string())
        return std::nullopt;
    DesktopNotificationRequest request;
    request.title = fromJson(title->get_string());
    // A missing body leaves the text empty, but a body that is present with another type, null
    // included, rejects the whole request.
    if (const auto *body = o->if_contains("body")) {
        if (!body->is_string())
            return std::nullopt;
        request.body = fromJson(body->get_string());
    }
    if (const auto *payload = o->if_contains("payload"))
        request.route = routeForNotificationPayload(*payload);
    return request;
}

} // namespace tsy::shell
