// How the dashboard leads elsewhere: "go" replaces the dashboard, "open" puts the location
// on top of it so that back returns here.
#pragma once

#include "platform/cells/cells.h"

#include <QString>

#include <optional>

namespace tsy::dashboard {

void goToLocation(cells::Container &container, const QString &location);
// Nothing without a location (an id that cannot be one path segment).
void openLocation(cells::Container &container, std::optional<QString> location);

} // namespace tsy::dashboard
