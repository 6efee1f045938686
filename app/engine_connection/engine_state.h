// What the engine supervisor publishes: where the engine is, and how to reach it.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tsy::engine {

enum class EngineRunState { starting, restarting, ready, failed, stopped };

// Why the engine is not available.
enum class EngineFailure { notFound, alreadyRunning, crashed, handshakeTimeout, healthTimeout, versionMismatch, identityMismatch };

// "EngineRunState.ready", "EngineFailure.healthTimeout": the forms used in logs.
QString toString(EngineRunState state);
QString toString(EngineFailure failure);

struct EngineState {
    EngineRunState state = EngineRunState::stopped;
    std::optional<int> port;
    std::optional<QString> token;
    std::optional<EngineFailure> failure;
    int restarts = 0;
    std::optional<QString> message;
    std::optional<QString> stage;
    QStringList logs; // a copy of the engine log ring, oldest first

    // The one test of a usable engine: ready, with a port and a token.
    bool usable() const { return state == EngineRunState::ready && port.has_value() && token.has_value(); }

    // Copies replace only these fields; the rest is carried over.
    EngineState copyWith(std::optional<EngineRunState> newState, std::optional<int> newRestarts = {},
                         std::optional<std::optional<QString>> newStage = {},
                         std::optional<QStringList> newLogs = {}) const
    {
        EngineState s = *this;
        if (newState)
            s.state = *newState;
        if (newRestarts)
            s.restarts = *newRestarts;
        if (newStage)
            s.stage = *newStage;
        if (newLogs)
            s.logs = *newLogs;
        return s;
    }

    bool operator==(const EngineState &) const = default;
};

} // namespace tsy::engine
