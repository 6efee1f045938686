/*
 * Chains a refresh onto a sync action, inside the one coroutine that kit::runScreenAction runs.
 * runSyncAction finds the marked screen above the widget, then awaits the task and
 * refreshSyncState in turn, so a task that throws skips the refresh and the message. Both the
 * container and the screen are held through QPointer, since either may be destroyed during an
 * await.
 */
#include "sync/sync_action.h"

#include "accounts/auth_controller.h"
#include "kit/dialogs/dialogs.h"
#include "sync/sync_api.h"

#include <QPointer>

namespace tsy::sync {

namespace {

constexpr const char *kSyncScreen = "tsySyncScreen";

} // namespace

QCoro::Task<> refreshSyncState(QPointer<cells::Container> container, QPointer<QWidget> screen,
                               std::function<QString()> message)
{
    if (!container)
        co_return;
    // The status is read again even when no screen shows it any more: it is held for as
    // long as the sign-in state is read, then let go as usual.
    const bool statusExisted = container->exists(syncStatusProvider);
    // Providers are told apart by address. A status that did not exist before has nothing to
    // invalidate; the listen below is what asks for it.
    for (const auto *provider : syncActionRefreshes())
        if (provider != &syncStatusProvider || statusExisted)
            container->invalidate(*provider);
    // Looks unused, but this local lives in the coroutine frame and keeps the auto-disposed status
    // listened to across the await below.
    const auto heldStatus = container->listen(syncStatusProvider, [](const cells::AsyncValue<SyncStatus> &) {});
    auto auth = container->notifier(accounts::authStateProvider);
    co_await auth->refreshAuthStatus();
    if (message && screen)
        kit::showMessageSnackbar(screen, message());
}

void markSyncScreen(QWidget *screen) { screen->setProperty(kSyncScreen, true); }

QWidget *syncScreenOf(QWidget *widget)
{
    // Starts at the widget itself and stops at the nearest marked one; an unset property reads as
    // false.
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (w->property(kSyncScreen).toBool())
            return w;
    return widget;
}

std::vector<const cells::ProviderBase *> syncActionRefreshes()
{
    return {&syncStatusProvider, &syncDevicesProvider, &syncConflictsProvider};
}

bool runSyncAction(QWidget *screen, cells::Container &container, SyncAction action, kit::EngineTask task)
{
    QPointer<cells::Container> guard(&container);
    // Resolved before the task starts, while the widget still has its parents.
    QPointer<QWidget> host(syncScreenOf(screen));
    return kit::runScreenAction(screen, container,
                                {.what = action.what, .buttons = std::move(action.buttons), .snackbarHost = host},
                                kit::withEngineClient(container, [task = std::move(task), guard, host, message = action.message](
                                                                     std::shared_ptr<engine::EngineClient> client) -> QCoro::Task<> {
                                    co_await task(std::move(client));
                                    co_await refreshSyncState(guard, host, message);
                                }));
}

} // namespace tsy::sync
