// ui.log: the one file every logger of the user interface ends in.
#pragma once

#include "platform/logging/logging.h"

#include <QFile>
#include <QString>

#include <memory>
#include <mutex>

namespace tsy::shell {

// Appends one formatted line per record and flushes it at once, so a record is
// on disk as soon as it was logged and none is lost when the process ends. Safe from
// any thread: each line is written whole.
class UiLogWriter {
public:
    // Creates `logsDirectory` with its parents and opens ui.log in it for appending.
    // Null when the folder or the file cannot be made (a read-only data folder):
    // the application then runs without a file log.
    static std::shared_ptr<UiLogWriter> open(const QString &logsDirectory);

    void write(const log::Record &record);
    QString filePath() const { return file_.fileName(); }

private:
    std::mutex mutex_;
    QFile file_;
};

// Root level INFO; every record to ui.log in `logsDirectory`; Qt's own messages
// (widget and painting warnings included) routed in as records. Never throws.
// Returns the writer, or null when there is no file log.
std::shared_ptr<UiLogWriter> setUpLogging(const QString &logsDirectory);

} // namespace tsy::shell
