// How screens are reached: the router every screen navigates with, the arguments a
// screen is built from, and the registry through which each feature gives its
// routes their screens.
//
//   kit::routerOf(container)->go(kit::locations::savedItem(id));    // replaces the location
//   auto result = co_await kit::routerOf(container)->push(loc);     // on top; resumes when closed
//
// The route table and the redirect belong to the composition layer, which installs
// the router's builder once at start (`installRouterBuilder`); features only name
// locations, through the builders of locations.h.
#pragma once

#include "platform/cells/cells.h"
#include "platform/router/router.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tsy::kit {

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
// Gives the route `pattern` its screen; a route without one shows a plain page.
void registerScreen(const QString &pattern, ScreenFactory factory);
// The screen registered for `pattern`, or null.
const ScreenFactory *registeredScreen(const QString &pattern);

// The router and the counter whose every increment runs the redirect again.
struct AppRouter {
    std::shared_ptr<router::Router> router;
    int refreshCount = 0;
    router::Router *operator->() const { return router.get(); }
};

using RouterBuilder = std::function<std::shared_ptr<AppRouter>(cells::Ref)>;
// Set once by the composition layer before the first read of `routerProvider`.
void installRouterBuilder(RouterBuilder builder);

// Built at the first read, kept for the whole run.
extern const cells::Provider<std::shared_ptr<AppRouter>> routerProvider;
inline router::Router *routerOf(cells::Container &container) { return container.read(routerProvider)->router.get(); }
void bumpRouterRefresh(cells::Container &container);

// Replaces the current location.
void goTo(cells::Container &container, const QString &location);

} // namespace tsy::kit
