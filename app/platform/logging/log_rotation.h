// Size-capped log files: a log that reaches its cap moves aside as "<name>.1" (the
// older ones shift to ".2", ".3" …, the oldest is dropped), so a chatty process can
// never fill the data folder.
#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace tsy::log {

struct RotationLimits {
    qint64 maxBytes = 4 * 1024 * 1024; // per file
    int keptFiles = 3;                 // old files kept beside the current one
};

// Moves `path` aside when it is at least `limits.maxBytes` long. True when it did.
bool rotateIfFull(const QString &path, RotationLimits limits = {});

// An append-only log file that rotates itself while it is written.
class RotatingLogFile {
public:
    explicit RotatingLogFile(QString path, RotationLimits limits = {});
    // Opens the file for appending, rotating first when the old one is full.
    bool open();
    bool isOpen() const { return file_ && file_->isOpen(); }
    QString errorString() const;
    // Writes one line (a "\n" is added), flushed unless told otherwise; rotates once the
    // cap is reached.
    void writeLine(const QByteArray &line, bool flushNow = true);
    void flush();
    void close();

private:
    QString path_;
    RotationLimits limits_;
    std::unique_ptr<QFile> file_;
    QString error_;
};

} // namespace tsy::log
