/*
 * Wraps one settings change in kit::runScreenAction: the caller's options are moved in, the two
 * cells to read again are added, and a coroutine gets the engine client before it awaits the task.
 */
#include "ai/ai_settings_action.h"

#include "ai/ai_api.h"
#include "engine_connection/engine_client.h"

namespace tsy::ai {

bool runAiSettingsAction(QWidget *screen, cells::Container &container, AiSettingsAction action, AiSettingsTask task)
{
    // The lambda copies this pointer and uses it when the action runs, so the container must
    // outlive the action.
    cells::Container *c = &container;
    return kit::runScreenAction(screen, container,
                                {.what = action.what,
                                 .buttons = std::move(action.buttons),
                                 .errorSlot = action.errorSlot,
                                 .snackbarHost = action.snackbarHost,
                                 .invalidate = {&aiSettingsProvider, &aiProvidersProvider},
                                 .successText = std::move(action.message),
                                 .onSuccess = std::move(action.onSuccess),
                                 .always = std::move(action.always),
                                 .sends = std::move(action.sends)},
                                [c, task = std::move(task)]() -> QCoro::Task<> {
                                    // The client is fetched when the action runs, not when it is
                                    // requested.
                                    auto client = engine::requireEngineClientForScreen(*c);
                                    co_await task(client);
                                });
}

} // namespace tsy::ai
