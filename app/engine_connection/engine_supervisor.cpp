/*
 * Takes an engine process through start, handshake, restart and stop, and publishes each phase as
 * an EngineState. startEngine spawns the process, hands it two secrets and passes on to
 * runHandshake, which waits for the port, polls /health and publishes ready. Failed handshakes go
 * to retryEngineStart or failEngine, while exits arrive through onProcessExited. Other calls can
 * run during each co_await, so the start and restart tasks compare sequence_ or epoch_ with their
 * own copy afterwards and give up if it moved. Processes being ended are remembered in ending_, so
 * that the next start can wait for them.
 */
#include "engine_connection/engine_supervisor.h"

#include "engine_connection/engine_output_lines.h"

#include "engine_connection/data_folders.h"
#include "platform/async/async.h"
#include "platform/logging/logging.h"

#include <QDir>
#include <QObject>
#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace tsy::engine {

using Clock = std::chrono::steady_clock;

namespace {

const log::Logger &logger()
{
    static const log::Logger instance(QStringLiteral("EngineSupervisor"));
    return instance;
}

int wholeSeconds(Clock::duration d) { return int(std::chrono::duration_cast<std::chrono::seconds>(d).count()); }

// Rounds up, so that a limit of 200 ms is reported as 1 s and not as 0 s; 1500 ms becomes 2 s.
int ceilSeconds(std::chrono::milliseconds d) { return int((d.count() + 999) / 1000); }

} // namespace

// One started engine process with the secrets and the handshake data of its
// start sequence. The port, the stage and the nonce belong to it alone.
class EngineAttempt : public QObject {
    Q_OBJECT
public:
    ~EngineAttempt() override
    {
        if (!process)
            return;
        if (process->state() != QProcess::NotRunning) {
            // Last resort (the supervisor itself is going away): never leave the child
            // behind. QProcess reaps the killed child as it is destroyed.
            process->kill();
            process.reset();
        } else {
            // We may be inside the process's own finished signal.
            process.release()->deleteLater();
        }
    }

    // Null until the spawn has succeeded; from then on the attempt owns the process.
    std::unique_ptr<QProcess> process;
    QString token;
    QString nonce;
    Clock::time_point startedAt = Clock::now();
    // Moved forward by each STAGE line of the current attempt; runHandshake derives its health
    // deadline from it.
    Clock::time_point lastStageAt = startedAt;
    std::optional<int> port;
    // Set together with the port and meaningless before that. The health time limits count from
    // here, not from the start of the process.
    Clock::time_point portKnownAt;
    std::optional<QString> badPortLine; // the first PORT line that did not parse
    std::optional<QString> stage;
    bool exited = false;
    int exitCode = 0;
    // One cutter per stream, so that an unfinished line of one is not joined to bytes of the
    // other.
    EngineOutputLines out;
    EngineOutputLines err;

    void notify() { emit changed(); }

signals:
    // The port became known or the process exited.
    void changed();
};

namespace {

// Waits until `done()` holds or the deadline passes; the attempt is kept alive meanwhile.
QCoro::Task<bool> waitUntil(std::shared_ptr<EngineAttempt> attempt, std::function<bool()> done, Clock::time_point deadline)
{
    co_return co_await async::waitUntil(attempt.get(), &EngineAttempt::changed, std::move(done), deadline);
}

} // namespace

EngineSupervisor::EngineSupervisor() : EngineSupervisor(Config{}) {}

EngineSupervisor::EngineSupervisor(Config config) : cells::Notifier<EngineState>(EngineState{}), config_(std::move(config)) {}

EngineSupervisor::~EngineSupervisor() = default;

// Gives 0 when there is no current process; one that is already being ended does not count.
qint64 EngineSupervisor::currentProcessId() const
{
    return current_ && current_->process ? current_->process->processId() : 0;
}

// Does nothing while a start is under way or the engine is usable. From failed or stopped it
// begins again with the full number of restarts. Raising the epoch voids a delayed restart left
// from before, which could otherwise pass its checks once the flags are cleared.
QCoro::Task<> EngineSupervisor::ensureEngineStarted()
{
    // Held in the coroutine frame, this keeps the supervisor alive across each wait. It also means
    // that the object must be owned by a shared_ptr.
    auto keep = shared_from_this();
    const auto run = state().state;
    if (run == EngineRunState::starting || run == EngineRunState::restarting || state().usable())
        co_return;
    stopRequested_ = false;
    fatal_ = false;
    restarts_ = 0;
    ++epoch_;
    co_await startEngine(EngineRunState::starting);
}

// Unlike ensureEngineStarted, this also replaces an engine that is ready.
QCoro::Task<> EngineSupervisor::restartEngine()
{
    auto keep = shared_from_this();
    const auto run = state().state;
    if (run == EngineRunState::starting || run == EngineRunState::restarting)
        co_return; // a start is already under way
    // If two calls both wait for the old process to end, only the later one still finds its own
    // number and goes on to start.
    const auto epoch = ++epoch_;
    co_await killEngineProcess();
    if (epoch != epoch_)
        co_return; // a later restart or a stop took over
    stopRequested_ = false;
    fatal_ = false;
    restarts_ = 0;
    co_await startEngine(EngineRunState::starting);
}

// Makes one start attempt. Taking a new sequence number ends an older start sequence at its next
// check. restarts_ is left as it is: the callers decide whether this is a fresh start or one more
// retry.
QCoro::Task<> EngineSupervisor::startEngine(EngineRunState runState)
{
    auto keep = shared_from_this();
    const auto sequence = ++sequence_;
    // An earlier process is always ended before a new one is spawned.
    co_await killEngineProcess();
    if (sequence != sequence_)
        co_return;

    auto attempt = std::make_shared<EngineAttempt>();
    attempt->token = randomLaunchToken();
    attempt->nonce = randomLaunchToken();
    attempt->startedAt = attempt->lastStageAt = Clock::now();

    // Built from defaults and not copied, so that the port, token, failure and message of the
    // previous attempt are gone before the new process exists.
    EngineState starting;
    starting.state = runState;
    starting.restarts = restarts_;
    starting.logs = engineLog();
    publish(std::move(starting));

    openEngineLog();

    EngineCommand command;
    try {
        // An unusable override and an engine that was not found both end here as notFound, without
        // a retry.
        command = config_.locate();
    } catch (const std::exception &error) {
        failEngine(EngineFailure::notFound, QString::fromStdString(error.what()));
        co_return;
    }
    appendEngineLog(QStringLiteral("[ui] starting engine: ") + command.toString());
    std::unique_ptr<QProcess> spawned;
    try {
        auto spawning = config_.spawn(command);
        spawned = co_await spawning;
    } catch (const std::exception &error) {
        // After a stop or a newer start this error is no longer news, and reporting it would
        // overwrite their state.
        if (sequence == sequence_)
            failEngine(EngineFailure::notFound, QString::fromStdString(error.what()));
        co_return;
    }
    if (!spawned) {
        if (sequence == sequence_)
            failEngine(EngineFailure::notFound, QStringLiteral("the engine process could not be started"));
        co_return;
    }
    attempt->process = std::move(spawned);
    // Has to come before the sequence check: endProcess waits for the exited flag, which the
    // finished handler connected here sets.
    watchProcess(attempt);
    if (sequence != sequence_) {
        // A stop or a newer start came while the program was starting: this
        // process never becomes current, and it does not outlive its sequence.
        ending_.push_back(attempt);
        co_await endProcess(attempt, config_.terminateWait, config_.killWait);
        co_return;
    }
    // From here on the output lines of this process can change the state, and its exit is handled
    // as an engine exit.
    current_ = attempt;
    QProcess *process = attempt->process.get();

    // The secrets travel on standard input only.
    process->write((attempt->token + QLatin1Char('\n') + attempt->nonce + QLatin1Char('\n')).toUtf8());
    // QProcess closes the channel only after the buffered bytes are written, so both lines still
    // get through and the engine then sees the end of its input.
    process->closeWriteChannel();

    co_await runHandshake(attempt, sequence);
}

// Connects the output and the exit of one process to the log, the line handling and the state. The
// handlers hold weak pointers because the attempt owns the process that holds the connections;
// strong ones would keep both alive in a cycle. The raw process pointer is used only while the
// attempt is locked. With the attempt as context object, the connections end when it is destroyed.
void EngineSupervisor::watchProcess(const std::shared_ptr<EngineAttempt> &attempt)
{
    std::weak_ptr<EngineSupervisor> weakSelf = weak_from_this();
    std::weak_ptr<EngineAttempt> weakAttempt = attempt;
    QProcess *process = attempt->process.get();
    auto readOut = [weakSelf, weakAttempt, process](bool final) {
        auto self = weakSelf.lock();
        auto a = weakAttempt.lock();
        if (!self || !a)
            return;
        const QStringList lines = a->out.take(process->readAllStandardOutput(), final);
        const BatchedLog batch(*self);
        for (const QString &line : lines)
            self->onEngineOutputLine(a, line);
    };
    auto readErr = [weakSelf, weakAttempt, process](bool final) {
        auto self = weakSelf.lock();
        auto a = weakAttempt.lock();
        if (!self || !a)
            return;
        const QStringList lines = a->err.take(process->readAllStandardError(), final);
        const BatchedLog batch(*self);
        for (const QString &line : lines)
            self->appendEngineLog(QStringLiteral("[err] ") + line);
    };
    QObject::connect(process, &QProcess::readyReadStandardOutput, attempt.get(), [readOut] { readOut(false); });
    QObject::connect(process, &QProcess::readyReadStandardError, attempt.get(), [readErr] { readErr(false); });
    QObject::connect(process, &QProcess::finished, attempt.get(),
                     [weakSelf, weakAttempt, readOut, readErr](int exitCode, QProcess::ExitStatus status) {
                         auto self = weakSelf.lock();
                         auto a = weakAttempt.lock();
                         if (!a)
                             return;
                         // The rest of both streams is read before the exit is handled. An
                         // unfinished last line is thus kept, and causeOfFailedAttempt can find
                         // the final error output in the ring.
                         readOut(true);
                         readErr(true);
                         a->exited = true;
                         // A process ended by a signal reports the negated signal number,
                         // so that no signal is taken for the "already running" code 3.
                         a->exitCode = status == QProcess::CrashExit ? -std::max(1, exitCode) : exitCode;
                         a->notify();
                         if (self)
                             self->onProcessExited(a);
                     });
}

// Takes a running attempt to ready in two phases: first the port, within portWait of startedAt, so
// that the time spent spawning counts too; then health probes against a deadline that can move.
// After a wait it must check again that the attempt is still the current one before it touches the
// shared state.
QCoro::Task<> EngineSupervisor::runHandshake(std::shared_ptr<EngineAttempt> attempt, std::uint64_t sequence)
{
    auto keep = shared_from_this();
    EngineAttempt *a = attempt.get();
    // A PORT line that does not parse is only noted: a good one may still follow.
    auto portOrExit = [a] { return a->port.has_value() || a->exited; };
    auto waited = waitUntil(attempt, portOrExit, attempt->startedAt + config_.portWait);
    co_await waited;
    // The exited flag is tested as well as isCurrent, because the exit is announced to waiters
    // before onEngineExit clears current_.
    if (sequence != sequence_ || !isCurrent(attempt) || attempt->exited)
        co_return; // stopped, replaced, or its exit is handled by onEngineExit
    // Reached only when the time ran out with the process still alive. A PORT line that was seen
    // but not understood is quoted, cut to 80 characters.
    if (!attempt->port) {
        const QString message = attempt->badPortLine
            ? QStringLiteral("no valid PORT line within %1s; \"%2\" was not understood").arg(ceilSeconds(config_.portWait)).arg(attempt->badPortLine->left(80))
            : QStringLiteral("no PORT line within %1s").arg(ceilSeconds(config_.portWait));
        auto retry = retryEngineStart(EngineFailure::handshakeTimeout, message);
        co_await retry;
        co_return;
    }

    const int port = *attempt->port;
    const QString baseUrl = engineBaseUrl(port);
    const auto portAt = attempt->portKnownAt;
    std::optional<EngineHealth> health;
    QString lastRefusal = QStringLiteral("none made");
    for (;;) {
        if (sequence != sequence_ || !isCurrent(attempt))
            co_return;
        // STAGE lines push the deadline back, up to the cap.
        const auto deadline = std::min(std::max(portAt + config_.healthMinimum, attempt->lastStageAt + config_.stageGrace),
                                       portAt + config_.healthCap);
        // Suppose a minimum of 20 s, a grace of 10 s and a cap of 60 s: a stage 15 s after the
        // port gives max(20, 25) = 25 s, and one at 55 s gives 65, cut to 60 s. The test runs
        // before a probe and not after it, so a probe begun in time may still succeed slightly
        // late.
        if (Clock::now() > deadline) {
            // The last refusal is the cause: it goes into the warning of the failed attempt.
            const QString message = QStringLiteral("health check did not succeed within %1s (last stage: %2); last health probe: %3")
                                        .arg(wholeSeconds(Clock::now() - portAt))
                                        .arg(attempt->stage.value_or(QStringLiteral("none")), lastRefusal);
            appendEngineLog(QStringLiteral("[ui] last health probe: ") + lastRefusal);
            auto retry = retryEngineStart(EngineFailure::healthTimeout, message);
            co_await retry;
            co_return;
        }
        auto probe = config_.probe(baseUrl, attempt->token);
        HealthProbe probed = co_await probe;
        health = std::move(probed.health);
        if (health)
            break;
        // Each new reason is logged once, as it comes: an answer that is not JSON names itself.
        if (probed.refusal != lastRefusal)
            logger().warning(QStringLiteral("health answer not accepted: ") + probed.refusal);
        lastRefusal = probed.refusal;
        co_await QCoro::sleepFor(config_.probeInterval);
    }
    // A successful probe leaves the loop past the check at its top, so a stop or replacement
    // during that last wait has to be caught here.
    if (sequence != sequence_ || !isCurrent(attempt))
        co_return;

    // The identity comes first: a stranger's version says nothing.
    if (health->instanceId != attempt->nonce) {
        // An answer without an instance id lands here too, since an empty optional never equals a
        // text. The flag bars retries and delayed restarts until ensureEngineStarted or
        // restartEngine clears it.
        fatal_ = true;
        failEngine(EngineFailure::identityMismatch,
                   QStringLiteral("the process answering /health did not echo the instance nonce"));
        co_return;
    }
    // The texts must be equal: 1.2.0 and 1.2.1 do not go together. Starting the same program again
    // would give the same answer, so this is final as well.
    if (health->engineVersion != kAppVersion) {
        fatal_ = true;
        failEngine(EngineFailure::versionMismatch,
                   QStringLiteral("engine %1 does not match app %2").arg(health->engineVersion, kAppVersion));
        co_return;
    }

    EngineState ready;
    ready.state = EngineRunState::ready;
    ready.port = port;
    ready.token = attempt->token;
    // The count is carried into ready and not reset, so a later crash goes on from it instead of
    // getting the full number of restarts again.
    ready.restarts = restarts_;
    publish(std::move(ready));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - portAt);
    appendEngineLog(QStringLiteral("[ui] engine ready on port %1 after %2 ms").arg(port).arg(elapsed.count()));
}

// Handles an attempt that failed its handshake while the process was still running; an exit takes
// the similar path through onEngineExit. It runs nested inside the failed handshake, and its
// startEngine may lead to a further handshake and retry, with kMaxRestarts as the bound.
QCoro::Task<> EngineSupervisor::retryEngineStart(EngineFailure failure, QString message)
{
    auto keep = shared_from_this();
    appendEngineLog(QStringLiteral("[ui] ") + toString(failure) + QStringLiteral(" — ") + message);
    logger().warning(QStringLiteral("start attempt failed: ") + toString(failure) + QStringLiteral(" — ") + message
                     + causeOfFailedAttempt());
    if (stopRequested_ || fatal_)
        co_return;
    if (restarts_ >= kMaxRestarts) {
        failEngine(failure, message + QStringLiteral(" (after %1 restarts)").arg(restarts_));
        co_return;
    }
    // The old count sets the delay, while the raised one is published.
    const int n = restarts_;
    restarts_ = n + 1;
    const auto epoch = epoch_;
    // This takes the process out of current_ before ending it, so its exit is not counted as a
    // second failure by onEngineExit.
    co_await killEngineProcess();
    if (stopRequested_ || fatal_ || epoch != epoch_)
        co_return;
    publish(state().copyWith(EngineRunState::restarting, restarts_, std::nullopt, engineLog()));
    // The delay doubles each time: with a base of 500 ms, counts of 0, 1 and 2 wait 500, 1000 and
    // 2000 ms. A stop or an explicit start may come during the wait, hence the same checks again
    // after it.
    co_await QCoro::sleepFor(config_.restartBaseDelay * (1 << n));
    if (stopRequested_ || fatal_ || epoch != epoch_)
        co_return;
    co_await startEngine(EngineRunState::restarting);
}

// Ends the run of attempts with a published failure. It cannot wait, so the process is ended by a
// separate task after the state is out. A start that follows at once finds that process through
// ending_ and waits for it in killEngineProcess.
void EngineSupervisor::failEngine(EngineFailure failure, const QString &message)
{
    logger().severe(QStringLiteral("engine failure: ") + toString(failure) + QLatin1Char(' ') + message);
    // Logged before the ring is copied, so that the published logs contain the failure itself.
    appendEngineLog(QStringLiteral("[ui] failure: ") + toString(failure) + QStringLiteral(" — ") + message);
    EngineState failed;
    failed.state = EngineRunState::failed;
    failed.failure = failure;
    failed.message = message;
    failed.restarts = restarts_;
    failed.logs = engineLog();
    publish(std::move(failed));
    // Nothing of the failed attempt keeps running.
    async::spawn(QStringLiteral("ending the failed engine process"),
                 [self = shared_from_this()] { return self->killEngineProcess(); });
}

// The exit of a replaced or already stopping process is logged too, but it leaves the state alone.
void EngineSupervisor::onProcessExited(const std::shared_ptr<EngineAttempt> &attempt)
{
    appendEngineLog(QStringLiteral("[ui] engine exited with code %1").arg(attempt->exitCode));
    if (isCurrent(attempt))
        onEngineExit(attempt->exitCode);
}

// Decides what the exit of the current process means. The order matters: a fatal failure has
// already published its state, a requested stop is not a crash, and code 3 must not use up a
// restart. Only what remains is retried or reported as crashed.
void EngineSupervisor::onEngineExit(int exitCode)
{
    current_.reset();
    if (fatal_)
        return;
    if (stopRequested_) {
        // Avoids publishing the stopped state twice, since stopEngine ends with the same step.
        if (!(state() == EngineState{}))
            publish(EngineState{});
        return;
    }
    if (exitCode == 3) {
        failEngine(EngineFailure::alreadyRunning, QStringLiteral("another Tessaryn engine is already running"));
        return;
    }
    logger().warning(QStringLiteral("engine attempt ended: exited with code %1").arg(exitCode) + causeOfFailedAttempt());
    if (restarts_ >= kMaxRestarts) {
        failEngine(EngineFailure::crashed,
                   QStringLiteral("engine exited with code %1 after %2 restarts").arg(exitCode).arg(restarts_));
        return;
    }
    const int n = restarts_;
    restarts_ = n + 1;
    // After a crash from ready, the copy still carries the old port and token. usable() is false
    // all the same, because the state is no longer ready.
    publish(state().copyWith(EngineRunState::restarting, restarts_, std::nullopt, engineLog()));
    scheduleRestart(config_.restartBaseDelay * (1 << n));
}

// Uses a timer because its caller is a plain method and cannot await the delay. The timer holds
// only a weak pointer, so a pending restart does not keep the supervisor alive. The epoch is taken
// now, so a stop or an explicit start during the delay makes the restart lapse.
void EngineSupervisor::scheduleRestart(ms delay)
{
    std::weak_ptr<EngineSupervisor> weakSelf = weak_from_this();
    const auto epoch = epoch_;
    QTimer::singleShot(delay, [weakSelf, epoch] {
        auto self = weakSelf.lock();
        if (!self || self->stopRequested_ || self->fatal_ || self->epoch_ != epoch)
            return;
        async::spawn(QStringLiteral("restarting the engine"),
                     [self] { return self->startEngine(EngineRunState::restarting); });
    });
}

void EngineSupervisor::onEngineOutputLine(const std::shared_ptr<EngineAttempt> &attempt, const QString &line)
{
    appendEngineLog(QStringLiteral("[out] ") + line);
    if (!isCurrent(attempt))
        return; // a replaced process has no say
    if (const auto name = stageOfLine(line)) {
        // Stage lines that come before the port count as well, and each one renews the grace
        // period.
        attempt->lastStageAt = Clock::now();
        attempt->stage = *name;
        const auto run = state().state;
        // Once the engine is ready, a stage is still noted in the attempt but no longer published.
        if (run == EngineRunState::starting || run == EngineRunState::restarting)
            publish(state().copyWith(std::nullopt, std::nullopt, std::optional<QString>(*name)));
    } else if (isPortLine(line) && !attempt->port) {
        // The first valid port stays, and later PORT lines are ignored. "PORT:0" is out of range,
        // so it is only noted and a good line may still follow.
        if (const auto port = portOfLine(line)) {
            attempt->port = *port;
            attempt->portKnownAt = Clock::now();
            attempt->notify();
        } else {
            logger().warning(QStringLiteral("PORT line not understood: \"") + line.left(80) + QLatin1Char('"'));
            if (!attempt->badPortLine)
                attempt->badPortLine = line;
        }
    }
}

// Searches the ring from the newest line back to the start line of this attempt, so that an error
// of an earlier process is not blamed. Gives an empty text when there is none, so callers can
// append the result as it is.
QString EngineSupervisor::causeOfFailedAttempt() const
{
    // The engine's last words are usually the cause: its last line on standard error.
    for (auto line = ring_.rbegin(); line != ring_.rend(); ++line) {
        if (line->contains(QLatin1String(" [ui] starting engine: ")))
            break; // only this attempt's own output
        // A stored line reads "<stamp> [err] <text>". The marker with its two blanks is 7
        // characters long, which is the offset skipped below.
        const auto at = line->indexOf(QLatin1String(" [err] "));
        if (at >= 0)
            return QStringLiteral("; last error output: ") + line->mid(at + 7).left(200);
    }
    return {};
}

void EngineSupervisor::appendEngineLog(const QString &text)
{
    // The lines of one read arrived together: one time stamp and one flush serve them all,
    // so a flood of short lines costs neither a clock reading nor a write call per line.
    const QString &stamp = batchStamp_ ? *batchStamp_ : log::isoUtcTimestamp(log::Clock::now());
    const QString line = stamp + QLatin1Char(' ') + text;
    ring_.push_back(line);
    while (int(ring_.size()) > kLogRingSize)
        ring_.pop_front();
    // The ring is filled even when no file could be opened, so published logs and failure causes
    // do not depend on the disk.
    if (logFile_)
        logFile_->writeLine(line.toUtf8(), !batchStamp_);
}

// Fixes one time stamp for as long as the object lives. Batches must not nest, because the end of
// the inner one would clear the stamp of the outer one.
EngineSupervisor::BatchedLog::BatchedLog(EngineSupervisor &supervisor) : supervisor_(supervisor)
{
    supervisor_.batchStamp_ = log::isoUtcTimestamp(log::Clock::now());
}

EngineSupervisor::BatchedLog::~BatchedLog()
{
    supervisor_.batchStamp_.reset();
    if (supervisor_.logFile_)
        supervisor_.logFile_->flush();
}

// The file stays open across restarts until stopEngine closes it. A failure is only a warning: the
// engine starts without a log file, and the next start tries to open it again.
void EngineSupervisor::openEngineLog()
{
    if (logFile_)
        return;
    const QString folder = config_.logsDirectory();
    if (!QDir().mkpath(folder)) {
        logger().warning(QStringLiteral("cannot open engine log: cannot create the folder ") + folder);
        return;
    }
    auto file = std::make_unique<log::RotatingLogFile>(joinPath(folder, QStringLiteral("engine-process.log")),
                                                       config_.logLimits);
    if (!file->open()) {
        logger().warning(QStringLiteral("cannot open engine log: ") + file->errorString());
        return;
    }
    // Stored only after a successful open, so a logFile_ that is set can be written to.
    logFile_ = std::move(file);
}

void EngineSupervisor::closeEngineLog()
{
    if (!logFile_)
        return;
    logFile_->close();
    logFile_.reset();
}

// Ends the current process and also waits for those that other tasks are ending. It may return
// with one still alive if the deadline passes, and that one then stays in ending_ for the next
// call.
QCoro::Task<> EngineSupervisor::killEngineProcess()
{
    auto keep = shared_from_this();
    // Within the same time as one process's end, so a stop keeps its budget.
    const auto deadline = Clock::now() + config_.terminateWait + config_.killWait;
    // current_ is emptied before the first wait, so the exit is not taken for a crash and a second
    // caller does not end the same process again.
    if (auto attempt = std::exchange(current_, nullptr)) {
        ending_.push_back(attempt);
        co_await endProcess(std::move(attempt), config_.terminateWait, config_.killWait);
    }
    // A process that another task is still ending (a failure does not wait for
    // its kill) must be gone too: an engine still shutting down would make the
    // next one exit as "already running".
    const auto ending = ending_;
    // Walks over a copy, since other tasks may change ending_ during the waits. The deadline is
    // shared: with 3 s and 2 s allowed, it lies 5 s after the call, and if the own process took 4
    // s, 1 s is left for all the others.
    for (const auto &weak : ending) {
        auto other = weak.lock();
        if (!other || other->exited)
            continue;
        EngineAttempt *a = other.get();
        auto gone = waitUntil(other, [a] { return a->exited; }, deadline);
        co_await gone;
    }
    std::erase_if(ending_, [](const std::weak_ptr<EngineAttempt> &weak) {
        auto a = weak.lock();
        return !a || a->exited;
    });
}

// Asks first and forces later. On Unix terminate sends SIGTERM; on Windows a console program
// without an event loop does not react to it, so there the kill does the work. The caller is not
// told whether the process has gone and has to look at exited.
QCoro::Task<> EngineSupervisor::endProcess(std::shared_ptr<EngineAttempt> attempt, ms terminateWait, ms killWait)
{
    if (attempt->exited || !attempt->process)
        co_return;
    EngineAttempt *a = attempt.get();
    auto exited = [a] { return a->exited; };
    attempt->process->terminate();
    auto terminated = waitUntil(attempt, exited, Clock::now() + terminateWait);
    if (co_await terminated)
        co_return;
    attempt->process->kill();
    auto killed = waitUntil(attempt, exited, Clock::now() + killWait);
    co_await killed;
}

// Sets the flag and both counters before its first wait, so that no start or delayed restart goes
// on behind it. A usable engine is asked to shut down, then whatever remains is ended by force.
// The log is closed after that, so that the exit lines still reach the file.
QCoro::Task<> EngineSupervisor::stopEngine()
{
    auto keep = shared_from_this();
    stopRequested_ = true;
    ++epoch_;
    ++sequence_; // a start sequence under way ends at its next step
    if (state().usable() && current_) {
        // onEngineExit may clear current_ while the request is under way, so a copy keeps the
        // attempt for the wait below.
        auto attempt = current_;
        const auto deadline = Clock::now() + config_.shutdownWait;
        auto call = sendEngineShutdown(engineBaseUrl(*state().port), *state().token, config_.shutdownWait);
        co_await call;
        EngineAttempt *a = attempt.get();
        // The deadline was fixed before the request, so the request and this wait share one
        // shutdownWait instead of getting one each.
        auto exited = waitUntil(attempt, [a] { return a->exited; }, deadline);
        co_await exited;
    }
    co_await killEngineProcess();
    closeEngineLog();
    if (!(state() == EngineState{}))
        publish(EngineState{});
}

// Ties the engine's life to the provider. The dispose callback holds a weak pointer and so does
// not keep the supervisor alive, while the spawned task holds a strong one until the stop has
// finished.
std::shared_ptr<EngineSupervisor> EngineSupervisor::create(cells::Ref ref, Config config)
{
    auto supervisor = std::make_shared<EngineSupervisor>(std::move(config));
    std::weak_ptr<EngineSupervisor> weak = supervisor;
    ref.onDispose([weak] {
        if (auto self = weak.lock())
            async::spawn(QStringLiteral("stopping the engine"), [self] { return self->stopEngine(); });
    });
    return supervisor;
}

const cells::NotifierProvider<EngineSupervisor> engineSupervisorProvider{
    "engineSupervisor", [](cells::Ref ref) { return EngineSupervisor::create(std::move(ref), EngineSupervisor::Config{}); }};

} // namespace tsy::engine

#include "engine_supervisor.moc"
