// The sign-in screens take their routes.
#include "accounts/login_screen.h"
#include "accounts/recover_import.h"
#include "accounts/register_screen.h"
#include "accounts/screen_parts.h"
#include "accounts/welcome_screen.h"
#include "shell/router/routes.h"

namespace tsy::accounts {

// Ties five fixed paths to screen factories in the shell's registry. No screen is built in this
// function's own body: each lambda creates a new one when it is called, and it dereferences the
// container in its arguments, which therefore must not be null.
void registerAccountScreens()
{
    shell::registerScreen(QStringLiteral("/welcome"), [](const shell::ScreenArgs &a) -> QWidget * {
        return new WelcomeScreen(*a.container);
    });
    shell::registerScreen(QStringLiteral("/login"), [](const shell::ScreenArgs &a) -> QWidget * {
        // Of the five, only this screen is also given the profile id from the arguments.
        return new LoginScreen(*a.container, a.profileId);
    });
    shell::registerScreen(QStringLiteral("/register"), [](const shell::ScreenArgs &a) -> QWidget * {
        return new RegisterScreen(*a.container);
    });
    shell::registerScreen(QStringLiteral("/recover"), [](const shell::ScreenArgs &a) -> QWidget * {
        return new RecoverScreen(*a.container);
    });
    shell::registerScreen(QStringLiteral("/import-profile"), [](const shell::ScreenArgs &a) -> QWidget * {
        return new ImportProfileScreen(*a.container);
    });
}

} // namespace tsy::accounts
