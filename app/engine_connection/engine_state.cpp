/*
 * Gives run states and failures their fixed text forms; the switches have no default label, so a
 * compiler that checks enum switches can warn about an enumerator added without a text, and the
 * empty string after each switch is reached only by a value outside the listed ones.
 */
#include "engine_connection/engine_state.h"

namespace tsy::engine {

QString toString(EngineRunState state)
{
    switch (state) {
    case EngineRunState::starting: return QStringLiteral("EngineRunState.starting");
    case EngineRunState::restarting: return QStringLiteral("EngineRunState.restarting");
    case EngineRunState::ready: return QStringLiteral("EngineRunState.ready");
    case EngineRunState::failed: return QStringLiteral("EngineRunState.failed");
    case EngineRunState::stopped: return QStringLiteral("EngineRunState.stopped");
    }
    return {};
}

QString toString(EngineFailure failure)
{
    switch (failure) {
    case EngineFailure::notFound: return QStringLiteral("EngineFailure.notFound");
    case EngineFailure::alreadyRunning: return QStringLiteral("EngineFailure.alreadyRunning");
    case EngineFailure::crashed: return QStringLiteral("EngineFailure.crashed");
    case EngineFailure::handshakeTimeout: return QStringLiteral("EngineFailure.handshakeTimeout");
    case EngineFailure::healthTimeout: return QStringLiteral("EngineFailure.healthTimeout");
    case EngineFailure::versionMismatch: return QStringLiteral("EngineFailure.versionMismatch");
    case EngineFailure::identityMismatch: return QStringLiteral("EngineFailure.identityMismatch");
    }
    return {};
}

} // namespace tsy::engine
