#include "kit/actions/screen_action.h"

#include "engine_connection/api_exception.h"
#include "engine_connection/connectivity.h"
#include "engine_connection/engine_client.h"
#include "engine_connection/engine_supervisor.h"
#include "kit/actions/interrupted_actions.h"
#include "platform/async/async.h"
#include "platform/logging/logging.h"
#include "platform/text/text.h"
#include "kit/dialogs/dialogs.h"
#include "kit/errors/error_message.h"
#include "kit/forms/form_parts.h"
#include "kit/forms/unsent_texts.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>

namespace tsy::kit {

namespace {

const log::Logger &actionLog()
{
    static const log::Logger logger(QStringLiteral("actions"));
    return logger;
}

ConnectivityErrorHandler &installedHandler()
{
    static ConnectivityErrorHandler handler;
    return handler;
}

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (...) {
        return async::detail::describeCurrentException();
    }
}

// Marks the screen as running an action; the mark dies with the screen.
constexpr const char *kRunningProperty = "tsyScreenActionRunning";

// The busy signs of one run, put on at the start and taken off once, whatever happens.
struct BusySigns {
    QPointer<QWidget> screen;
    std::vector<std::pair<QPointer<QAbstractButton>, bool>> buttons; // with their enabled state before
    FocusReturn focus; // a button pressed from the keyboard has it back at the end
    QPointer<BusyButton> busyButton;
    std::function<void(bool)> onBusyChanged;
    bool on = false;

    void set(bool running)
    {
        if (on == running || !screen)
            return;
        on = running;
        screen->setProperty(kRunningProperty, running);
        // Found before any is disabled: each disabling hands the focus on to the next button.
        QWidget *hadFocus = nullptr;
        for (auto &[button, wasEnabled] : buttons)
            if (running && button && button->hasFocus())
                hadFocus = button;
        for (auto &[button, wasEnabled] : buttons) {
            if (!button)
                continue;
            if (running)
                wasEnabled = button->isEnabled();
            button->setEnabled(running ? false : wasEnabled);
        }
        if (running)
            focus.disabled(hadFocus);
        else
            focus.enabled();
        if (busyButton)
            busyButton->setBusy(running);
        if (onBusyChanged)
            onBusyChanged(running);
    }
};

QCoro::Task<> runAction(QPointer<QWidget> screen, QPointer<cells::Container> container, ScreenAction action,
                        ScreenTask task);

bool engineWentMissing(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const engine::ApiException &e) {
        return e.code() == QLatin1String("engine_unreachable");
    } catch (...) {
        return false;
    }
}

// A label as shown: "&&" is an "&", a single "&" marks the accelerator.
QString shownLabel(QString label)
{
    label.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    label.remove(QLatin1Char('&'));
    return label.replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

// The user's name of the action: its own, else its button's label when it started.
std::function<QString()> actionTitle(const ScreenAction &action)
{
    if (action.title)
        return action.title;
    QString label;
    if (action.busyButton)
        label = action.busyButton->label();
    for (auto *b : action.buttons)
        if (label.isEmpty() && b)
            label = shownLabel(b->text());
    if (label.trimmed().isEmpty())
        return {};
    return [label] { return label; };
}

// Starts a run unless one is running; the run's task, for whoever waits on it.
std::optional<QCoro::Task<>> startRun(QWidget *screen, cells::Container &container, ScreenAction action, ScreenTask task)
{
    if (!screen || screenActionRunning(screen))
        return std::nullopt;
    return runAction(QPointer<QWidget>(screen), QPointer<cells::Container>(&container), std::move(action),
                     std::move(task));
}

QCoro::Task<> runAction(QPointer<QWidget> screen, QPointer<cells::Container> container, ScreenAction action,
                        ScreenTask task)
{
    BusySigns busy;
    busy.screen = screen;
    for (auto *b : action.buttons)
        busy.buttons.emplace_back(b, true);
    busy.busyButton = action.busyButton;
    busy.onBusyChanged = action.onBusyChanged;
    QPointer<ErrorSlot> errorSlot = action.errorSlot;
    QPointer<QWidget> snackbarHost = action.snackbarHost ? action.snackbarHost : screen.data();
    const bool ownHost = action.snackbarHost != nullptr;

    // Only actions of an open profile are told after a restart: the sign-in pages' own are
    // done again by signing in.
    const auto interrupted = container ? container->read(interruptedActionsProvider) : nullptr;
    const bool reportIfCutOff = action.reportIfCutOff && interrupted && interrupted->profileOpen();
    // Read now: its buttons may be gone by the end.
    const auto title = actionTitle(action);
    busy.set(true);
    if (errorSlot)
        errorSlot->setError(QString());

    std::exception_ptr failure;
    try {
        auto running = task();
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    // Off before the outcome is told: the connection dialog's "retry" runs the action again.
    busy.set(false);
    if (screen && action.always)
        action.always();

    if (!failure) {
        if (interrupted)
            interrupted->engineAnswered();
        if (container && !action.sends.empty())
            textsSent(*container->read(unsentTextsProvider), action.sends);
        if (container)
            for (const auto *provider : action.invalidate)
                container->invalidate(*provider);
        if (!screen)
            co_return;
        if (action.onSuccess)
            action.onSuccess();
        if (action.successText && snackbarHost)
            showMessageSnackbar(snackbarHost, action.successText());
        co_return;
    }

    actionLog().warning(action.what + QStringLiteral(" failed: ") + describe(failure));
    if (reportIfCutOff && engineWentMissing(failure)) {
        const bool gone = !container || !container->read(engine::engineSupervisorProvider).usable();
        interrupted->record({action.what, title}, gone);
    }
    if (!screen) {
        // A host of its own may outlive the screen: the user is still told there.
        if (ownHost && snackbarHost)
            showErrorSnackbar(snackbarHost, failure);
        co_return;
    }
    if (engine::isConnectivityError(failure) && installedHandler() && container) {
        ConnectivityFallbacks fallbacks;
        fallbacks.retry = [screen, container, action, task]() -> QCoro::Task<> {
            if (!screen || !container)
                return []() -> QCoro::Task<> { co_return; }();
            if (auto again = startRun(screen, *container, action, task))
                return std::move(*again);
            return []() -> QCoro::Task<> { co_return; }();
        };
        fallbacks.localFallback = action.localFallback;
        fallbacks.queue = action.queue;
        auto handler = installedHandler();
        bool handled = false;
        try {
            auto handling = handler(screen, *container, failure, std::move(fallbacks));
            handled = co_await handling;
        } catch (...) {
            actionLog().warning(action.what + QStringLiteral(": the connectivity handler failed: ")
                                + async::detail::describeCurrentException());
        }
        if (handled || !screen)
            co_return;
    }
    if (errorSlot)
        errorSlot->setError(errorMessage(text::current(), failure));
    else if (snackbarHost)
        showErrorSnackbar(snackbarHost, failure);
}

} // namespace

void setConnectivityErrorHandler(ConnectivityErrorHandler handler) { installedHandler() = std::move(handler); }

bool screenActionRunning(const QWidget *screen) { return screen && screen->property(kRunningProperty).toBool(); }

ScreenTask withEngineClient(cells::Container &container, EngineTask task)
{
    QPointer<cells::Container> owner(&container);
    return [owner, task = std::move(task)]() -> QCoro::Task<> {
        if (!owner)
            co_return;
        auto client = engine::requireEngineClientForScreen(*owner);
        co_await task(std::move(client));
    };
}

bool runScreenAction(QWidget *screen, cells::Container &container, ScreenAction action, ScreenTask task)
{
    const QString what = action.what;
    auto run = startRun(screen, container, std::move(action), std::move(task));
    if (!run)
        return false;
    async::spawn(what, [run = std::make_shared<QCoro::Task<>>(std::move(*run))]() -> QCoro::Task<> { co_await std::move(*run); });
    return true;
}

} // namespace tsy::kit
