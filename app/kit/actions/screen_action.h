// The one way a screen runs an engine action: busy while it runs, one run at a time,
// the outcome shown where the screen asks, and nothing thrown into the event loop.
#pragma once

#include "engine_connection/queued_operation.h"
#include "kit/forms/unsent_field.h"
#include "kit/errors/error_message.h"
#include "platform/cells/cells.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QWidget;

namespace tsy::engine {
class EngineClient;
}

namespace tsy::kit {

class BusyButton;
class ErrorSlot;

// What a screen can offer the user when the engine refuses an action for want of a
// connection: run it again, do it locally instead, or queue it for later.
struct ConnectivityFallbacks {
    std::function<QCoro::Task<>()> retry;                      // empty: no retry
    std::function<QCoro::Task<>()> localFallback;              // optional
    std::function<QCoro::Task<engine::QueuedOperation>()> queue; // optional: POST /operations
};

// Explains a connectivity refusal ("connection_required", "service_unavailable") and
// carries out the user's answer; false when the error is not one. The kit cannot know
// the dialog that does this, so the composition installs it once at start.
using ConnectivityErrorHandler = std::function<QCoro::Task<bool>(
    QWidget *screen, cells::Container &container, std::exception_ptr error, ConnectivityFallbacks fallbacks)>;
void setConnectivityErrorHandler(ConnectivityErrorHandler handler);

// How long an action may go without its answer. A change the engine makes at once gives up
// after `brief` with the catalogue's "did not answer in time", so a call lost on its way never
// leaves the screen busy for minutes; a lengthy one (an export, AI generation, a backup, a
// restore, an update, a download) has the engine client's own longer limit, and says it is
// still working once `brief` has passed. Tests shorten them.
struct ActionLimits {
    std::chrono::milliseconds brief = std::chrono::seconds(20);
};
extern const cells::Provider<ActionLimits> actionLimitsProvider;

enum class ActionLength { brief, lengthy };

struct ScreenAction {
    QString what = {};                                  // for the log: "sign in", "cancel an operation"
    std::vector<QAbstractButton *> buttons = {};        // disabled while it runs
    BusyButton *busyButton = nullptr;                   // busy (its ring) while it runs
    std::function<void(bool running)> onBusyChanged = {}; // other busy signs of the screen
    ErrorSlot *errorSlot = nullptr;                     // cleared at the start; errors shown there, else as the error snackbar
    // Where snackbars go; the screen when null. It may outlive the screen (the window of a
    // frame that a failed sign-out left): then a failure is still told there.
    QWidget *snackbarHost = nullptr;
    std::vector<const cells::ProviderBase *> invalidate = {}; // cells refreshed on success
    std::function<QString()> successText = {};          // a message snackbar on success, when given
    std::function<void()> onSuccess = {};               // after the invalidation, while the screen lives
    std::function<void()> always = {};                  // in every outcome, while the screen lives
    // The typed texts it sends (kit::typedTexts of its fields, taken as it starts): no longer
    // kept once it succeeds, even when the screen has gone; kept after a failure.
    std::vector<TypedText> sends = {};
    // Offered by the connection dialog besides running the action again.
    std::function<QCoro::Task<>()> localFallback = {};
    std::function<QCoro::Task<engine::QueuedOperation>()> queue = {};
    // The user's name of the action, said after an engine restart when the engine's going cut
    // it off; without one, the label of its busy button or first button when it started.
    std::function<QString()> title = {};
    // False for an action an engine restart completes anyway (a lock, a sign-out).
    bool reportIfCutOff = true;
    ActionLength length = ActionLength::brief;
    // The code whose catalogue text says a brief action got no answer in time: the engine's,
    // or "provider_timeout" for a call the engine passes on to a provider.
    QString noAnswerCode = QStringLiteral("engine_timeout");
    // The form's name of a field a refusal names by its key; by default the accessible name of
    // the screen's widget of that object name.
    FieldLabel fieldLabel = {};
};

using ScreenTask = std::function<QCoro::Task<>()>;
// An action's engine calls, given the client when the action runs.
using EngineTask = std::function<QCoro::Task<>(std::shared_ptr<engine::EngineClient> client)>;
// The task that reads the client as it starts (engine::requireEngineClientForScreen: with no
// engine ready, that is the action's own failure, told like any other), then runs `task`.
ScreenTask withEngineClient(cells::Container &container, EngineTask task);

// Runs `task` for `screen` without waiting for it; false, doing nothing, while an earlier
// action of the same screen still runs (a screen runs one action at a time: a part that
// runs its own, such as a row's button, passes itself as the screen).
// The callable is kept alive until its task ends, so a coroutine lambda's captures stay valid.
// Busy signs are cleared in every outcome; once the screen is gone nothing on it is touched.
// The control the action was started from keeps the focus, or the control in its place once
// the screen is built again (a11y::ActionFocus). A brief action gives up after
// ActionLimits::brief; its task, left to finish, changes nothing the runner shows.
// A connectivity refusal goes to the installed handler (whose "retry" runs the action
// again); any other failure is logged and shown as the catalogue's text. An action begun
// with a profile open that fails for want of an engine ("engine_unreachable") is recorded
// in interruptedActionsProvider, to be told after the engine is back.
bool runScreenAction(QWidget *screen, cells::Container &container, ScreenAction action, ScreenTask task);

// Awaits `task` for at most the brief limit (ActionLimits); past it, while no dialog of the
// task waits for the user, fails with the ApiException `noAnswerCode`, the task going on to its
// end unheard: for a write made outside runScreenAction (a document's save).
QCoro::Task<> answeredWithin(cells::Container *container, ScreenTask task,
                             QString noAnswerCode = QStringLiteral("engine_timeout"));

// True while an action of `screen` runs.
bool screenActionRunning(const QWidget *screen);

} // namespace tsy::kit
