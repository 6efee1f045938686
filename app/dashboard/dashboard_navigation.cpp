#include "dashboard/dashboard_navigation.h"

#include "kit/navigation/navigation.h"
#include "platform/async/async.h"
#include "platform/router/router.h"

#include <QPointer>

namespace tsy::dashboard {

void goToLocation(cells::Container &container, const QString &location) { kit::goTo(container, location); }

void openLocation(cells::Container &container, std::optional<QString> location)
{
    if (!location)
        return;
    QPointer<router::Router> router = kit::routerOf(container);
    async::spawn(QStringLiteral("open from the dashboard"), [router, location = *location]() -> QCoro::Task<> {
        if (!router)
            co_return;
        auto closed = router->push(location);
        co_await std::move(closed);
    });
}

} // namespace tsy::dashboard
