// Reading the ids of a notification's payload, for the desktop notification and the list.
#pragma once

#include <QString>

#include <boost/json/value.hpp>

#include <optional>

namespace tsy::kit {

// The id at `key` when it is a text that can stand as one path segment; none for another
// type, for "", "." or "..", or when the payload is no object.
std::optional<QString> notificationPayloadId(const boost::json::value &payload, const char *key);

} // namespace tsy::kit
