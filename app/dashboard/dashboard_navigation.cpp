/*
 * Both ways of leaving the dashboard are handed to the kit's navigation, and the optional location
 * passes through untested, empty or not.
 */
#include "dashboard/dashboard_navigation.h"

#include "kit/navigation/navigation.h"
#include "kit/navigation/push_over.h"

namespace tsy::dashboard {

void goToLocation(cells::Container &container, const QString &location) { kit::goTo(container, location); }

void openLocation(cells::Container &container, std::optional<QString> location)
{
    kit::pushOver(container, std::move(location));
}

} // namespace tsy::dashboard
