#include "platform/logging/logging.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <utility>

namespace tsy::log {
namespace {

// Qt writes its own messages from its own threads too: the listener is set and called
// under one lock, so records reach it one at a time, each whole.
struct State {
    std::mutex mutex;
    Listener listener;
    std::atomic<Level> root{Level::Info};
};

// Set while this thread is inside the listener: a message the listener itself causes
// (a failed file write warns) is dropped rather than deadlocking on the lock.
thread_local bool insideListener = false;

State &state()
{
    static State s;
    return s;
}

} // namespace

QString levelName(Level level)
{
    switch (level) {
    case Level::Finest: return QStringLiteral("FINEST");
    case Level::Fine: return QStringLiteral("FINE");
    case Level::Config: return QStringLiteral("CONFIG");
    case Level::Info: return QStringLiteral("INFO");
    case Level::Warning: return QStringLiteral("WARNING");
    case Level::Severe: return QStringLiteral("SEVERE");
    }
    return QString::number(static_cast<int>(level));
}

QString isoUtcTimestamp(Clock::time_point time)
{
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(time.time_since_epoch()).count();
    qint64 ms = us / 1000;
    qint64 micro = us % 1000;
    if (micro < 0) {
        micro += 1000;
        ms -= 1;
    }
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    QString text = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micro != 0)
        text += QStringLiteral("%1").arg(micro, 3, 10, QLatin1Char('0'));
    text += QLatin1Char('Z');
    return text;
}

QString formatRecord(const Record &record)
{
    return isoUtcTimestamp(record.time) + QLatin1Char(' ') + levelName(record.level) + QLatin1Char(' ')
        + record.logger + QStringLiteral(": ") + record.message;
}

void setListener(Listener listener)
{
    Listener previous;
    {
        std::lock_guard lock(state().mutex);
        previous = std::exchange(state().listener, std::move(listener));
    }
    // The old listener (and what it holds, such as a log file) goes outside the lock.
}
void setRootLevel(Level level) { state().root = level; }
Level rootLevel() { return state().root; }

void Logger::log(Level level, const QString &message) const
{
    auto &s = state();
    if (static_cast<int>(level) < static_cast<int>(s.root.load()) || insideListener)
        return;
    const Record record{Clock::now(), level, name_, message};
    std::lock_guard lock(s.mutex);
    if (!s.listener)
        return;
    insideListener = true;
    try {
        s.listener(record);
    } catch (...) {
        // A log line is never worth an exception in the caller.
    }
    insideListener = false;
}

namespace {
QtMessageHandler previousHandler = nullptr;

void qtMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Framework errors also keep Qt's own presentation on the debug console.
    if ((type == QtCriticalMsg || type == QtFatalMsg) && previousHandler)
        previousHandler(type, context, message);
    Level level = Level::Info;
    switch (type) {
    case QtDebugMsg: level = Level::Fine; break;
    case QtInfoMsg: level = Level::Info; break;
    case QtWarningMsg: level = Level::Warning; break;
    case QtCriticalMsg:
    case QtFatalMsg: level = Level::Severe; break;
    }
    const QString category = QString::fromUtf8(context.category ? context.category : "default");
    Logger(category == QLatin1String("default") ? QStringLiteral("qt") : category).log(level, message);
}
} // namespace

void installQtMessageHandler()
{
    QtMessageHandler previous = qInstallMessageHandler(qtMessageHandler);
    if (previous != qtMessageHandler)
        previousHandler = previous;
}

} // namespace tsy::log
