#include "shell/startup/ui_log.h"

#include <QDir>

namespace tsy::shell {

std::shared_ptr<UiLogWriter> UiLogWriter::open(const QString &logsDirectory)
{
    if (!QDir().mkpath(logsDirectory))
        return nullptr;
    auto writer = std::make_shared<UiLogWriter>();
    writer->file_.setFileName(QDir(logsDirectory).filePath(QStringLiteral("ui.log")));
    if (!writer->file_.open(QIODevice::WriteOnly | QIODevice::Append))
        return nullptr;
    return writer;
}

void UiLogWriter::write(const log::Record &record)
{
    const QByteArray line = (log::formatRecord(record) + QLatin1Char('\n')).toUtf8();
    std::lock_guard lock(mutex_);
    file_.write(line);
    file_.flush();
}

std::shared_ptr<UiLogWriter> setUpLogging(const QString &logsDirectory)
{
    log::setRootLevel(log::Level::Info);
    auto writer = UiLogWriter::open(logsDirectory);
    if (writer)
        log::setListener([writer](const log::Record &r) { writer->write(r); });
    else
        log::setListener({});
    log::installQtMessageHandler();
    return writer;
}

} // namespace tsy::shell
