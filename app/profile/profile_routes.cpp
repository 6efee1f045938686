/*
 * Ties three location patterns to functions that build the matching screen: the setup wizard, the
 * profile and the CV import.
 */
#include "profile/profile_routes.h"

#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "profile/cv_import_screen.h"
#include "profile/onboarding_wizard.h"
#include "profile/profile_screen.h"

namespace tsy::profile {

// The functions capture nothing and take the container from their arguments, so they can be
// registered before one exists. The widgets are created without a parent, which leaves their
// placement to the caller.
void registerProfileRoutes()
{
    kit::registerScreen(kit::locations::patterns::onboarding, [](const kit::ScreenArgs &a) -> QWidget * {
        return new OnboardingWizard(*a.container);
    });
    kit::registerScreen(kit::locations::patterns::profile, [](const kit::ScreenArgs &a) -> QWidget * {
        return new ProfileScreen(*a.container);
    });
    kit::registerScreen(kit::locations::patterns::profileCv, [](const kit::ScreenArgs &a) -> QWidget * {
        return new CvImportScreen(*a.container);
    });
}

} // namespace tsy::profile
