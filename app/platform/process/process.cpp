/*
 * Starts a program, waits for it without blocking the event loop, and turns the outcome into a
 * result or a ProcessError. runProcess waits for the start through awaitStarted, closes the
 * program's input, then waits for its end through awaitFinished. Both waits get the whole timeout,
 * so with the default of 10 seconds a call can last close to 20, plus up to 2 for a killed process
 * to go.
 */
#include "platform/process/process.h"

#include "platform/async/async.h"


namespace tsy::process {

namespace {

// QProcess's state signal is private (it carries a QPrivateSignal), which QCoro's
// signal awaiter cannot bind: relay it through a plain signal.
class StateRelay : public QObject {
    Q_OBJECT
public:
    explicit StateRelay(QProcess *process)
    {
        connect(process, &QProcess::stateChanged, this, [this](QProcess::ProcessState) { emit changed(); });
    }
signals:
    void changed();
};

std::string describe(const QString &program, const QStringList &arguments, const QString &message)
{
    return (program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") + message)
        .toStdString();
}

// True once the process has ended, false when the time ran out first.
QCoro::Task<bool> awaitFinished(QProcess *process, std::chrono::milliseconds timeout)
{
    // A process that has already ended emits finished no more, so waiting for the signal would use
    // up the whole timeout.
    if (process->state() == QProcess::NotRunning)
        co_return true;
    const bool finished = co_await async::signalOrTimeout(process, &QProcess::finished, timeout);
    co_return finished;
}

} // namespace

QCoro::Task<bool> awaitStarted(QProcess *process, std::chrono::milliseconds timeout)
{
    // The outcome of the exec arrives as a state change: Running, or NotRunning with the error.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    StateRelay relay(process);
    while (process->state() == QProcess::Starting) {
        // Rounded up, so that a last 0.4 ms still waits as 1 ms instead of counting as no time
        // left.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        co_await async::signalOrTimeout(&relay, &StateRelay::changed, left);
    }
    co_return process->state() == QProcess::Running;
}

// The base class is built before the members, so describe() reads the parameters before they are
// moved from.
ProcessError::ProcessError(QString program, QStringList arguments, QString message)
    : std::runtime_error(describe(program, arguments, message)), program_(std::move(program)),
      arguments_(std::move(arguments)), message_(std::move(message))
{
}

QCoro::Task<ProcessResult> runProcess(QString program, QStringList arguments, std::chrono::milliseconds timeout)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments, QIODevice::ReadWrite);
    const bool started = co_await awaitStarted(&process, timeout);
    if (!started) {
        const QString reason = process.state() == QProcess::Starting ? QStringLiteral("did not start in time")
                                                                     : process.errorString();
        process.kill();
        throw ProcessError(program, arguments, reason);
    }
    // A program that reads its standard input sees the end of it here, instead of waiting for
    // input until the timeout.
    process.closeWriteChannel();
    const bool finished = co_await awaitFinished(&process, timeout);
    if (!finished) {
        process.kill();
        // kill() does not wait, and destroying a QProcess that still runs blocks the thread; this
        // gives it time to end first.
        const bool reaped = co_await awaitFinished(&process, std::chrono::seconds(2));
        Q_UNUSED(reaped);
        throw ProcessError(program, arguments, QStringLiteral("did not finish in time"));
    }
    if (process.exitStatus() == QProcess::CrashExit)
        throw ProcessError(program, arguments, QStringLiteral("crashed"));
    ProcessResult result;
    result.exitCode = process.exitCode();
    result.standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.standardError = QString::fromLocal8Bit(process.readAllStandardError());
    co_return result;
}

} // namespace tsy::process

#include "process.moc"
