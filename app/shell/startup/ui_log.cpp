/*
 * Sends log records to ui.log: setUpLogging opens the writer and installs it as the log listener,
 * which then calls write for each record it gets.
 */
#include "shell/startup/ui_log.h"

#include <QDir>

namespace tsy::shell {

std::shared_ptr<UiLogWriter> UiLogWriter::open(const QString &logsDirectory, log::RotationLimits limits)
{
    if (!QDir().mkpath(logsDirectory))
        return nullptr;
    auto writer = std::make_shared<UiLogWriter>(QDir(logsDirectory).filePath(QStringLiteral("ui.log")), limits);
    if (!writer->file_.open())
        return nullptr;
    return writer;
}

void UiLogWriter::write(const log::Record &record)
{
    // Formatted before the lock is taken, so threads wait for each other only during the file
    // write.
    const QByteArray line = log::formatRecord(record).toUtf8();
    std::lock_guard lock(mutex_);
    file_.writeLine(line);
}

std::shared_ptr<UiLogWriter> setUpLogging(const QString &logsDirectory, log::RotationLimits limits)
{
    log::setRootLevel(log::Level::Info);
    auto writer = UiLogWriter::open(logsDirectory, limits);
    // The listener shares ownership of the writer, so logging goes on even when the caller drops
    // the returned pointer.
    if (writer)
        log::setListener([writer](const log::Record &r) { writer->write(r); });
    else
        log::setListener({});
    log::installQtMessageHandler();
    return writer;
}

} // namespace tsy::shell
