/*
 * Gives the tests a log recorder, pictures of widgets, a polling wait and a wheel notch;
 * environment variables say where the pictures go and where the engine double is.
 */
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>
#include <QElapsedTimer>
#include <QTest>
#include <QtGlobal>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace tsy::testing {

LogCapture::LogCapture()
{
    // The lambda holds this object's address, so the destructor has to replace the listener before
    // records_ goes away.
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

QString savePicture(QWidget *widget, const QString &name)
{
    // Static, so the folder outlives the call and the returned path stays readable until the
    // program ends.
    static QTemporaryDir scratch;
    QString out = qEnvironmentVariable("TSY_SCREENSHOT_DIR");
    if (out.isEmpty())
        out = scratch.path();
    const QString file = QDir(out).filePath(name + QStringLiteral(".png"));
    QDir().mkpath(QFileInfo(file).absolutePath()); // a name may hold a folder: "sources/sources"
    if (!widget->grab().save(file) || QImage(file).isNull())
        return {};
    return file;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock: one that already holds returns true without
    // running an event, even with a timeout of 0.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(2);
    }
    return true;
}

void wheelDown(QWidget *widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    // An angle delta of 120 is one notch; the minus sign scrolls down.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Only a spontaneous wheel event goes up the parents that leave it.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QCoreApplication::instance()->notify(widget, &wheel);
}

QString shownText(const QString &text)
{
    QString shown = text;
    // U+2066 to U+2069 are the three isolate openers and their closing mark.
    shown.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return shown;
}

} // namespace tsy::testing
