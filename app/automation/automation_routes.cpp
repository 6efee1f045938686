/*
 * Registers a builder for the automation location, which creates a new AutomationScreen on the
 * container passed in the screen arguments.
 */
#include "automation/automation_routes.h"

#include "automation/automation_screen.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"

namespace tsy::automation {

void registerAutomationRoutes()
{
    kit::registerScreen(kit::locations::patterns::automation, [](const kit::ScreenArgs &a) -> QWidget * {
        return new AutomationScreen(*a.container);
    });
}

} // namespace tsy::automation
