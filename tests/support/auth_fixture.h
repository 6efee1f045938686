// What the sign-in tests share: an in-process engine double on a loopback port,
// a supervisor whose published state the test sets, preferences in a temporary
// folder, and short re-read delays.
#pragma once

#include "accounts/auth_controller.h"
#include "engine_connection/engine_client.h"
#include "engine_connection/engine_supervisor.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"
#include "kit/settings/settings.h"

#include "auth_double.h"
#include "await_task.h"
#include "testsupport.h"
#include "event_socket_hub.h"
#include "engine_double.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

#include <functional>
#include <memory>

namespace tsy::testing {

// Publishes what the test tells it; starts nothing.
class PublishingSupervisor : public engine::EngineSupervisor {
public:
    void publishState(engine::EngineState state) { setState(std::move(state)); }
};

// Runs a task to its end while the event loop turns; its exception is rethrown here.
template <class T>
T run(QCoro::Task<T> task)
{
    return awaitTask(std::move(task));
}
inline void run(QCoro::Task<> task) { awaitTask(std::move(task)); }

struct AuthFixture {
    AuthFixture()
        : container(std::make_unique<cells::Container>()),
          server(std::make_unique<enginedouble::EngineDouble>(QStringLiteral("launch-token")))
    {
        text::Localization::instance().setLanguage(text::Language::English);
        container->overrideWith(engine::engineSupervisorProvider,
                                [](cells::Ref) { return std::make_shared<PublishingSupervisor>(); });
        const QString prefs = dir.filePath(QStringLiteral("preferences.json"));
        container->overrideWith(kit::preferencesFileProvider, [prefs](cells::Ref) { return prefs; });
        container->overrideWith(kit::systemLanguageProvider, [](cells::Ref) { return QStringLiteral("en"); });
        container->overrideWith(accounts::authRetryDelaysProvider, [](cells::Ref) {
            using namespace std::chrono_literals;
            return std::vector<std::chrono::milliseconds>{30ms, 60ms, 120ms, 240ms};
        });
        if (!server->listen())
            qFatal("the engine double could not listen");
    }
    ~AuthFixture()
    {
        container.reset();
        QCoreApplication::processEvents();
    }

    enginedouble::AuthDouble &engine() { return server->data<enginedouble::AuthDouble>(); }
    PublishingSupervisor &supervisor()
    {
        return static_cast<PublishingSupervisor &>(*container->notifier(engine::engineSupervisorProvider));
    }
    void publishReady()
    {
        engine::EngineState s;
        s.state = engine::EngineRunState::ready;
        s.port = server->port();
        s.token = server->token();
        supervisor().publishState(s);
    }
    // Engine ready and the first status read finished.
    std::shared_ptr<accounts::AuthController> startSettled()
    {
        publishReady();
        auto c = auth();
        if (!waitUntil([this] { return !accounts::isUnknown(state()); }))
            qWarning("the first sign-in state read did not settle");
        return c;
    }
    std::shared_ptr<accounts::AuthController> auth() { return container->notifier(accounts::authStateProvider); }
    accounts::AuthState state() { return container->read(accounts::authStateProvider); }
    std::shared_ptr<engine::EngineClient> client() { return container->read(engine::engineClientProvider); }
    kit::AppSettings settings() { return container->read(kit::settingsProvider); }
    int requestsTo(const QString &path) { return int(engine().requestsTo(path).size()); }

    QTemporaryDir dir;
    std::unique_ptr<cells::Container> container;
    std::unique_ptr<enginedouble::EngineDouble> server;
};

} // namespace tsy::testing
