/*
 * Ends the application in a fixed order: last edits sent, engine stopped, tray icon removed,
 * window destroyed. quitAfterAsking settles what happens to unsent edits, then hands over to
 * quitApplication, which asks nothing. Both share one QuitState from the container, whose flags
 * keep a second request from running the sequence twice or opening a second question.
 */
#include "shell/root/quit.h"

#include "platform/async/async.h"
#include "platform/logging/logging.h"
#include "platform/plugins/plugins_provider.h"
#include "engine_connection/data_folders.h"
#include "engine_connection/engine_supervisor.h"
#include "kit/actions/last_writes.h"
#include "kit/dialogs/dialogs.h"
#include "kit/format/labelled.h"
#include "kit/navigation/navigation.h"
#include "platform/router/router.h"
#include "platform/text/text.h"

#include <QPointer>
#include <QWidget>

#include <QTimer>


namespace tsy::shell {
namespace {
const log::Logger quitLog(QStringLiteral("app"));

// Reports the end of the engine stop both as a flag and as a signal, since the stop may end before
// anyone listens. As a Q_OBJECT class in a .cpp it needs quit.moc included at the end.
class Done : public QObject {
    Q_OBJECT
public:
    bool finished = false;
Q_SIGNALS:
    void done();
};

// Both pointers are taken by value, so the coroutine still owns them when quitApplication gives up
// waiting and goes on.
QCoro::Task<> stopAndSignal(std::shared_ptr<engine::EngineSupervisor> supervisor, std::shared_ptr<Done> done)
{
    try {
        co_await supervisor->stopEngine();
    } catch (...) {
        quitLog.warning(QStringLiteral("engine stop failed: ") + async::detail::describeCurrentException());
    }
    // Set before the signal, because the waiter looks at the flag once it wakes. A stop that threw
    // gets here too and counts as finished.
    done->finished = true;
    Q_EMIT done->done();
}
} // namespace

const cells::Provider<std::shared_ptr<QuitState>> quitStateProvider{
    "quitState", [](cells::Ref) { return std::make_shared<QuitState>(); }};

QCoro::Task<> quitApplication(cells::Container &container)
{
    auto state = container.read(quitStateProvider);
    if (state->quitting)
        co_return;
    // No co_await stands between the test and this line, so a call made during one of the waits
    // below finds it set.
    state->quitting = true;
    const auto plugins = container.read(plugins::pluginsProvider);
    // Edits a screen has not sent yet reach the engine before it stops, within a bound.
    co_await container.read(kit::lastWritesProvider)->finishAll(state->lastWritesTimeout);

    auto done = std::make_shared<Done>();
    auto stopping = stopAndSignal(container.notifier(engine::engineSupervisorProvider), done);
    Q_UNUSED(stopping);
    // A stop that ended without suspending has already sent its signal; waiting for it now would
    // last the whole time-out.
    if (!done->finished) {
        co_await async::signalOrTimeout(done.get(), &Done::done, state->engineStopTimeout);
        if (!done->finished)
            quitLog.warning(QStringLiteral("engine did not stop in time; quitting anyway"));
    }

    if (state->trayReady && plugins.trayIcon) {
        // A tray icon that fails to go must not keep the window below from being destroyed.
        try {
            auto destroyed = plugins.trayIcon->destroy();
            co_await destroyed;
        } catch (...) {
        }
    }
    if (plugins.windowManager) {
        plugins.windowManager->setPreventClose(false);
        plugins.windowManager->destroy();
    }
}

QCoro::Task<> quitAfterAsking(cells::Container &container)
{
    auto state = container.read(quitStateProvider);
    if (state->quitting || state->asking)
        co_return;
    const std::shared_ptr<kit::LastWrites> writes = container.read(kit::lastWritesProvider);
    if (writes->anyUnsent()) {
        // Asks exists first, so that quitting does not build a router just to find a parent for
        // the dialog; the host is then null.
        router::Router *router = container.exists(kit::routerProvider) ? kit::routerOf(container) : nullptr;
        QPointer<QWidget> host = router && router->view() ? router->view()->window() : nullptr;
        state->asking = true;
        const text::AppLocalizations l = text::current();
        QCoro::Task<kit::Choice> asking = kit::chooseAction(
            host, kit::withMark(l, l.pick("Quitter Tessaryn", "Quit Tessaryn"), QLatin1Char('?')),
            l.pick("Des modifications ne sont pas encore enregistrées. Enregistrées, elles seront là au prochain démarrage.",
                   "Some changes are not saved yet. Saved, they will be there at the next start."),
            l.pick("Enregistrer et quitter", "Save and quit"), l.pick("Quitter sans enregistrer", "Quit without saving"));
        const kit::Choice choice = co_await std::move(asking);
        state->asking = false;
        if (choice == kit::Choice::cancelled)
            co_return;
        if (choice == kit::Choice::confirmed) {
            co_await writes->finishAll(state->lastWritesTimeout);
            // A save that failed keeps the window: its screen says why, and the question
            // comes again at the next close.
            if (writes->anyUnsent()) {
                quitLog.warning(QStringLiteral("quit cancelled: edits could not be saved"));
                co_return;
            }
        } else {
            quitLog.info(QStringLiteral("quitting without the unsaved edits"));
            // quitApplication calls finishAll again, which would otherwise be handed the very
            // edits the user chose to lose.
            writes->dropAll();
        }
    }
    co_await quitApplication(container);
}

} // namespace tsy::shell

#include "quit.moc"
