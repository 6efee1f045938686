#include "start_guard.h"

#include "engine_connection/data_folders.h"
#include "shell/startup/ui_log.h"

#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace tsy::host {
namespace {

QtMessageHandler handlerBefore = nullptr;
// What Qt said while the guard was armed: the fatal message's causes (the display it could not
// reach, the plug-in it could not find) come before it as warnings.
QStringList messagesBefore;

void writeStartLines(const QStringList &lines)
{
    // Opened for these lines: the application's own log is not set up yet.
    const auto writer = shell::UiLogWriter::open(engine::engineLogsDirectory());
    for (const QString &line : lines) {
        std::fprintf(stderr, "tessaryn: %s\n", line.toLocal8Bit().constData());
        if (writer)
            writer->write({log::Clock::now(), log::Level::Severe, QStringLiteral("host"), line});
    }
    std::fflush(stderr);
}

void onStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        messagesBefore << QStringLiteral("qt: ") + message.simplified();
        if (handlerBefore)
            handlerBefore(type, context, message);
        return;
    }
    writeStartLines(messagesBefore
                    + QStringList{QStringLiteral("the window cannot be made: ") + message.simplified(),
                                  QStringLiteral("exiting with code %1").arg(kFailedStartExitCode)});
    // Nothing else has started yet (no engine, no files open for writing): the process can end here.
    std::_Exit(kFailedStartExitCode);
}

} // namespace

void guardWindowStart() { handlerBefore = qInstallMessageHandler(onStartMessage); }

void endWindowStartGuard()
{
    qInstallMessageHandler(handlerBefore);
    messagesBefore.clear();
}

} // namespace tsy::host
