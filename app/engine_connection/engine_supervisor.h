// Owns the engine process for the life of the user interface: starts it, runs
// the launch handshake, watches its output and exit, restarts it after a crash
// (at most three times between two resets), stops it, and keeps its log.
#pragma once

#include "platform/logging/log_rotation.h"
#include "engine_connection/data_folders.h"
#include "engine_connection/engine_launch.h"
#include "engine_connection/engine_locator.h"
#include "engine_connection/engine_state.h"
#include "platform/cells/cells.h"

#include <QFile>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tsy::engine {

class EngineAttempt; // one started process and what it told us

// Always owned by a std::shared_ptr (its coroutines keep it alive while they run).
class EngineSupervisor : public cells::Notifier<EngineState>, public std::enable_shared_from_this<EngineSupervisor> {
public:
    using ms = std::chrono::milliseconds;

    // The operations and durations that tests replace.
    struct Config {
        std::function<EngineCommand()> locate = [] { return locateEngine(); };
        std::function<QCoro::Task<std::unique_ptr<QProcess>>(EngineCommand)> spawn = spawnEngine;
        std::function<QString()> logsDirectory = [] { return engineLogsDirectory(); };
        // engine-process.log moves aside at this size; a few old files are kept.
        log::RotationLimits logLimits{};
        std::function<QCoro::Task<HealthProbe>(QString baseUrl, QString token)> probe = probeEngineHealthExplained;

        ms portWait{60000};
        ms healthMinimum{45000};
        ms stageGrace{30000};
        ms healthCap{120000};
        ms restartBaseDelay{1000};
        ms probeInterval{250};
        // Quitting waits at most 6 s for stopEngine, and no engine may outlive the
        // application: the shutdown call and the wait for the exit share 3 s, the
        // normal termination gets 2 s, and the forced kill is awaited 0.5 s.
        ms shutdownWait{3000};
        ms terminateWait{2000};
        ms killWait{500};
    };

    static constexpr int kMaxRestarts = 3;
    static constexpr int kLogRingSize = 80;

    EngineSupervisor();
    explicit EngineSupervisor(Config config);
    // A supervisor for a cell: the cell's disposal starts stopEngine without waiting.
    static std::shared_ptr<EngineSupervisor> create(cells::Ref ref, Config config);
    ~EngineSupervisor() override;

    // Starts the engine unless a start is under way or it is usable; resets
    // the restart count.
    QCoro::Task<> ensureEngineStarted();
    // The user's restart: ends any process and starts again from 0 restarts.
    // Does nothing while a start is under way, so a double click starts one engine.
    QCoro::Task<> restartEngine();
    // Orderly shutdown; ends with the state stopped and no process left.
    QCoro::Task<> stopEngine();

    // The engine log ring, oldest first (at most 80 lines).
    QStringList engineLog() const { return {ring_.begin(), ring_.end()}; }
    // One line into the ring and the log file: "<UTC ISO time> <text>".
    // What the engine said last on standard error, as "; last error output: …", or nothing.
    QString causeOfFailedAttempt() const;
    void appendEngineLog(const QString &text);
    // While one lives, engine log lines share its time stamp and are flushed when it ends.
    class BatchedLog {
    public:
        explicit BatchedLog(EngineSupervisor &supervisor);
        ~BatchedLog();
        BatchedLog(const BatchedLog &) = delete;
        BatchedLog &operator=(const BatchedLog &) = delete;

    private:
        EngineSupervisor &supervisor_;
    };
    // The pid of the current engine process, 0 when there is none.
    qint64 currentProcessId() const;

    const Config &config() const { return config_; }

private:
    QCoro::Task<> startEngine(EngineRunState runState);
    QCoro::Task<> retryEngineStart(EngineFailure failure, QString message);
    void failEngine(EngineFailure failure, const QString &message);
    void onEngineExit(int exitCode);
    void onEngineOutputLine(const std::shared_ptr<EngineAttempt> &attempt, const QString &line);
    void onProcessExited(const std::shared_ptr<EngineAttempt> &attempt);
    // Routes the process's output lines and its exit to this supervisor.
    void watchProcess(const std::shared_ptr<EngineAttempt> &attempt);
    void openEngineLog();
    void closeEngineLog();
    QCoro::Task<> killEngineProcess();
    static QCoro::Task<> endProcess(std::shared_ptr<EngineAttempt> attempt, ms terminateWait, ms killWait);
    void scheduleRestart(ms delay);
    QCoro::Task<> runHandshake(std::shared_ptr<EngineAttempt> attempt, std::uint64_t sequence);
    bool isCurrent(const std::shared_ptr<EngineAttempt> &attempt) const { return attempt && attempt == current_; }
    void publish(EngineState next) { setState(std::move(next)); }

    Config config_;
    std::shared_ptr<EngineAttempt> current_;
    // Processes asked to end and not yet gone (a failure ends its process
    // without waiting); a new one is spawned only once they are gone.
    std::vector<std::weak_ptr<EngineAttempt>> ending_;
    std::deque<QString> ring_;
    std::optional<QString> batchStamp_;
    std::unique_ptr<log::RotatingLogFile> logFile_;
    bool stopRequested_ = false;
    bool fatal_ = false;
    int restarts_ = 0;
    // Bumped by every start sequence and by a stop: a sequence whose number is
    // no longer the latest stops at its next step.
    std::uint64_t sequence_ = 0;
    // Bumped by the user's start, restart and stop: a restart scheduled before
    // them is dropped.
    std::uint64_t epoch_ = 0;
};

// The global cell of the supervisor. Initially stopped; its disposal starts
// stopEngine without waiting for it.
extern const cells::NotifierProvider<EngineSupervisor> engineSupervisorProvider;

} // namespace tsy::engine
