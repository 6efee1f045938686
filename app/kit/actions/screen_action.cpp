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
#include "kit/widgets/buttons.h"
#include "kit/pageparts/error_slot.h"
#include "kit/forms/unsent_texts.h"
#include "kit/a11y/accessibility.h"
#include "kit/a11y/focus_carry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <coroutine>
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

// A small turning ring at the end of a plain button while its action runs: the button a
// person pressed shows that it works, not only that it is off. Painted over the button,
// passing the pointer through, hidden from readers (the button is disabled meanwhile).
class ActionBusyRing : public QWidget {
public:
    explicit ActionBusyRing(QAbstractButton *button) : QWidget(button)
    {
        setObjectName(QStringLiteral("actionBusyRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        a11y::setKind(this, a11y::Kind::decoration);
        button->installEventFilter(this);
        place();
        show();
        timer_ = startTimer(50);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        return QWidget::eventFilter(watched, event);
    }
    void timerEvent(QTimerEvent *) override
    {
        angle_ = (angle_ + 30) % 360;
        update();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(parentWidget()->palette().color(QPalette::Disabled, QPalette::ButtonText), 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawArc(QRectF(2, 2, width() - 4, height() - 4), -angle_ * 16, 270 * 16);
    }

private:
    void place()
    {
        const int d = 16;
        auto *button = parentWidget();
        setGeometry(button->width() - d - 8, (button->height() - d) / 2, d, d);
    }
    int angle_ = 0;
    int timer_ = 0;
};

// Marks the screen as running an action; the mark dies with the screen.
constexpr const char *kRunningProperty = "tsyScreenActionRunning";

// The busy signs of one run, put on at the start and taken off once, whatever happens.
struct BusySigns {
    QPointer<QWidget> screen;
    std::vector<std::pair<QPointer<QAbstractButton>, bool>> buttons; // with their enabled state before
    FocusReturn focus; // a button pressed from the keyboard has it back at the end
    QPointer<BusyButton> busyButton;
    QPointer<QAbstractButton> ringed; // a plain button that shows the ring
    QPointer<QWidget> ring;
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
        if (running && ringed && !ring)
            ring = new ActionBusyRing(ringed);
        if (!running && ring)
            delete ring.data();
        if (onBusyChanged)
            onBusyChanged(running);
    }
};

QCoro::Task<> runAction(QPointer<QWidget> screen, QPointer<cells::Container> container, ScreenAction action,
                        ScreenTask task);

// The task of one run, raced against its limit: whichever comes first resumes the run.
struct Race {
    bool done = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    int generation = 0;
};

// Resumes when the task is done (true) or after `limit` (false, the task still running).
struct RaceAwaiter {
    std::shared_ptr<Race> race;
    std::chrono::milliseconds limit;

    bool await_ready() const noexcept { return race->done; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        race->waiter = waiter;
        const int generation = ++race->generation;
        QTimer::singleShot(limit, [weak = std::weak_ptr<Race>(race), generation] {
            const auto r = weak.lock();
            if (r && r->waiter && r->generation == generation)
                std::exchange(r->waiter, {}).resume();
        });
    }
    bool await_resume() const noexcept { return race->done; }
};

QCoro::Task<> finishRace(std::shared_ptr<Race> race, ScreenTask task)
{
    try {
        auto running = task();
        co_await running;
    } catch (...) {
        race->error = std::current_exception();
    }
    race->done = true;
    if (race->waiter)
        std::exchange(race->waiter, {}).resume();
}

// The name of the field a refusal names: the form's own, else the accessible name of the
// widget of that object name on the screen (or in its window).
FieldLabel fieldLabelFor(QPointer<QWidget> screen, FieldLabel given)
{
    return [screen, given](const QString &key) {
        if (given)
            if (QString own = given(key); !own.isEmpty())
                return own;
        if (!screen)
            return QString();
        for (QWidget *root : {screen.data(), screen->window()})
            if (auto *field = root->findChild<QWidget *>(key); field && !field->accessibleName().isEmpty())
                return field->accessibleName();
        return QString();
    };
}

// Tells the focus watch the action is over, on every way out of the run.
struct EndOfRun {
    QPointer<a11y::ActionFocus> focus;
    ~EndOfRun()
    {
        if (focus)
            focus->ended();
    }
};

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
    // The control the action starts from: the focused one of the screen, else its button.
    QWidget *startedFrom = nullptr;
    if (QWidget *focused = QApplication::focusWidget(); focused && screen && (focused == screen || screen->isAncestorOf(focused)))
        startedFrom = focused;
    else if (action.busyButton)
        startedFrom = action.busyButton;
    else
        for (auto *b : action.buttons)
            if (!startedFrom && b)
                startedFrom = b;
    EndOfRun endOfRun{a11y::ActionFocus::watch(startedFrom)};

    BusySigns busy;
    busy.screen = screen;
    for (auto *b : action.buttons)
        busy.buttons.emplace_back(b, true);
    busy.busyButton = action.busyButton;
    // A busy button among its buttons shows that the action works, given or not.
    if (!busy.busyButton)
        for (auto *b : action.buttons)
            if (auto *ring = qobject_cast<BusyButton *>(b); ring && !busy.busyButton)
                busy.busyButton = ring;
    // Without a busy button, the plain button it started from turns its ring.
    if (!busy.busyButton)
        for (auto *b : action.buttons)
            if (b && (b == startedFrom || !busy.ringed) && !qobject_cast<BusyButton *>(b))
                busy.ringed = b;
    const ActionLimits limits = container ? container->read(actionLimitsProvider) : ActionLimits{};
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
    auto race = std::make_shared<Race>();
    async::spawn(action.what, [race, task]() { return finishRace(race, task); });
    bool saidWorking = false;
    while (!race->done) {
        RaceAwaiter waiting{race, saidWorking ? std::chrono::milliseconds(std::chrono::hours(1)) : limits.brief};
        co_await waiting;
        if (race->done)
            break;
        // A dialog of the action waits for the user (a consent, a choice): time the engine
        // does not take counts for nothing.
        if (QApplication::activeModalWidget())
            continue;
        if (action.length == ActionLength::brief)
            break;
        if (!saidWorking && snackbarHost)
            showMessageSnackbar(snackbarHost, text::tx("Toujours en cours : cela peut prendre quelques minutes.",
                                                       "Still working: this can take a few minutes."));
        saidWorking = true;
    }
    if (race->done) {
        failure = race->error;
    } else {
        // Given up: what the task does when its answer comes at last is its own.
        failure = std::make_exception_ptr(engine::ApiException(
            action.noAnswerCode, {},
            QStringLiteral("no answer within %1 ms").arg(qlonglong(limits.brief.count()))));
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
    logShownError(failure);
    const ErrorTexts shown = errorPanelTexts(text::current(), failure, fieldLabelFor(screen, action.fieldLabel));
    if (errorSlot)
        errorSlot->setError(shown.message, shown.details);
    else if (snackbarHost)
        showErrorSnackbar(snackbarHost, shown.message);
}

} // namespace

const cells::Provider<ActionLimits> actionLimitsProvider{"actionLimits", [](cells::Ref) { return ActionLimits{}; }};

void setConnectivityErrorHandler(ConnectivityErrorHandler handler) { installedHandler() = std::move(handler); }

QCoro::Task<> answeredWithin(cells::Container *container, ScreenTask task, QString noAnswerCode)
{
    const ActionLimits limits = container ? container->read(actionLimitsProvider) : ActionLimits{};
    auto race = std::make_shared<Race>();
    async::spawn(QStringLiteral("a write"), [race, task]() { return finishRace(race, task); });
    while (!race->done) {
        RaceAwaiter waiting{race, limits.brief};
        co_await waiting;
        if (race->done || !QApplication::activeModalWidget())
            break;
    }
    if (!race->done)
        throw engine::ApiException(noAnswerCode, {}, QStringLiteral("no answer within %1 ms").arg(qlonglong(limits.brief.count())));
    if (race->error)
        std::rethrow_exception(race->error);
}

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
