// Ids from engine data or routes go into request paths only through here.
#pragma once

#include <QString>

namespace tsy::engine {

// The id as one percent-encoded path segment: "/", "?", "#", "%", spaces and every
// other character outside the unreserved set are escaped, so an id can never
// reach another path. An empty id, "." and ".." throw std::invalid_argument,
// before any request is made.
QString encodePathSegment(const QString &id);

} // namespace tsy::engine
