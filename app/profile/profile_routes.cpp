#include "profile/profile_routes.h"

#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "profile/onboarding_wizard.h"

namespace tsy::profile {

void registerProfileRoutes()
{
    kit::registerScreen(kit::locations::patterns::onboarding, [](const kit::ScreenArgs &a) -> QWidget * {
        return new OnboardingWizard(*a.container);
    });
}

} // namespace tsy::profile
