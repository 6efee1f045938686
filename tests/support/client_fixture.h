// What the engine connection tests share: an in-process engine double on a loopback
// port, a supervisor whose published state the test sets, and helpers to wait.
#pragma once

#include "engine_connection/engine_supervisor.h"
#include "platform/cells/cells.h"

#include "await_task.h"
#include "testsupport.h"
#include "engine_double.h"
#include "event_socket_hub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tsy::testing {

// The supervisor of the tests: publishes what the test tells it, starts nothing.
class ControlledSupervisor : public engine::EngineSupervisor {
public:
    void publishState(engine::EngineState state) { setState(std::move(state)); }
};

inline engine::EngineState readyState(int port, const QString &token)
{
    engine::EngineState s;
    s.state = engine::EngineRunState::ready;
    s.port = port;
    s.token = token;
    return s;
}

inline engine::EngineState restartingState(int restarts = 1)
{
    engine::EngineState s;
    s.state = engine::EngineRunState::restarting;
    s.restarts = restarts;
    return s;
}

// A fresh container whose engineSupervisorProvider is a ControlledSupervisor, and a double.
struct EngineFixture {
    explicit EngineFixture(const QString &token = QStringLiteral("launch-token-1"))
        : container(std::make_unique<cells::Container>()),
          engineDouble(std::make_unique<enginedouble::EngineDouble>(token))
    {
        container->overrideWith(engine::engineSupervisorProvider, [](cells::Ref) {
            return std::make_shared<ControlledSupervisor>();
        });
        QVERIFY(engineDouble->listen());
    }
    ~EngineFixture()
    {
        container.reset(); // closes the client and the socket first
        QCoreApplication::processEvents();
    }

    ControlledSupervisor &supervisor()
    {
        return static_cast<ControlledSupervisor &>(*container->notifier(engine::engineSupervisorProvider));
    }
    void publishReady() { supervisor().publishState(readyState(engineDouble->port(), engineDouble->token())); }
    enginedouble::EventSocketHub &hub() { return enginedouble::eventHub(*engineDouble); }

    std::unique_ptr<cells::Container> container;
    std::unique_ptr<enginedouble::EngineDouble> engineDouble;
};

using tsy::testing::awaitTask;

} // namespace tsy::testing
