// The route table of the application, the redirect that sends the user where the
// engine state and the sign-in state allow, and the one router.
//
// Screens navigate through the router:
//   auto router = container.read(shell::routerProvider);
//   router->go("/saved/" + id);                         // replaces the current location
//   auto result = co_await router->push("/legal");      // on top; resumes when it is closed
//
// A screen of a later feature takes its route with registerScreen (before the
// route is shown); until then the route shows a plain page with its screen's name.
#pragma once

#include "engine_connection/engine_state.h"
#include "platform/cells/cells.h"
#include "platform/router/router.h"
#include "accounts/auth_controller.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tsy::shell {

// The new location, or none to stay. `matchedLocation` is the path without its query.
std::optional<QString> redirectFor(const accounts::AuthState &auth, const engine::EngineState &engine,
                                   const QString &matchedLocation);

// What the router hands a screen: the typed arguments of its route, decoded.
struct ScreenArgs {
    cells::Container *container = nullptr;
    router::RouteMatch match;
    QString id;                        // ":id" routes
    std::optional<QString> profileId;  // "/login?profile="
    std::optional<QString> q, run;     // "/search"
    int tab = 0;                       // "/saved?tab=", "/settings?tab=" (initialTab)
};

// The whole number of a "tab" query value; 0 when missing or not a whole number.
int tabArgument(const std::optional<QString> &value);
ScreenArgs screenArgsFor(cells::Container &container, const router::RouteMatch &match);

using ScreenFactory = std::function<QWidget *(const ScreenArgs &)>;
// Gives the route `pattern` its screen (replacing the plain stand-in page).
void registerScreen(const QString &pattern, ScreenFactory factory);

struct RouteInfo {
    QString pattern;
    QString screenName; // empty for "/", which only redirects
    bool inFrame = false;
    router::Transition transition = router::Transition::platformDefault;
};
// Every route, outside the frame first, then the frame's in their order.
const std::vector<RouteInfo> &routeTable();

// The plain page of a route whose screen is not built yet.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    PlaceholderScreen(QString screenName, ScreenArgs args, QWidget *parent = nullptr);
    const QString &screenName() const { return screenName_; }
    const ScreenArgs &args() const { return args_; }

private:
    QString screenName_;
    ScreenArgs args_;
};

// The router and the counter whose every increment runs the redirect again.
struct AppRouter {
    std::shared_ptr<router::Router> router;
    int refreshCount = 0;
    router::Router *operator->() const { return router.get(); }
};

// Built at the first read, kept for the whole run. It follows every change of the
// engine state and of the sign-in state.
extern const cells::Provider<std::shared_ptr<AppRouter>> routerProvider;
void bumpRouterRefresh(cells::Container &container);

} // namespace tsy::shell
