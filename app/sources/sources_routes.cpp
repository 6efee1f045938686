/*
 * Registers a factory under the sources pattern; each call builds a new SourcesScreen on the
 * container from its arguments.
 */
#include "sources/sources_routes.h"

#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "sources/sources_screen.h"

namespace tsy::sources {

void registerSourcesRoutes()
{
    kit::registerScreen(kit::locations::patterns::sources, [](const kit::ScreenArgs &a) -> QWidget * {
        return new SourcesScreen(*a.container);
    });
}

} // namespace tsy::sources
