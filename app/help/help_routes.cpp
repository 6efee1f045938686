/*
 * Maps the help location pattern to a factory that builds a new HelpScreen on the screen
 * arguments' container.
 */
#include "help/help_routes.h"

#include "help/help_screen.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"

namespace tsy::help {

void registerHelpRoutes()
{
    kit::registerScreen(kit::locations::patterns::help,
                        [](const kit::ScreenArgs &a) -> QWidget * { return new HelpScreen(*a.container); });
}

} // namespace tsy::help
