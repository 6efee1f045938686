/*
 * Registers factories for five sign-in screens with the kit's navigation, keyed by shared location
 * patterns instead of literal paths. The function builds no screen itself; each lambda allocates a
 * new one when it is called.
 */
#include "accounts/accounts_routes.h"

#include "accounts/login_screen.h"
#include "accounts/import_profile_screen.h"
#include "accounts/recover_screen.h"
#include "accounts/register_screen.h"
#include "accounts/welcome_screen.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"

namespace tsy::accounts {

void registerAccountsRoutes()
{
    // As in the lambdas below, the container is dereferenced, so the arguments must carry one.
    kit::registerScreen(kit::locations::patterns::welcome, [](const kit::ScreenArgs &a) -> QWidget * {
        return new WelcomeScreen(*a.container);
    });
    kit::registerScreen(kit::locations::patterns::login, [](const kit::ScreenArgs &a) -> QWidget * {
        // Login alone also receives `profileId`, handed on unchanged without a check here.
        return new LoginScreen(*a.container, a.profileId);
    });
    kit::registerScreen(kit::locations::patterns::registration, [](const kit::ScreenArgs &a) -> QWidget * {
        return new RegisterScreen(*a.container);
    });
    kit::registerScreen(kit::locations::patterns::recover, [](const kit::ScreenArgs &a) -> QWidget * {
        return new RecoverScreen(*a.container);
    });
    kit::registerScreen(kit::locations::patterns::importProfile, [](const kit::ScreenArgs &a) -> QWidget * {
        return new ImportProfileScreen(*a.container);
    });
}

} // namespace tsy::accounts
