/*
 * Ties the opportunity pattern to a factory that builds an OpportunityDetailScreen from the
 * container, which must be set, and the id.
 */
#include "opportunities/opportunities_routes.h"

#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "opportunities/opportunity_detail_screen.h"

namespace tsy::opportunities {

void registerOpportunitiesRoutes()
{
    kit::registerScreen(kit::locations::patterns::opportunity, [](const kit::ScreenArgs &a) -> QWidget * {
        return new OpportunityDetailScreen(*a.container, a.id);
    });
}

} // namespace tsy::opportunities
