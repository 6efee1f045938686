// What the engine connection tests share: an in-process engine double on a loopback
// port, a supervisor whose published state the test sets, and helpers to wait.
#pragma once

#include "platform/cells/cells.h"

#include "await_task.h"
#include "scripted_supervisor.h"
#include "testsupport.h"
#include "engine_double.h"
#include "event_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tsy::testing {

// A fresh container whose engineSupervisorProvider is a ScriptedSupervisor, and a double.
struct EngineFixture {
    explicit EngineFixture(const QString &token = QStringLiteral("launch-token-1"))
        : container(std::make_unique<cells::Container>()),
          engineDouble(std::make_unique<enginedouble::EngineDouble>(token))
    {
        container->overrideWith(engine::engineSupervisorProvider, [](cells::Ref) {
            return std::make_shared<ScriptedSupervisor>();
        });
        QVERIFY(engineDouble->listen());
    }
    ~EngineFixture()
    {
        container.reset(); // closes the client and the socket first
        QCoreApplication::processEvents();
    }

    ScriptedSupervisor &supervisor()
    {
        return static_cast<ScriptedSupervisor &>(*container->notifier(engine::engineSupervisorProvider));
    }
    void publishReady() { supervisor().publishState(readyState(engineDouble->port(), engineDouble->token())); }
    enginedouble::EventSocketHub &hub() { return enginedouble::eventHub(*engineDouble); }

    std::unique_ptr<cells::Container> container;
    std::unique_ptr<enginedouble::EngineDouble> engineDouble;
};

using tsy::testing::awaitTask;

} // namespace tsy::testing
