/*
 * Keeps the screen factories by route pattern and the one builder that makes the router, both in
 * process-wide statics. Screens are looked up by pattern and called with the arguments that
 * screenArgsFor() reads from a match. The builder must be installed before anything reads
 * routerProvider, which includes goTo() and bumpRouterRefresh().
 */
#include "kit/navigation/navigation.h"

#include "kit/forms/unsent_texts.h"

#include <map>
#include <stdexcept>

namespace tsy::kit {
namespace {

// A function-local static is constructed at its first use, so registering works whatever the order
// in which other static objects start.
std::map<QString, ScreenFactory> &registry()
{
    static std::map<QString, ScreenFactory> screens;
    return screens;
}

RouterBuilder &installedBuilder()
{
    static RouterBuilder builder;
    return builder;
}

} // namespace

int tabArgument(const std::optional<QString> &value)
{
    if (!value)
        return 0;
    bool ok = false;
    // The whole text must be a number that fits an int: "2" gives 2, while "2.5" and "abc" give 0.
    const int n = value->toInt(&ok);
    return ok ? n : 0;
}

ScreenArgs screenArgsFor(cells::Container &container, const router::RouteMatch &match)
{
    ScreenArgs args;
    args.container = &container;
    args.match = match;
    args.id = match.param(QStringLiteral("id"));
    args.profileId = match.query(QStringLiteral("profile"));
    args.q = match.query(QStringLiteral("q"));
    args.run = match.query(QStringLiteral("run"));
    args.tab = tabArgument(match.query(QStringLiteral("tab")));
    return args;
}

// Registering a pattern again replaces its earlier screen.
void registerScreen(const QString &pattern, ScreenFactory factory)
{
    // What is typed on the screen is kept under its route and item (kit/forms/unsent_texts.h).
    registry()[pattern] = [pattern, factory = std::move(factory)](const ScreenArgs &args) -> QWidget * {
        QWidget *page = factory(args);
        // The scope needs a finished page, so it is set after the factory returns; a null page is
        // passed on as it is.
        if (page && args.container)
            setUnsentScope(page, *args.container, pattern, args.id);
        return page;
    };
}

const ScreenFactory *registeredScreen(const QString &pattern)
{
    // Map nodes do not move, so the returned pointer stays valid while other patterns are
    // registered.
    const auto it = registry().find(pattern);
    return it == registry().end() ? nullptr : &it->second;
}

void installRouterBuilder(RouterBuilder builder) { installedBuilder() = std::move(builder); }

const cells::Provider<std::shared_ptr<AppRouter>> routerProvider{"router", [](cells::Ref ref) {
    if (!installedBuilder())
        throw std::logic_error("the router is read before the application installed its routes");
    return installedBuilder()(ref);
}};

void bumpRouterRefresh(cells::Container &container)
{
    auto app = container.read(routerProvider);
    // Counted before the refresh, so code run by it already sees the new count.
    ++app->refreshCount;
    app->router->refresh();
}

void goTo(cells::Container &container, const QString &location) { routerOf(container)->go(location); }

} // namespace tsy::kit
