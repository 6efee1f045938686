/*
 * Checks how log records are turned into text and which messages get as far as the records a test
 * can read. The formatting tests pass fixed microsecond counts, so their results do not depend on
 * the clock. The other two create a LogCapture before anything is logged, emit messages through a
 * Logger or through Qt's own macros, and then compare what the capture collected.
 */
#include "platform/logging/logging.h"

#include "testsupport.h"

#include <QTest>

using namespace tsy::log;
using namespace std::chrono;

class TestLogging : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timestamps_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("expected");
        // 2026-03-01T08:15:02Z is 1772352902 s after the epoch.
        QTest::newRow("milliseconds only") << qint64(1772352902123000) << "2026-03-01T08:15:02.123Z";
        QTest::newRow("with microseconds") << qint64(1772352902123456) << "2026-03-01T08:15:02.123456Z";
        QTest::newRow("whole second") << qint64(1772352902000000) << "2026-03-01T08:15:02.000Z";
        // The fraction has six digits here, so 7 µs must keep its leading zeros: .000007, not .7.
        QTest::newRow("micro under ten") << qint64(1772352902000007) << "2026-03-01T08:15:02.000007Z";
    }
    void timestamps()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, expected);
        QCOMPARE(isoUtcTimestamp(Clock::time_point(microseconds(micros))), expected);
    }

    void recordLine()
    {
        Record r{Clock::time_point(microseconds(1772352902123456)), Level::Warning, QStringLiteral("desktop"),
                 QStringLiteral("system tray unavailable: none")};
        QCOMPARE(formatRecord(r), QStringLiteral("2026-03-01T08:15:02.123456Z WARNING desktop: system tray unavailable: none"));
    }

    void recordsBelowTheRootLevelAreDropped()
    {
        tsy::testing::LogCapture logs;
        Logger logger(QStringLiteral("t"));
        logger.fine(QStringLiteral("hidden"));
        logger.info(QStringLiteral("shown"));
        logger.severe(QStringLiteral("bad"));
        // The fine message is missing, so index 1 below is the severe one.
        QCOMPARE(logs.messages(), (QStringList{QStringLiteral("shown"), QStringLiteral("bad")}));
        QCOMPARE(logs.records()[1].level, Level::Severe);
        QCOMPARE(logs.records()[1].logger, QStringLiteral("t"));
    }

    void qtMessagesAreRouted()
    {
        tsy::testing::LogCapture logs;
        installQtMessageHandler();
        qWarning("from qt %d", 5);
        qDebug("below info");
        // Null brings back Qt's default handler, so the routing ends with this test.
        qInstallMessageHandler(nullptr);
        // One record, because qDebug lies below the level that is kept.
        QCOMPARE(logs.records().size(), size_t(1));
        QCOMPARE(logs.records()[0].logger, QStringLiteral("qt"));
        QCOMPARE(logs.records()[0].level, Level::Warning);
        QCOMPARE(logs.records()[0].message, QStringLiteral("from qt 5"));
    }
};

QTEST_MAIN(TestLogging)
#include "tst_logging.moc"
