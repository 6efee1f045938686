#include "shell/root/quit.h"

#include "platform/async/async.h"
#include "platform/logging/logging.h"
#include "platform/plugins/plugins_provider.h"
#include "engine_connection/data_folders.h"
#include "engine_connection/engine_supervisor.h"
#include "kit/actions/last_writes.h"

#include <QTimer>


namespace tsy::shell {
namespace {
const log::Logger quitLog(QStringLiteral("app"));

class Done : public QObject {
    Q_OBJECT
public:
    bool finished = false;
Q_SIGNALS:
    void done();
};

QCoro::Task<> stopAndSignal(std::shared_ptr<engine::EngineSupervisor> supervisor, std::shared_ptr<Done> done)
{
    try {
        co_await supervisor->stopEngine();
    } catch (...) {
        quitLog.warning(QStringLiteral("engine stop failed: ") + async::detail::describeCurrentException());
    }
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
    state->quitting = true;
    const auto plugins = container.read(plugins::pluginsProvider);
    // Edits a screen has not sent yet reach the engine before it stops, within a bound.
    co_await container.read(kit::lastWritesProvider)->finishAll(state->lastWritesTimeout);

    auto done = std::make_shared<Done>();
    auto stopping = stopAndSignal(container.notifier(engine::engineSupervisorProvider), done);
    Q_UNUSED(stopping);
    if (!done->finished) {
        co_await async::signalOrTimeout(done.get(), &Done::done, state->engineStopTimeout);
        if (!done->finished)
            quitLog.warning(QStringLiteral("engine did not stop in time; quitting anyway"));
    }

    if (state->trayReady && plugins.trayIcon) {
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

} // namespace tsy::shell

#include "quit.moc"
