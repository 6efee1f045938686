// The engine supervisor of the tests: it starts nothing and publishes the state the
// test gives it, so screens and clients see the engine the test wants.
#pragma once

#include "engine_connection/engine_supervisor.h"

#include <QString>

namespace tsy::testing {

class ScriptedSupervisor : public engine::EngineSupervisor {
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

} // namespace tsy::testing
