/*
 * Pushes an optional location in a spawned task, so the caller returns at once while the task
 * waits for the page to close.
 */
#include "kit/navigation/push_over.h"

#include "kit/navigation/navigation.h"
#include "platform/async/async.h"
#include "platform/router/router.h"

#include <QPointer>

namespace tsy::kit {

void pushOver(cells::Container &container, std::optional<QString> location)
{
    if (!location)
        return;
    QPointer<router::Router> router = routerOf(container);
    async::spawn(QStringLiteral("open a page over the current one"), [router, location = *location]() -> QCoro::Task<> {
        // The router may have been destroyed before the task runs.
        if (!router)
            co_return;
        auto closed = router->push(location);
        co_await std::move(closed);
    });
}

} // namespace tsy::kit
