// What an engine "notification" event asks of the desktop: whether to raise a desktop
// notification, with which title and body, and where a click on it leads.
#pragma once

#include <QString>

#include <boost/json/value.hpp>

#include <optional>

namespace tsy::shell {

// The route a click on a notification opens: the first string among "saved_id", "run_id",
// "opportunity_id", "source_id", "monitor_id". Ids are percent-encoded, so an id cannot add
// path segments or query parameters. None when no key applies or the payload is no object.
std::optional<QString> routeForNotificationPayload(const boost::json::value &payload);

struct DesktopNotificationRequest {
    QString title;
    QString body; // plain text; the notifier never lets it be read as markup
    std::optional<QString> route;
};

// The desktop notification that an event's data asks for: only when "native" is exactly true,
// "title" is a string and "body" is a string or absent.
std::optional<DesktopNotificationRequest> desktopNotificationFor(const boost::json::value &data);

} // namespace tsy::shell
