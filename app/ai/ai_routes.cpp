/*
 * Registers a factory that builds a new LocalAiScreen on the container handed over with the screen
 * arguments.
 */
#include "ai/ai_routes.h"

#include "ai/local_ai_screen.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"

namespace tsy::ai {

void registerAiRoutes()
{
    kit::registerScreen(kit::locations::patterns::localAi,
                        [](const kit::ScreenArgs &a) -> QWidget * { return new LocalAiScreen(*a.container); });
}

} // namespace tsy::ai
