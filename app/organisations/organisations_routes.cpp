/*
 * Registers the factories that build the organisation list and detail screens, handing each the
 * container from the screen arguments and the detail screen its id.
 */
#include "organisations/organisations_routes.h"

#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"
#include "kit/navigation/navigation.h"
#include "organisations/organisation_detail_screen.h"
#include "organisations/organisations_screen.h"

#include <QPushButton>

namespace tsy::organisations {

void registerOrganisationsRoutes()
{
    kit::registerScreen(kit::locations::patterns::organisations, [](const kit::ScreenArgs &a) -> QWidget * {
        // No parent is passed, so the caller has to take ownership of the widget.
        return new OrganisationsScreen(*a.container);
    });
    kit::registerScreen(kit::locations::patterns::organisation, [](const kit::ScreenArgs &a) -> QWidget * {
        return new OrganisationDetailScreen(*a.container, a.id);
    });
}

} // namespace tsy::organisations
