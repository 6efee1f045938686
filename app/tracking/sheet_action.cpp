/*
 * Turns a SheetAction into a kit::ScreenAction and starts it, wrapping the task so that its end
 * callbacks can tell failure from success. runSheetAction collects the cells for the runner to
 * refresh; refreshSheet invalidates the same records at once.
 */
#include "tracking/sheet_action.h"

#include "tracking/tracking_api.h"

#include <memory>

namespace tsy::tracking {

bool runSheetAction(cells::Container &container, SheetAction action, kit::ScreenTask task)
{
    QWidget *part = action.part ? action.part : action.sheet;
    kit::ScreenAction run{.what = action.what, .buttons = action.buttons, .snackbarHost = action.sheet};
    run.invalidate.push_back(&savedItemProvider(action.savedId));
    if (!action.applicationId.isEmpty())
        run.invalidate.push_back(&applicationProvider(action.applicationId));
    // The saved screen's list and board show the change when the user goes back to them.
    for (const auto *provider : trackedListCells())
        run.invalidate.push_back(provider);
    for (const auto *provider : action.alsoInvalidate)
        run.invalidate.push_back(provider);
    run.successText = action.message;
    run.onSuccess = action.onSuccess;
    run.sends = action.sends;
    // The runner tells no failure apart from success in `always`: the task notes its end.
    auto succeeded = std::make_shared<bool>(false);
    // The flag is shared because this callback and the task wrapper both read or write it after
    // this function may have returned. onFailure comes before always.
    run.always = [succeeded, onFailure = action.onFailure, always = action.always] {
        if (!*succeeded && onFailure)
            onFailure();
        if (always)
            always();
    };
    // An exception leaves the wrapper at the co_await, so the flag stays false.
    kit::ScreenTask noted = [succeeded, task = std::move(task)]() -> QCoro::Task<> {
        *succeeded = false;
        co_await task();
        *succeeded = true;
    };
    // A refused start never runs the task: the flag is still false, and run.always() calls
    // onFailure, then always.
    const bool started = kit::runScreenAction(part, container, run, std::move(noted));
    if (!started)
        run.always();
    return started;
}

void refreshSheet(cells::Container &container, const QString &savedId, const QString &applicationId)
{
    container.invalidate(savedItemProvider(savedId));
    if (!applicationId.isEmpty())
        container.invalidate(applicationProvider(applicationId));
    invalidateTrackedLists(container);
}

} // namespace tsy::tracking
