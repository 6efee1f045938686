/*
 * Carries termination signals from the signal handler to the event loop, where the quit routine
 * can run as an ordinary coroutine. The handler writes one byte into a socket pair, a notifier on
 * the other end wakes the loop, and the loop logs the signals and starts the quit. The pair is
 * shared by both sides, so it must exist before a handler is installed. On Windows the routing
 * does nothing.
 */
#include "shell/startup/quit_signals.h"

#include "platform/async/async.h"
#include "platform/logging/logging.h"
#include "shell/root/quit.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tsy::shell {

#ifdef Q_OS_WIN
void routeQuitSignals(cells::Container &container) { Q_UNUSED(container); }
#else
namespace {
const log::Logger quitSignalsLog(QStringLiteral("app"));

// [0] is written by the handler, [1] read on the event loop.
int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: one write, errno kept.
extern "C" void onQuitSignal(int signalNumber)
{
    // The signal may land between a failed system call and the code that reads errno, so the write
    // must not change it.
    const int savedErrno = errno;
    const char number = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &number, 1);
    errno = savedErrno;
}

bool installHandler(int signalNumber)
{
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts are resumed where the system can, rather than
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}
} // namespace

void routeQuitSignals(cells::Container &container)
{
    // A descriptor of 0 or more means that the pair exists, so a second call adds no second
    // notifier.
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        quitSignalsLog.warning(QStringLiteral("no quit signal handling: socketpair failed"));
        return;
    }
    // Non-blocking on both ends: the handler never waits on a full buffer, and the read loop below
    // ends once the pair is drained instead of stalling the event loop.
    for (int fd : signalPipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC); // the engine child must not inherit them
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    cells::Container *target = &container;
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [target] {
        char numbers[16];
        ssize_t count = 0;
        // Drains what has gathered, so SIGINT and SIGTERM read together give two log lines but one
        // quit task.
        while ((count = ::read(signalPipe[1], numbers, sizeof numbers)) > 0) {
            for (ssize_t i = 0; i < count; ++i)
                quitSignalsLog.info(QStringLiteral("signal %1 received: quitting").arg(int(numbers[i])));
        }
        async::spawn(QStringLiteral("quit on signal"), [target]() -> QCoro::Task<> {
            auto quit = quitApplication(*target);
            co_await quit;
        });
    });
    // Last, when the pair and its reader are in place. One signal that cannot be handled does not
    // stop the others.
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        if (!installHandler(signalNumber))
            quitSignalsLog.warning(QStringLiteral("cannot handle signal %1").arg(signalNumber));
}
#endif

} // namespace tsy::shell
