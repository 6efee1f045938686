// How every change of the AI settings runs: the engine call, then the settings and the
// providers read again, then the message. A failure is the error snackbar (or the error slot
// of the dialog that asked) and refreshes nothing, so what is shown stays the engine's.
#pragma once

#include "kit/actions/screen_action.h"
#include "platform/cells/cells.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QWidget;

namespace tsy::engine {
class EngineClient;
}

namespace tsy::kit {
class ErrorSlot;
}

namespace tsy::ai {

using AiSettingsTask = std::function<QCoro::Task<>(std::shared_ptr<engine::EngineClient>)>;

struct AiSettingsAction {
    QString what;                                 // for the log
    std::function<QString()> message = {};        // the snackbar on success, when given
    std::vector<QAbstractButton *> buttons = {};  // disabled while it runs
    QWidget *snackbarHost = nullptr;              // the screen when null
    kit::ErrorSlot *errorSlot = nullptr;          // where a failure is told, else the snackbar
    std::function<void()> onSuccess = {};         // after the cells were invalidated
    std::function<void()> always = {};            // in every outcome, while the screen lives
    std::vector<kit::TypedText> sends = {};       // the typed texts it sends (kit::ScreenAction::sends)
};

// Runs `task` with the engine client for `screen` (one action of the screen at a time: false
// when one still runs); on success aiSettingsProvider and aiProvidersProvider are read again.
bool runAiSettingsAction(QWidget *screen, cells::Container &container, AiSettingsAction action, AiSettingsTask task);

} // namespace tsy::ai
