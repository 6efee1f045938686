// ui.log: the one file every logger of the user interface ends in.
#pragma once

#include "platform/logging/log_rotation.h"
#include "platform/logging/logging.h"

#include <QString>

#include <memory>
#include <mutex>

namespace tsy::shell {

// Appends one formatted line per record and flushes it at once, so a record is
// on disk as soon as it was logged and none is lost when the process ends. Safe from
// any thread: each line is written whole. The file rotates at its size cap, when it
// is opened and while it is written, so the log folder stays bounded however long
// the application runs.
class UiLogWriter {
public:
    // Creates `logsDirectory` with its parents and opens ui.log in it for appending.
    // Null when the folder or the file cannot be made (a read-only data folder):
    // the application then runs without a file log.
    static std::shared_ptr<UiLogWriter> open(const QString &logsDirectory, log::RotationLimits limits = {});

    explicit UiLogWriter(QString path, log::RotationLimits limits) : path_(path), file_(std::move(path), limits) {}

    void write(const log::Record &record);
    QString filePath() const { return path_; }

private:
    std::mutex mutex_;
    QString path_;
    log::RotatingLogFile file_;
};

// Root level INFO; every record to ui.log in `logsDirectory`; Qt's own messages
// (widget and painting warnings included) routed in as records. Never throws.
// Returns the writer, or null when there is no file log.
std::shared_ptr<UiLogWriter> setUpLogging(const QString &logsDirectory, log::RotationLimits limits = {});

} // namespace tsy::shell
