// Opening a location over the current page, so that going back returns to it, without
// waiting for it to close: what a row or a card of a list does when it is pressed.
#pragma once

#include "platform/cells/cells.h"

#include <QString>

#include <optional>

namespace tsy::kit {

// Nothing when there is no location (an id that cannot be one).
void pushOver(cells::Container &container, std::optional<QString> location);

} // namespace tsy::kit
