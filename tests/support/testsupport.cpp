#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QtGlobal>

namespace tsy::testing {

LogCapture::LogCapture()
{
    log::setListener([this](const log::Record &r) { records_.push_back(r); });
}

LogCapture::~LogCapture() { log::setListener({}); }

QStringList LogCapture::messages(const QString &needle) const
{
    QStringList out;
    for (const auto &r : records_)
        if (needle.isEmpty() || r.message.contains(needle))
            out << r.message;
    return out;
}

QString engineDoublePath() { return qEnvironmentVariable("TSY_ENGINE_DOUBLE"); }

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(2);
    }
    return true;
}

} // namespace tsy::testing
