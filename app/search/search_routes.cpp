/*
 * Links the search location pattern to a factory that builds its screen.
 */
#include "search/search_routes.h"

#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "search/search_screen.h"

namespace tsy::search {

void registerSearchRoutes()
{
    // The container must not be null; the factory keeps no hold on the widget it returns.
    kit::registerScreen(kit::locations::patterns::search, [](const kit::ScreenArgs &a) -> QWidget * {
        return new SearchScreen(*a.container, a.q, a.run);
    });
}

} // namespace tsy::search
