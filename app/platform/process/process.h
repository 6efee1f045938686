// Running other programs: always directly, with an argument list, never through a shell.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace tsy::process {

// Waits until a started process is running, or has failed to start, or the time is up;
// true when it runs. (QCoro's own wait hears only success, so a program that cannot
// start would hold it for the whole timeout.)
QCoro::Task<bool> awaitStarted(QProcess *process, std::chrono::milliseconds timeout);

// What a finished program gave back; its output decoded with the system's code page.
struct ProcessResult {
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

// A program that could not be run to its end, or that refused what it was asked.
class ProcessError : public std::runtime_error {
public:
    ProcessError(QString program, QStringList arguments, QString message);
    const QString &program() const { return program_; }
    const QStringList &arguments() const { return arguments_; }
    const QString &message() const { return message_; }

private:
    QString program_;
    QStringList arguments_;
    QString message_;
};

// Runs a program with an argument list and gives its exit code and output. Throws
// ProcessError when it cannot be started, crashes, or has not ended within the timeout
// (it is then killed). A non-zero exit code is not an error here: callers judge it.
using ProcessRunner = std::function<QCoro::Task<ProcessResult>(QString program, QStringList arguments)>;
QCoro::Task<ProcessResult> runProcess(QString program, QStringList arguments,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace tsy::process
