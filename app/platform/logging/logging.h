// Named loggers with levels. Every record of every logger goes to one
// listener (the application's log file writer); records below the root level
// are dropped before they reach it.
#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace tsy::log {

enum class Level : int {
    Finest = 300,
    Fine = 500,
    Config = 700,
    Info = 800,
    Warning = 900,
    Severe = 1000,
};

using Clock = std::chrono::system_clock;

struct Record {
    Clock::time_point time;
    Level level;
    QString logger;
    QString message;
};

// "INFO", "WARNING", "SEVERE", …
QString levelName(Level level);

// UTC, ISO-8601 with milliseconds, the microseconds added when they are not zero, and "Z":
// 2026-03-01T08:15:02.123Z or 2026-03-01T08:15:02.123456Z.
QString isoUtcTimestamp(Clock::time_point time);

// One line of the log file, without the line break: "<time> <LEVEL> <logger>: <message>".
QString formatRecord(const Record &record);

using Listener = std::function<void(const Record &)>;

// The one listener of every record. An empty listener drops records.
void setListener(Listener listener);
void setRootLevel(Level level);
Level rootLevel();

class Logger {
public:
    explicit Logger(QString name) : name_(std::move(name)) {}
    const QString &name() const { return name_; }

    void log(Level level, const QString &message) const;
    void fine(const QString &message) const { log(Level::Fine, message); }
    void info(const QString &message) const { log(Level::Info, message); }
    void warning(const QString &message) const { log(Level::Warning, message); }
    void severe(const QString &message) const { log(Level::Severe, message); }

private:
    QString name_;
};

// Routes Qt's own messages (qDebug, qWarning, …) into the loggers: the
// category becomes the logger name ("qt" for the default category).
void installQtMessageHandler();

} // namespace tsy::log
