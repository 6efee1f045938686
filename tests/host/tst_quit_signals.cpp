// The program ended by a signal: it quits through its quit routine (the engine asked to
// shut down) and exits with 0. A real `tessaryn` child against the engine double.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QJsonArray>
#include <QJsonDocument>

#include <csignal>
#include <sys/types.h>

#include "testsupport.h"

// Starts the program once per signal, with a double in place of the engine that writes each
// request to a log file. A row waits until that log proves the program is past its health check,
// sends the signal, and then judges the exit status, the exit code and the log. The log is the
// only window into what the program asked of the engine.
class TestQuitSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalQuitsThroughTheQuitRoutine_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalQuitsThroughTheQuitRoutine()
    {
        QFETCH(int, signalNumber);
        const QString program = qEnvironmentVariable("TSY_TESSARYN");
        QVERIFY2(QFile::exists(program), "TSY_TESSARYN names the program");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString requestLog = dir.filePath(QStringLiteral("requests.jsonl"));

        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A JSON array keeps each argument separate, so a path with spaces needs no quoting.
        const QJsonArray command{tsy::testing::engineDoublePath(), QStringLiteral("--request-log"), requestLog};
        environment.insert(QStringLiteral("TSY_ENGINE_CMD"),
                           QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
        environment.insert(QStringLiteral("TSY_DATA_DIR"), dir.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The child gets no address for the session bus of whoever runs the test.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(program, {});
        QVERIFY(app.waitForStarted(10000));

        const auto logText = [&] {
            QFile file(requestLog);
            // A log that does not exist yet reads as empty text, so polling simply goes on.
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        // Ready: after the health answer the application asks the engine for more.
        const auto pastHealth = [&] {
            const QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &line : lines)
                if (!line.contains(QStringLiteral("\"/api/v1/health\"")))
                    return true;
            return false;
        };
        QVERIFY2(tsy::testing::waitUntil(pastHealth, 30000), qPrintable(logText()));
        // processId() is 0 once the child has ended, and kill() with 0 would signal the test's own
        // process group.
        QCOMPARE(app.state(), QProcess::Running);

        ::kill(pid_t(app.processId()), signalNumber);
        QVERIFY(app.waitForFinished(20000));
        // A child killed by the signal's default action reports CrashExit, so NormalExit shows
        // that the signal was handled.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(logText().contains(QStringLiteral("/api/v1/system/shutdown")), qPrintable(logText()));
    }
};

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_quit_signals.moc"
