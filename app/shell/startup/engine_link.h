// The engine supervisor as the shell sees it. Until the supervisor lands this
// holds a stand-in with the same names; then it only includes the real header.
#pragma once

#include "engine_connection/engine_state.h"
#include "platform/cells/cells.h"

#include <qcoro/qcorotask.h>

#include <QString>

namespace tsy::engine {

class EngineSupervisor : public cells::Notifier<EngineState> {
public:
    EngineSupervisor() : cells::Notifier<EngineState>(EngineState{}) {}
    void ensureEngineStarted() { setState(state().copyWith(EngineRunState::starting)); }
    void restartEngine() { ensureEngineStarted(); }
    QCoro::Task<> stopEngine()
    {
        setState(state().copyWith(EngineRunState::stopped));
        co_return;
    }
    void publishForTest(EngineState s) { setState(std::move(s)); }
};

inline const cells::NotifierProvider<EngineSupervisor> engineSupervisorProvider{
    "engineSupervisor", [](cells::Ref) { return std::make_shared<EngineSupervisor>(); }};

QString dataDirectory();
QString engineLogsDirectory();

} // namespace tsy::engine
