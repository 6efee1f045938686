/*
 * Runs one workspace change as a screen action, with a client obtained when the action's coroutine
 * runs. The detail of that workspace is named in the action's invalidate list, while the lists are
 * invalidated by the coroutine itself.
 */
#include "workspaces/workspace_action.h"

#include "engine_connection/engine_client.h"
#include "kit/actions/screen_action.h"
#include "workspaces/workspaces_api.h"

namespace tsy::workspaces {

bool runWorkspaceAction(QWidget *screen, cells::Container &container, QString workspaceId, WorkspaceTask task,
                        std::function<void()> onSuccess, std::vector<kit::TypedText> sends)
{
    cells::Container *c = &container;
    return kit::runScreenAction(screen, container,
                                {.what = QStringLiteral("change a workspace"),
                                 .invalidate = {&workspaceDetailProvider(workspaceId)},
                                 .onSuccess = std::move(onSuccess),
                                 .sends = std::move(sends)},
                                [c, task = std::move(task)]() -> QCoro::Task<> {
                                    auto client = engine::requireEngineClientForScreen(*c);
                                    // An exception from the task leaves the coroutine here, so the
                                    // lists are read again only after a change that went through.
                                    co_await task(client);
                                    invalidateWorkspaceLists(*c);
                                });
}

} // namespace tsy::workspaces
