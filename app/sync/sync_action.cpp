#include "sync/sync_action.h"

#include "accounts/auth_controller.h"
#include "sync/sync_api.h"

#include <QPointer>

namespace tsy::sync {

namespace {

SyncRefreshHook &organisationsHook()
{
    static SyncRefreshHook hook;
    return hook;
}

// Everything that follows a successful action, whether or not its screen is still shown.
QCoro::Task<> refreshAfterSync(QPointer<cells::Container> container)
{
    if (!container)
        co_return;
    // The status is read again even when no screen shows it any more: it is held for as
    // long as the sign-in state is read, then let go as usual.
    const bool statusExisted = container->exists(syncStatusProvider);
    for (const auto *provider : syncActionRefreshes())
        if (provider != &syncStatusProvider || statusExisted)
            container->invalidate(*provider);
    const auto heldStatus = container->listen(syncStatusProvider, [](const cells::AsyncValue<SyncStatus> &) {});
    if (const auto &hook = organisationsHook())
        hook(*container);
    auto auth = container->notifier(accounts::authStateProvider);
    co_await auth->refreshAuthStatus();
}

} // namespace

std::vector<const cells::ProviderBase *> syncActionRefreshes()
{
    return {&syncStatusProvider, &syncDevicesProvider, &syncConflictsProvider};
}

void setOrganisationsRefreshHook(SyncRefreshHook hook) { organisationsHook() = std::move(hook); }

bool runSyncAction(QWidget *screen, cells::Container &container, SyncAction action, kit::ScreenTask task)
{
    QPointer<cells::Container> guard(&container);
    return kit::runScreenAction(screen, container,
                                {.what = action.what, .buttons = std::move(action.buttons), .successText = action.message},
                                [task = std::move(task), guard]() -> QCoro::Task<> {
                                    co_await task();
                                    co_await refreshAfterSync(guard);
                                });
}

} // namespace tsy::sync
