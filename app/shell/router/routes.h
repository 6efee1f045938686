// The route table of the application, the redirect that sends the user where the
// engine state and the sign-in state allow, and the one router.
//
// Screens navigate through kit::routerProvider (kit/navigation); features give their
// routes their screens through kit::registerScreen, from their registration
// function, which installRoutes calls. A route without a screen shows a plain page
// with its screen's name.
#pragma once

#include "engine_connection/engine_state.h"
#include "platform/cells/cells.h"
#include "kit/navigation/navigation.h"
#include "platform/router/router.h"
#include "accounts/auth_controller.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace tsy::shell {

// The new location, or none to stay. `matchedLocation` is the path without its query.
std::optional<QString> redirectFor(const accounts::AuthState &auth, const engine::EngineState &engine,
                                   const QString &matchedLocation);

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
    PlaceholderScreen(QString screenName, kit::ScreenArgs args, QWidget *parent = nullptr);
    const QString &screenName() const { return screenName_; }
    const kit::ScreenArgs &args() const { return args_; }
    // The page's heading: the destination's name as the sidebar gives it, else that the page is
    // not built yet; never the screen's name, which means nothing to a person.
    QLabel *heading() const { return heading_; }

private:
    QLabel *heading_ = nullptr;
    QString screenName_;
    kit::ScreenArgs args_;
};

// Installs the router's builder (the route table, the redirect and the frame) and
// gives "/legal" its page. Every other route shows a plain page until its feature
// registers its screen.
void installRouter();
// installRouter, then every feature's registration function. Called once at start,
// before the router is first read; calling it again changes nothing.
void installRoutes();

} // namespace tsy::shell
