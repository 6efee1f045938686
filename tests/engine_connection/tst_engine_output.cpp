// The engine's output as the supervisor keeps it: cut into lines whatever the
// chunks, long lines capped with a mark, and engine-process.log kept under its cap.
#include "engine_connection/engine_output_lines.h"
#include "engine_connection/engine_supervisor.h"
#include "platform/async/async.h"
#include "platform/logging/log_rotation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tsy;
using namespace tsy::engine;
using namespace std::chrono_literals;

namespace {

// Adds up the files directly in the folder, without subfolders. A folder that does not exist
// counts as 0.
qint64 folderSize(const QString &path)
{
    qint64 total = 0;
    for (const QFileInfo &info : QDir(path).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}

// A supervisor whose "engine" is a shell command: it prints, exits without a PORT
// line, and is restarted until the supervisor gives up.
struct ShellEngine {
    explicit ShellEngine(const QString &script, log::RotationLimits limits = {})
    {
        EngineSupervisor::Config config;
        config.locate = [script] { return EngineCommand{QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, std::nullopt}; };
        const QString logs = dir.filePath(QStringLiteral("logs"));
        config.logsDirectory = [logs] { return logs; };
        config.logLimits = limits;
        // The waits are short because each run goes through several failed starts before the
        // supervisor gives up.
        config.portWait = 2000ms;
        config.restartBaseDelay = 10ms;
        config.terminateWait = 300ms;
        config.killWait = 200ms;
        // The override must be in place before notifier() below asks for the supervisor, or that
        // would be built with the normal configuration.
        container.overrideWith(engineSupervisorProvider,
                               [config](cells::Ref ref) { return EngineSupervisor::create(std::move(ref), config); });
        supervisor = container.notifier(engineSupervisorProvider);
    }
    // Starts the engine without waiting for the call and then watches the state. A time-out here
    // returns to the calling test, whose own checks still run.
    void runUntilFailed()
    {
        // The lambda holds its own reference to the supervisor.
        async::spawn(QStringLiteral("test start"), [s = supervisor] { return s->ensureEngineStarted(); });
        QTRY_VERIFY_WITH_TIMEOUT(supervisor->state().state == EngineRunState::failed, 60000);
    }
    QString logs() const { return dir.filePath(QStringLiteral("logs")); }

    // Declared first so that it is destroyed last: the log folder is still there while the
    // supervisor and the container are torn down.
    QTemporaryDir dir;
    cells::Container container;
    std::shared_ptr<EngineSupervisor> supervisor;
};

} // namespace

// The first two tests feed the line cutter by hand, the next two run a real process under a
// supervisor, and the last uses the log file alone.
class TestEngineOutput : public QObject {
    Q_OBJECT

private slots:
    void linesWhateverTheChunks_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        // LF, CR LF and a lone CR each end a line once. The "d" has no ending and comes out
        // because its chunk is the last.
        QTest::newRow("one chunk, three endings") << QList<QByteArray>{"a\nb\r\nc\rd"} << QStringList{"a", "b", "c", "d"};
        // The CR already ends "a", so the LF opening the next chunk must be swallowed and not
        // produce an empty line. In the next row the chunk after the CR starts with text, of which
        // nothing may be lost.
        QTest::newRow("CR LF split across chunks") << QList<QByteArray>{"a\r", "\nb"} << QStringList{"a", "b"};
        QTest::newRow("CR then a new line") << QList<QByteArray>{"a\r", "b\n"} << QStringList{"a", "b"};
        QTest::newRow("empty lines kept") << QList<QByteArray>{"\n\n"} << QStringList{"", ""};
        QTest::newRow("a line in many chunks") << QList<QByteArray>{"ab", "cd", "ef\n"} << QStringList{"abcdef"};
        // The first chunk is half a character. Decoding chunk by chunk would spoil it, so bytes
        // must be joined before they become text.
        QTest::newRow("UTF-8 split inside a character") << QList<QByteArray>{"\xc3", "\xa9t\xc3\xa9\n"} << QStringList{QStringLiteral("été")};
        QTest::newRow("unfinished last line at the end") << QList<QByteArray>{"x\ny"} << QStringList{"x", "y"};
    }
    void linesWhateverTheChunks()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        EngineOutputLines buffer;
        QStringList got;
        // The second argument is true for the last chunk alone and releases a line that has no
        // ending yet. Rows that end in a newline show that this adds no empty line.
        for (qsizetype i = 0; i < chunks.size(); ++i)
            got << buffer.take(chunks[i], i + 1 == chunks.size());
        QCOMPARE(got, lines);
    }

    void longLineKeepsItsStartAndAMark()
    {
        // With a cap of 10, the 25 letters a to y leave "abcdefghij" and 15 dropped bytes. The
        // count has to build up over many calls, as each brings one byte.
        EngineOutputLines buffer(10);
        QStringList got;
        // 25 bytes in 1-byte chunks, then a short line.
        for (int i = 0; i < 25; ++i)
            got << buffer.take(QByteArray(1, char('a' + i % 26)), false);
        // The newline completes the cut line with its mark, and "ok" comes out whole, so the cut
        // does not carry over to the next line.
        got << buffer.take("\nok\n", false);
        QCOMPARE(got, (QStringList{QStringLiteral("abcdefghij […line cut: 15 more bytes dropped]"), QStringLiteral("ok")}));
    }

    void megabyteLineWithoutNewlineFromARealProcess()
    {
        // Prints 1 MiB of "x" with no newline, so the line is completed by the end of the output.
        ShellEngine engine(QStringLiteral("head -c 1048576 /dev/zero | tr '\\000' x"));
        engine.runUntilFailed();
        const QString expected = QStringLiteral("[out] ") + QString(EngineOutputLines::kDefaultMaxLineBytes, QLatin1Char('x'))
                                 + QStringLiteral(" […line cut: %1 more bytes dropped]").arg(1048576 - EngineOutputLines::kDefaultMaxLineBytes);
        bool found = false;
        // Compares the end of each entry, which allows for text in front of "[out]". The engine is
        // restarted, so the line may occur more than once; one match is enough.
        for (const QString &line : engine.supervisor->engineLog())
            found = found || line.endsWith(expected);
        QVERIFY(found);
    }

    void engineLogStaysUnderItsCap()
    {
        // About 1 MB of short lines per attempt, four attempts, against a 64 KiB cap.
        const log::RotationLimits limits{64 * 1024, 2};
        // Each line is 48 bytes with its newline, so 20000 of them make 960000 bytes per attempt,
        // many times the cap.
        ShellEngine engine(QStringLiteral("yes 'engine says something rather long on every line' | head -n 20000"), limits);
        engine.runUntilFailed();
        const QStringList files = QDir(engine.logs()).entryList(QDir::Files);
        // The current file and two older ones, matching the limit of 2; anything older has been
        // removed.
        QCOMPARE(files, (QStringList{"engine-process.log", "engine-process.log.1", "engine-process.log.2"}));
        // Each of the three files may pass the cap by up to 256 bytes, which makes 3 * (65536 +
        // 256) = 197376 bytes in total.
        QVERIFY2(folderSize(engine.logs()) <= 3 * (limits.maxBytes + 256), qPrintable(QString::number(folderSize(engine.logs()))));
    }

    void startRotatesAnOversizedOldLog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("engine-process.log"));
        {
            // The block closes the old file, so its 5000 bytes are on disk before the rotating log
            // looks at its size.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(5000, 'o'));
        }
        log::RotatingLogFile file(path, {4096, 3});
        // Opening is what rotates: 5000 bytes exceed the limit of 4096, so the old file moves
        // aside before anything new is written.
        QVERIFY(file.open());
        file.writeLine("fresh");
        file.close();
        // The old log is moved whole, not trimmed to the limit.
        QCOMPARE(QFileInfo(path + QStringLiteral(".1")).size(), 5000);
        QFile now(path);
        QVERIFY(now.open(QIODevice::ReadOnly));
        QCOMPARE(now.readAll(), QByteArray("fresh\n"));
    }
};

QTEST_GUILESS_MAIN(TestEngineOutput)
#include "tst_engine_output.moc"
