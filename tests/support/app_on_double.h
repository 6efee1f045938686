// The whole application as the run command starts it: the engine double as a real child
// process (TSY_ENGINE_CMD), a temporary data folder, the Qt window manager of the host.
// Link the test with tessaryn_host.
#pragma once

#include "engine_connection/engine_supervisor.h"
#include "fake_desktop.h"
#include "kit/navigation/navigation.h"
#include "kit/settings/settings.h"
#include "platform/logging/logging.h"
#include "platform/plugins/plugins_provider.h"
#include "qt_plugins.h"
#include "shell/root/root_app.h"
#include "shell/startup/app_entry.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>

namespace tsy::testing {

struct AppOnDouble {
    // `doubleArgs` are the double's fault options; `adjust` changes the supervisor's durations.
    explicit AppOnDouble(QStringList doubleArgs = {}, std::function<void(engine::EngineSupervisor::Config &)> adjust = {})
    {
        qputenv("TSY_DATA_DIR", tmp.path().toUtf8());
        QStringList command{engineDoublePath()};
        command << doubleArgs;
        qputenv("TSY_ENGINE_CMD", QJsonDocument(QJsonArray::fromStringList(command)).toJson(QJsonDocument::Compact));
        window = std::make_shared<host::QtWindowManager>();
        window->quitOnDestroy = false;
        plugins::Plugins p;
        p.windowManager = window;
        container.overrideWithValue(plugins::pluginsProvider, p);
        container.overrideWithValue(shell::systemAppearanceProvider,
                                    std::shared_ptr<desktop::SystemAppearance>(std::make_shared<desktop::FakeAppearance>()));
        container.overrideWith(engine::engineSupervisorProvider, [adjust](cells::Ref ref) {
            engine::EngineSupervisor::Config config;
            config.restartBaseDelay = std::chrono::milliseconds(10);
            if (adjust)
                adjust(config);
            return engine::EngineSupervisor::create(std::move(ref), config);
        });
    }
    ~AppOnDouble()
    {
        // A frozen engine must be able to hear the shutdown call.
        if (const qint64 pid = supervisor()->currentProcessId())
            ::kill(pid_t(pid), SIGCONT);
        auto stop = supervisor()->stopEngine();
        // Waited even after a failed check, which ends the QTRY_ macros at once.
        if (!QTest::qWaitFor([&stop] { return stop.isReady(); }, 7000))
            qWarning("the engine double did not stop within 7 s");
        log::setListener({});
        qunsetenv("TSY_ENGINE_CMD");
        qunsetenv("TSY_DATA_DIR");
    }
    // Starts the application (after the test's own overrides).
    void start()
    {
        auto run = [](cells::Container &c) -> QCoro::Task<> {
            auto task = shell::runApp(c, {});
            co_await task;
        };
        started = std::make_unique<QCoro::Task<>>(run(container));
    }
    std::shared_ptr<engine::EngineSupervisor> supervisor() { return container.notifier(engine::engineSupervisorProvider); }
    router::Router *router() { return container.read(kit::routerProvider)->router.get(); }
    QString location() { return router()->location(); }

    QTemporaryDir tmp;
    cells::Container container;
    std::shared_ptr<host::QtWindowManager> window;
    std::unique_ptr<QCoro::Task<>> started;
};

} // namespace tsy::testing
