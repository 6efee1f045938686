// The supervisor against the real engine double, started as a child process,
// on durations short enough for the suite.
#include "engine_connection/engine_supervisor.h"

#include "platform/async/async.h"
#include "platform/cells/cells.h"
#include "platform/logging/logging.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace tsy;
using namespace tsy::engine;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Signal 0 delivers nothing; kill only reports whether the pid can be signalled. The guard against
// zero and negative values matters because kill would read them as process groups, and
// currentProcessId() gives 0 when there is no process. An exited child that has not been reaped
// yet still counts as alive, so the tests poll for its end.
bool processAlive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

// spawnEngine that notes each child's pid, and whether an earlier child was
// still alive when the next one was spawned.
struct SpawnRecord {
    QList<qint64> pids;
    bool overlapped = false;
};

// The returned closure fits Config::spawn. The record is shared, so the test can read it while the
// supervisor holds its own copy of the closure.
decltype(EngineSupervisor::Config::spawn) recordingSpawn(std::shared_ptr<SpawnRecord> record)
{
    return [record](const EngineCommand &command) -> QCoro::Task<std::unique_ptr<QProcess>> {
        const auto r = record; // the closure may not outlive the first suspension
        // This check has to come before spawnEngine: an earlier child must be gone at the moment
        // the next is asked for, not a little later. The flag is sticky, so one overlap among
        // several starts is still seen at the end.
        for (qint64 pid : r->pids)
            r->overlapped = r->overlapped || processAlive(pid);
        auto starting = spawnEngine(command);
        auto process = co_await starting;
        // The pid is noted only once the spawn has completed. A test that stops during the spawn
        // must therefore wait for the list to fill before it looks at the process.
        r->pids.append(process->processId());
        co_return process;
    };
}

// The base durations for every test here; a test changes single values through the Harness adjust
// function. Some tests compute with these numbers, restartBaseDelay for the doubling pauses and
// portWait for a waiting time. The three stop waits add up to 2.6 s (1500 + 800 + 300 ms), well
// under the 6 s the stop test allows.
EngineSupervisor::Config shortConfig()
{
    EngineSupervisor::Config c;
    c.portWait = 3000ms;
    c.healthMinimum = 1500ms;
    c.stageGrace = 1000ms;
    c.healthCap = 3000ms;
    c.restartBaseDelay = 150ms;
    c.probeInterval = 50ms;
    c.shutdownWait = 1500ms;
    c.terminateWait = 800ms;
    c.killWait = 300ms;
    return c;
}

// A supervisor in its cell, started on the double with the given options,
// recording every published state with its time.
struct Harness {
    // Declared first and so destroyed last: the engine log is written under this folder, which has
    // to exist for as long as the supervisor and the container do.
    QTemporaryDir dir;
    cells::Container container;
    // Declared before the subscription, whose callback appends to it, so that the vector is still
    // there until the subscription has been destroyed.
    std::vector<std::pair<EngineState, Clock::time_point>> states;
    cells::Subscription subscription;
    std::shared_ptr<EngineSupervisor> supervisor;

    // The options go to the double unchanged on every start, because locate returns the same
    // command each time. A test that needs different starts replaces locate in adjust.
    explicit Harness(QStringList options, std::function<void(EngineSupervisor::Config &)> adjust = {})
    {
        auto config = shortConfig();
        const QString program = testing::engineDoublePath();
        config.locate = [program, options] { return EngineCommand{program, options, std::nullopt}; };
        const QString logs = dir.filePath(QStringLiteral("logs"));
        config.logsDirectory = [logs] { return logs; };
        // Runs after the defaults are set, so it can replace any of them, locate, logsDirectory
        // and spawn included. The override below copies the config, so a change made after that
        // point would not reach the supervisor.
        if (adjust)
            adjust(config);
        // The override has to be in place before the listen and the notifier lookup, which are the
        // first uses of the provider; both then reach the supervisor built from this config.
        container.overrideWith(engineSupervisorProvider, [config](cells::Ref ref) { return EngineSupervisor::create(std::move(ref), config); });
        // Only changes are recorded, not the stopped state the supervisor begins with: the list in
        // the crash test opens with "starting 0". The time is taken inside the callback, so gaps
        // between entries can be measured.
        subscription = container.listen(engineSupervisorProvider, [this](const EngineState &s) { states.emplace_back(s, Clock::now()); });
        supervisor = container.notifier(engineSupervisorProvider);
    }
    ~Harness()
    {
        // A test that has already stopped its engine skips this. Both conditions are checked, so a
        // process that is still current gets stopped even if the state already says stopped.
        if (supervisor->state().state != EngineRunState::stopped || supervisor->currentProcessId() != 0) {
            bool done = false;
            async::spawn(QStringLiteral("test stop"), [s = supervisor, &done]() -> QCoro::Task<> {
                co_await s->stopEngine();
                done = true;
            });
            // The stop is a coroutine and advances only while events are processed. The destructor
            // therefore spins the event loop here, before the members the engine uses are
            // destroyed.
            QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        }
    }
    QString file(const QString &name) const { return dir.filePath(name); }
    const EngineState &state() const { return supervisor->state(); }
    // Returns without waiting for the engine. The state is already starting when this returns, as
    // stopWhileStartingLeavesNoProcess checks, but the process and all later states need the event
    // loop to run.
    void start() { async::spawn(QStringLiteral("test start"), [s = supervisor] { return s->ensureEngineStarted(); }); }
    // Runs the event loop until stopEngine has finished and returns false if it has not within the
    // timeout. The default of 10 s is longer than the 6 s limit in the stop test, so a slow stop
    // fails there by its measured time.
    bool stop(int timeoutMs = 10000)
    {
        bool done = false;
        async::spawn(QStringLiteral("test stop"), [s = supervisor, &done]() -> QCoro::Task<> {
            co_await s->stopEngine();
            done = true;
        });
        return QTest::qWaitFor([&] { return done; }, timeoutMs);
    }
    QList<QJsonObject> requestLog() const
    {
        QList<QJsonObject> out;
        QFile f(file(QStringLiteral("requests.jsonl")));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    out << QJsonDocument::fromJson(line).object();
        return out;
    }
};

// Gives a state as one comparable line, such as "EngineRunState.restarting 2", with the failure
// and its message added when there is a failure. Port, token, stage and logs are left out, so
// comparisons of whole sequences do not depend on values that differ between runs.
QString describe(const EngineState &s)
{
    QString out = toString(s.state) + QStringLiteral(" ") + QString::number(s.restarts);
    if (s.failure)
        out += QStringLiteral(" ") + toString(*s.failure) + QStringLiteral(" ") + s.message.value_or(QString());
    return out;
}

} // namespace

class TestEngineSupervisor : public QObject {
    Q_OBJECT

private slots:
    // A failure in initTestCase makes Qt Test skip all the test functions, so a missing double
    // gives one clear message instead of a timeout in every test.
    void initTestCase() { QVERIFY2(QFile::exists(testing::engineDoublePath()), "TSY_ENGINE_DOUBLE is not set"); }

    void readyThenStopSendsOneShutdownCall_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("engine obeys") << QStringList{};
        // With both options the polite ways of ending the process have no effect, so the stop has
        // to go on to the forced kill and still keep to the same time limit and the same single
        // shutdown call.
        QTest::newRow("engine ignores shutdown and termination") << QStringList{"--ignore-shutdown", "--ignore-term"};
    }

    void readyThenStopSendsOneShutdownCall()
    {
        QFETCH(QStringList, faults);
        QTemporaryDir tmp;
        const QString requests = tmp.filePath(QStringLiteral("requests.jsonl"));
        Harness h(QStringList{"--request-log", requests} + faults);
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().usable(), 10000);
        // Copied before the stop, which resets the state to its default and takes the token with
        // it. The copy is needed at the end, to search the log file for it.
        const QString token = *h.state().token;
        const qint64 pid = h.supervisor->currentProcessId();
        QVERIFY(processAlive(pid));

        const auto before = Clock::now();
        QVERIFY(h.stop());
        const auto took = Clock::now() - before;
        // Quitting waits 6 s at most for the stop, and no engine may outlive it.
        QVERIFY(took < 6s);
        // The whole state is compared, so a port, token, stage, restart count or log left over
        // from the run would fail here.
        QCOMPARE(h.state(), EngineState{});
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 2000);

        QList<QJsonObject> shutdowns;
        QFile log(requests);
        QVERIFY(log.open(QIODevice::ReadOnly));
        for (const QByteArray &line : log.readAll().split('\n')) {
            // The piece after the last newline is empty and parses to an empty object. Its path
            // does not match, so it needs no check of its own.
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value("path").toString() == QLatin1String("/api/v1/system/shutdown"))
                shutdowns << o;
        }
        QCOMPARE(shutdowns.size(), 1);
        const QJsonObject headers = shutdowns.first().value("headers").toObject();
        QCOMPARE(shutdowns.first().value("method").toString(), QStringLiteral("POST"));
        // The request log holds the word "valid" in place of the token, so the test checks the
        // double's verdict and not the value.
        QCOMPARE(headers.value("x-engine-token").toString(), QStringLiteral("valid"));
        QCOMPARE(shutdowns.first().value("bodySize").toInt(), 0);
        // Headers the HTTP client may add by itself. Any other name except the token header fails
        // the test, so a header added to the call on purpose has to be listed here too.
        const QStringList transport{"host", "connection", "accept-encoding", "accept-language", "user-agent", "content-length"};
        for (const QString &name : headers.keys())
            QVERIFY2(name == QLatin1String("x-engine-token") || transport.contains(name), qPrintable(name));

        // The engine log file has the process's lines but never the secrets.
        QFile engineLog(h.dir.filePath(QStringLiteral("logs/engine-process.log")));
        QVERIFY(engineLog.open(QIODevice::ReadOnly));
        const QByteArray written = engineLog.readAll();
        QVERIFY(written.contains("[ui] engine ready on port"));
        QVERIFY(written.contains("[out] PORT:"));
        // Checked after lines of both kinds, [ui] and [out], were found, so the absence of the
        // token is not merely that of an empty file.
        QVERIFY(!written.contains(token.toUtf8()));
    }

    void childGetsTwoSecretLinesOnStandardInputOnly()
    {
        QTemporaryDir tmp;
        const QString report = tmp.filePath(QStringLiteral("launch.json"));
        Harness h({"--launch-report", report});
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().usable(), 10000);
        // Ready does not promise that the report has been written, so the file is waited for
        // separately.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(report), 5000);
        QFile f(report);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject r = QJsonDocument::fromJson(f.readAll()).object();
        // Unpadded base64url carries 6 bits in each character, so 43 characters hold 32 bytes: 256
        // / 6 is 42.7, rounded up. Both lines must have this length, and at the end the token in
        // the state is held to it as well.
        QCOMPARE(r.value("lineLengths").toArray(), QJsonArray({43, 43}));
        QCOMPARE(r.value("base64url").toArray(), QJsonArray({true, true}));
        QVERIFY(r.value("distinct").toBool());
        // Standard input must be closed after the two lines; a child that reads to the end of its
        // input would otherwise wait forever.
        QVERIFY(r.value("eof").toBool());
        QVERIFY(!r.value("secretsInArgumentsOrEnvironment").toBool());
        const QJsonArray args = r.value("arguments").toArray();
        // Guards the two lookups from the end of the array that follow.
        QVERIFY(args.size() >= 2);
        // The supervisor adds its own arguments after those of the located command, so they are
        // looked for at the end, whatever options the test passed. The value is the pid of this
        // test process, the parent of the child.
        QCOMPARE(args.at(args.size() - 2).toString(), QStringLiteral("--parent-pid"));
        QCOMPARE(args.at(args.size() - 1).toString(), QString::number(QCoreApplication::applicationPid()));
        QCOMPARE(r.value("PYTHONUNBUFFERED").toString(), QStringLiteral("1"));
        QCOMPARE(r.value("PYTHONIOENCODING").toString(), QStringLiteral("utf-8"));
        QCOMPARE(h.state().token->size(), 43);
    }

    void crashingEngineRestartsThreeTimesThenFails()
    {
        Harness h({"--exit-code", "1"});
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().state == EngineRunState::failed, 10000);
        QTest::qWait(300); // nothing more comes

        QStringList seen;
        for (const auto &[s, at] : h.states)
            seen << describe(s);
        // Each restart shows up twice with the same count: once when the exit is noticed and the
        // pause begins, and once when the new attempt starts. With the first start and the final
        // failure that makes eight states for three restarts.
        const QStringList expected{
            "EngineRunState.starting 0",   "EngineRunState.restarting 1", "EngineRunState.restarting 1",
            "EngineRunState.restarting 2", "EngineRunState.restarting 2", "EngineRunState.restarting 3",
            "EngineRunState.restarting 3",
            "EngineRunState.failed 3 EngineFailure.crashed engine exited with code 1 after 3 restarts"};
        QCOMPARE(seen, expected);

        // The pause before each restart doubles: 1 : 2 : 4 times the base delay.
        std::vector<Clock::duration> pauses;
        // Odd entries begin a pause and the next entry ends it, so the pairs are 1 and 2, 3 and 4,
        // 5 and 6. Entry 7 is the failure and has no successor, which ends the loop after three
        // pauses.
        for (std::size_t i = 1; i + 1 < h.states.size(); i += 2)
            pauses.push_back(h.states[i + 1].second - h.states[i].second);
        QCOMPARE(pauses.size(), std::size_t(3));
        const auto base = shortConfig().restartBaseDelay;
        for (std::size_t i = 0; i < pauses.size(); ++i) {
            // With a base of 150 ms the pauses must be 150, 300 and 600 ms, less 5 ms for timer
            // rounding.
            QVERIFY2(pauses[i] >= base * (1 << i) - 5ms, qPrintable(QString::number(i)));
            // The slack of 140 ms is smaller than the base, so the ranges do not meet: the first
            // pause may reach 290 ms and the second has to be at least 295 ms. A pause that did
            // not double would fall outside its range.
            QVERIFY2(pauses[i] < base * (1 << i) + 140ms, qPrintable(QString::number(i)));
        }
        QVERIFY(h.state().logs.join('\n').contains("[ui] engine exited with code 1"));
        QCOMPARE(h.supervisor->currentProcessId(), 0);
    }

    // Becoming ready in between must not clear the restart count. If it did, an engine that always
    // crashes shortly after its start would be restarted without end and this test would time out
    // waiting for the failure.
    void crashesAfterReadyCountTowardsTheThreeRestarts()
    {
        Harness h({"--exit-code", "1", "--exit-after", "300"});
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().state == EngineRunState::failed, 20000);
        int readies = 0;
        for (const auto &[s, at] : h.states)
            readies += s.state == EngineRunState::ready ? 1 : 0;
        QCOMPARE(readies, 4); // the first start and each of the three restarts became ready
        QCOMPARE(describe(h.state()),
                 QStringLiteral("EngineRunState.failed 3 EngineFailure.crashed engine exited with code 1 after 3 restarts"));
        QCOMPARE(h.supervisor->currentProcessId(), 0);
    }

    void chunkedHealthAnswerReachesReady()
    {
        Harness h({"--health-chunked"});
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().usable(), 10000);
        // Zero restarts shows that the first attempt accepted the chunked answer, and not a later
        // one.
        QCOMPARE(h.state().restarts, 0);
    }

    void aLaterPortLineIsIgnored()
    {
        Harness h({"--port-line-after", "PORT:1"});
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().usable(), 10000);
        QVERIFY(h.state().port != 1);
        const auto engineLog = [&h] {
            QFile f(h.dir.filePath(QStringLiteral("logs/engine-process.log")));
            // An empty result while the file cannot be opened lets the polling below go on instead
            // of failing.
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Waiting for the line in the log proves that the supervisor has read it. Without this the
        // checks below could pass simply because the line had not arrived yet.
        QTRY_VERIFY_WITH_TIMEOUT(engineLog().contains("[out] PORT:1\n"), 5000);
        QTest::qWait(200);
        QVERIFY(h.state().state == EngineRunState::ready);
        QVERIFY(h.state().port != 1);
        QCOMPARE(h.state().restarts, 0);
    }

    void aStageLineBeforeThePortIsPublished()
    {
        // One stage line, well before the port: it names the stage while starting.
        Harness h({"--stage-interval", "20", "--stage", "migrate", "--port-delay", "600"});
        h.start();
        // While no stage is set, the empty optional compares unequal to the text, so polling needs
        // no separate check for a value.
        QTRY_VERIFY_WITH_TIMEOUT(h.state().stage == QStringLiteral("migrate"), 5000);
        QVERIFY(h.state().state == EngineRunState::starting);
        QVERIFY(!h.state().port.has_value());
        QTRY_VERIFY_WITH_TIMEOUT(h.state().usable(), 10000);
        QCOMPARE(h.state().restarts, 0);
    }

    void linesOfAReplacedProcessAreOnlyLogged()
    {
        // The first process never gives a port and ignores termination, so it keeps
        // printing stage lines while it is being ended; the second starts normally.
        auto starts = std::make_shared<int>(0);
        Harness h({}, [starts](EngineSupervisor::Config &c) {
            const QString program = testing::engineDoublePath();
            // Long enough for the second, normal process to print its port on a busy
            // machine (a sanitized double takes a few hundred milliseconds).
            c.portWait = 3000ms;
            // The first process ignores termination and lives through this whole wait, which gives
            // it time to print more stage lines after it has been given up.
            c.terminateWait = 600ms;
            c.locate = [program, starts] {
                // The old value of the counter is tested: the first call sees 0 and gets the
                // faulty options, and later calls get none and start normally.
                const QStringList options = (*starts)++ == 0
                    ? QStringList{"--no-port", "--ignore-term", "--stage-interval", "20", "--stage", "old"}
                    : QStringList{};
                return EngineCommand{program, options, std::nullopt};
            };
        });
        // Which process was current when each state came out.
        struct Published {
            EngineRunState state;
            QString stage;
            qint64 pid;
        };
        std::vector<Published> published;
        // The pid has to be read inside the callback, since by the time the test looks at the list
        // another process is current. The subscription is declared after the list it writes to and
        // so ends before it.
        auto watching = h.container.listen(engineSupervisorProvider, [&](const EngineState &s) {
            published.push_back({s.state, s.stage.value_or(QString()), h.supervisor->currentProcessId()});
        });
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.supervisor->currentProcessId() != 0, 5000);
        const qint64 first = h.supervisor->currentProcessId();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().usable(), 15000);
        // One restart means that the port wait of the first process ran out and the second reached
        // ready at its first attempt.
        QCOMPARE(h.state().restarts, 1);
        QVERIFY(h.supervisor->currentProcessId() != first);
        // Its stage lines were published while it was current, and only then.
        bool stagedWhileCurrent = false;
        for (const auto &p : published) {
            if (p.state != EngineRunState::starting || p.stage != QLatin1String("old"))
                continue;
            QCOMPARE(p.pid, first);
            stagedWhileCurrent = true;
        }
        QVERIFY(stagedWhileCurrent);
        // While it was being ended it went on printing: those lines are in the log.
        QFile logFile(h.dir.filePath(QStringLiteral("logs/engine-process.log")));
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        // The file is read and not the ring, because the ring keeps only the last 80 lines and the
        // stage lines could push the timeout entry out of it.
        const QStringList logs = QString::fromUtf8(logFile.readAll()).split(QLatin1Char('\n'));
        qsizetype replacedAt = -1;
        for (qsizetype i = 0; i < logs.size(); ++i)
            if (logs[i].contains("handshakeTimeout"))
                replacedAt = i;
        QVERIFY(replacedAt >= 0);
        bool loggedAfter = false;
        // Only lines below the timeout entry count. Stage lines above it were printed while the
        // process was still current and prove nothing about the time it was being ended.
        for (qsizetype i = replacedAt + 1; i < logs.size(); ++i)
            loggedAfter = loggedAfter || logs[i].contains("[out] STAGE:old");
        QVERIFY(loggedAfter);
    }

    void exitCodeThreeFailsAtOnce()
    {
        Harness h({"--already-running"});
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().state == EngineRunState::failed, 10000);
        // Longer than the 150 ms restart delay, so a restart scheduled by mistake would add a
        // state before the count is checked.
        QTest::qWait(400);
        // Just starting and failed: this exit code leads to no restarting state.
        QCOMPARE(h.states.size(), std::size_t(2));
        QCOMPARE(describe(h.state()),
                 QStringLiteral("EngineRunState.failed 0 EngineFailure.alreadyRunning another Tessaryn engine is already running"));
    }

    void wrongIdentityOrVersionIsFinal_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<EngineFailure>("failure");
        QTest::addColumn<QString>("message");
        // Both values are wrong here and the identity must win: the version given by a process
        // that is not ours says nothing about our engine.
        QTest::newRow("wrong nonce and version") << QStringList{"--instance-id", "someone-else", "--engine-version", "9.9.9"}
                                                 << EngineFailure::identityMismatch
                                                 << "the process answering /health did not echo the instance nonce";
        QTest::newRow("wrong version") << QStringList{"--engine-version", "2.0.9"} << EngineFailure::versionMismatch
                                       << "engine 2.0.9 does not match app 2.1.0";
    }

    void wrongIdentityOrVersionIsFinal()
    {
        QFETCH(QStringList, faults);
        QFETCH(EngineFailure, failure);
        QFETCH(QString, message);
        // Set up before the harness, so it is already capturing when the engine starts.
        testing::LogCapture logs;
        Harness h(faults);
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().state == EngineRunState::failed, 10000);
        QCOMPARE(h.state().failure, std::optional(failure));
        QCOMPARE(h.state().message, std::optional(message));
        QVERIFY(!logs.messages(QStringLiteral("engine failure: ") + toString(failure) + QStringLiteral(" ") + message).isEmpty());

        // The killed process's exit changes nothing.
        const EngineState failed = h.state();
        // Serves twice: as the count that must not change when the killed process exits, and later
        // as the index of the first state after the restart.
        const auto published = h.states.size();
        // Read from engineLog() and not from the state, because the exit publishes no new state
        // and the logs of the failed one stay as they were.
        QTRY_VERIFY_WITH_TIMEOUT(h.supervisor->engineLog().join('\n').contains("[ui] engine exited with code"), 5000);
        QTest::qWait(300);
        QCOMPARE(h.states.size(), published);
        QVERIFY(h.state().state == failed.state);
        QCOMPARE(h.state().failure, failed.failure);
        QCOMPARE(h.supervisor->currentProcessId(), 0);

        // A double click on Restart starts one engine, again from 0 restarts.
        async::spawn(QStringLiteral("restart"), [s = h.supervisor] { return s->restartEngine(); });
        async::spawn(QStringLiteral("restart"), [s = h.supervisor] { return s->restartEngine(); });
        // The old failure still stands when the restart is requested, so waiting for failed alone
        // would succeed at once. Two further states, starting and the new failure, have to arrive
        // first.
        QTRY_VERIFY_WITH_TIMEOUT(h.states.size() > published + 1 && h.state().state == EngineRunState::failed, 10000);
        QVERIFY(h.states[published].first.state == EngineRunState::starting);
        QCOMPARE(h.states[published].first.restarts, 0);
        QCOMPARE(h.state().failure, std::optional(failure));
        // A second engine from the second click would publish states of its own and make the count
        // larger.
        QCOMPARE(h.states.size(), published + 2);
        // One line comes from the first start and one from the double click; three would mean that
        // both clicks started an engine.
        QCOMPARE(h.state().logs.filter(QStringLiteral("[ui] starting engine:")).size(), 2);
    }

    void healthDeadlineFollowsStageLinesUpToItsCap_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("atLeastMs");
        QTest::addColumn<QString>("message");
        // Minimum 1 s after the port, 0.5 s after the last STAGE line, cap 2.5 s. The message
        // names the deadline that applied; the time only shows that none ran out early.
        QTest::newRow("no stage lines: the minimum") << QStringList{"--health-status", "starting"} << 1000
                                                     << "health check did not succeed within 1s (last stage: none)";
        // Each stage line moves the deadline to 0.5 s after itself, and with steady lines it never
        // runs out before the cap. The message gives whole seconds with the rest cut off, so the
        // cap of 2500 ms reads "2s".
        QTest::newRow("steady stage lines: the cap")
            << QStringList{"--health-status", "starting", "--stage-interval", "200", "--stage", "migrating"} << 2500
            << "health check did not succeed within 2s (last stage: migrating)";
    }

    void healthDeadlineFollowsStageLinesUpToItsCap()
    {
        QFETCH(QStringList, options);
        QFETCH(int, atLeastMs);
        QFETCH(QString, message);
        QTemporaryDir tmp;
        const QString requests = tmp.filePath(QStringLiteral("requests.jsonl"));
        Harness h(options + QStringList{"--request-log", requests}, [](EngineSupervisor::Config &c) {
            c.healthMinimum = 1000ms;
            c.stageGrace = 500ms;
            c.healthCap = 2500ms;
            // The long delay also keeps the state at restarting while the test looks, so the last
            // recorded entry is still the one that ended the first attempt.
            c.restartBaseDelay = 5000ms; // one attempt is enough here
        });
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().state == EngineRunState::restarting, 10000);
        const auto &first = h.states.front();
        // The time runs from the starting state and so includes the start of the program and the
        // wait for its port. For that reason it is compared only with a lower bound.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(h.states.back().second - first.second);
        QVERIFY2(elapsed.count() >= atLeastMs, qPrintable(QString::number(elapsed.count())));
        QVERIFY(h.state().logs.join('\n').contains(QStringLiteral("[ui] EngineFailure.healthTimeout — ") + message));

        // A 200 answer that is not "ok" keeps the probing going.
        QFile log(requests);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Probes 50 ms apart allow about 20 in the shorter deadline of 1 s, so 10 leaves room for
        // a slow machine and still rules out a supervisor that gives up after the first refusal.
        QVERIFY(log.readAll().count("/api/v1/health") >= 10);
    }

    void stageLinesArePublishedWhileStarting()
    {
        Harness h({"--stage-interval", "50", "--stage", "db", "--port-delay", "400"});
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().usable(), 10000);
        bool staged = false;
        // The recorded history is searched because the current state no longer has the stage once
        // the engine is ready.
        for (const auto &[s, at] : h.states)
            staged = staged || (s.state == EngineRunState::starting && s.stage == QStringLiteral("db"));
        QVERIFY(staged);
        QVERIFY(!h.state().stage.has_value());
        const auto published = h.states.size();
        QTest::qWait(200); // stage lines of a ready engine publish nothing
        QCOMPARE(h.states.size(), published);
    }

    void onlyAValidPortCounts_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("not a number") << "PORT:abc";
        QTest::newRow("zero") << "PORT:0";
        // The largest valid port is 65535, so this number parses well but must still be refused.
        QTest::newRow("above 65535") << "PORT:70000";
    }

    void onlyAValidPortCounts()
    {
        QFETCH(QString, line);
        // This option leaves the double's normal port line in place, so the start succeeds. With
        // --port-line-instead, used in the next test, no good line follows.
        Harness h({"--port-line", line});
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().usable(), 10000);
        QVERIFY(*h.state().port >= 1 && *h.state().port <= 65535);
        QVERIFY(h.state().restarts == 0);
    }

    // A garbled announcement is logged at WARNING at once; a good one may still follow,
    // so the attempt waits out the port wait and then says what it saw.
    void aBadPortLineIsLoggedAndNamedInTheFailure()
    {
        QList<log::Record> records;
        // Installed before the harness starts anything, because the warning about the line comes
        // early in the attempt.
        log::setListener([&records](const log::Record &r) { records << r; });
        // Long enough for a loaded machine to start the double and read its line.
        Harness h({"--port-line-instead", "PORT:garbage"}, [](EngineSupervisor::Config &c) {
            // The expected message below contains this value as "4s", so the two have to be
            // changed together.
            c.portWait = 4s;
        });
        const auto started = Clock::now();
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().state == EngineRunState::restarting, 10000);
        log::setListener({});
        QVERIFY(Clock::now() - started < 10s);
        const QString expected = QStringLiteral("no valid PORT line within 4s; \"PORT:garbage\" was not understood");
        QVERIFY2(h.supervisor->engineLog().join(QLatin1Char('\n')).contains(QStringLiteral("EngineFailure.handshakeTimeout — ") + expected),
                 qPrintable(h.supervisor->engineLog().join(QLatin1Char('\n'))));
        QStringList warnings;
        for (const auto &r : records)
            if (r.level == log::Level::Warning && r.logger == QLatin1String("EngineSupervisor"))
                warnings << r.message;
        // contains on a string list compares whole entries, so this warning must match exactly.
        // The next check takes only the beginning, since more text may follow there.
        QVERIFY2(warnings.contains(QStringLiteral("PORT line not understood: \"PORT:garbage\"")), qPrintable(warnings.join('|')));
        // The attempt's last line on standard error may follow the cause.
        const QString failure = QStringLiteral("start attempt failed: EngineFailure.handshakeTimeout — ") + expected;
        QVERIFY2(std::any_of(warnings.begin(), warnings.end(), [&](const QString &w) { return w.startsWith(failure); }),
                 qPrintable(warnings.join('|')));
    }

    // Every way an attempt fails leaves a WARNING that says why.
    void everyFailedAttemptIsLoggedWithItsCause_data()
    {
        // A row passes when a single warning both starts with "warning" and contains "cause", so
        // the reason cannot be spread over two records. "engineLogLine" is looked for separately,
        // in the engine's own log.
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("engineLogLine");
        QTest::addColumn<int>("portWaitMs");
        // The waits that are not the one running out leave a loaded machine time to start the
        // double and answer a probe, so that each attempt fails for the reason of its row.
        QTest::newRow("health not JSON") << QStringList{"--health-body", "<html>busy</html>"}
                                         << "start attempt failed: EngineFailure.healthTimeout"
                                         << "last health probe: not JSON (syntax error): \"<html>busy</html>\""
                                         << "[ui] last health probe: not JSON" << 5000;
        QTest::newRow("health not ok") << QStringList{"--health-status", "starting"}
                                       << "start attempt failed: EngineFailure.healthTimeout"
                                       << "last health probe: status \"starting\""
                                       << "[ui] last health probe: status \"starting\"" << 5000;
        QTest::newRow("health never answers") << QStringList{"--no-health"}
                                              << "start attempt failed: EngineFailure.healthTimeout"
                                              << "last health probe: no answer"
                                              << "[ui] last health probe: no answer" << 5000;
        QTest::newRow("exits at once") << QStringList{"--exit-code", "7"} << "engine attempt ended: exited with code 7"
                                       << "exited with code 7" << "[ui] engine exited with code 7" << 5000;
        // Here the port wait is the one meant to run out, so it is short, and its value appears in
        // the message as "1s". The other rows have 5 s, so that their own cause comes first.
        QTest::newRow("no PORT line") << QStringList{"--no-port"} << "start attempt failed: EngineFailure.handshakeTimeout — no PORT line within 1s"
                                      << "no PORT line within 1s"
                                      << "[ui] EngineFailure.handshakeTimeout — no PORT line within 1s" << 1000;
    }
    void everyFailedAttemptIsLoggedWithItsCause()
    {
        QFETCH(QStringList, faults);
        QFETCH(QString, warning);
        QFETCH(QString, cause);
        QFETCH(QString, engineLogLine);
        QFETCH(int, portWaitMs);
        QList<log::Record> records;
        log::setListener([&records](const log::Record &r) { records << r; });
        Harness h(faults, [portWaitMs](EngineSupervisor::Config &c) {
            c.portWait = std::chrono::milliseconds(portWaitMs);
            // With equal minimum and cap and no grace the health deadline is a fixed 2.5 s, which
            // stage lines cannot move.
            c.healthMinimum = 2500ms;
            c.healthCap = 2500ms;
            c.stageGrace = 0ms;
        });
        h.start();
        // The restart count is used and not the state, so the wait also succeeds if the next
        // attempt is already under way.
        QTRY_VERIFY_WITH_TIMEOUT(h.state().restarts >= 1, 15000);
        log::setListener({});
        QStringList warnings;
        for (const auto &r : records)
            if (r.level == log::Level::Warning)
                warnings << r.message;
        // The warning of the failed attempt names its cause, in ui.log and not only in the engine's log.
        QVERIFY2(std::any_of(warnings.begin(), warnings.end(),
                             [&](const QString &w) { return w.startsWith(warning) && w.contains(cause); }),
                 qPrintable(warnings.join('|')));
        QVERIFY2(h.supervisor->engineLog().join(QLatin1Char('\n')).contains(engineLogLine),
                 qPrintable(h.supervisor->engineLog().join(QLatin1Char('\n'))));
    }

    // A refused health answer is logged when it comes, once for each new reason.
    void refusedHealthAnswerIsLoggedWhenItComes()
    {
        QList<log::Record> records;
        log::setListener([&records](const log::Record &r) { records << r; });
        Harness h({"--health-body", "<html>busy</html>"}, [](EngineSupervisor::Config &c) {
            c.healthMinimum = 2500ms;
            c.healthCap = 2500ms;
            c.stageGrace = 0ms;
        });
        h.start();
        // Counts anew on each call, so the same function serves for polling while records arrive
        // and for the final check.
        const auto refusals = [&] {
            int n = 0;
            for (const auto &r : records)
                n += r.level == log::Level::Warning
                     && r.message == QStringLiteral("health answer not accepted: not JSON (syntax error): \"<html>busy</html>\"");
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(refusals() >= 1, 10000);
        // The first attempt probed many times for the same reason: one record for it (and at
        // most one for the attempt that follows it).
        QTRY_VERIFY_WITH_TIMEOUT(h.state().restarts >= 1, 15000);
        log::setListener({});
        // There is one attempt more than there are restarts and each may log the reason once:
        // after one restart at most 2. At 50 ms between probes a single attempt makes up to about
        // 50 of them, so logging every refusal would go far beyond that.
        QVERIFY2(refusals() <= h.state().restarts + 1, qPrintable(QString::number(refusals())));
    }

    // A megabyte of output right after the PORT line, in short lines or as one line: the
    // start goes on, the ring keeps its 80 lines, and a line too long is kept cut with its mark.
    void outputFloodAfterThePortLine_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short lines") << QStringList{"--flood-bytes", "1000000", "--flood-newlines"}
                                     << QStringLiteral("[out] ") + QString(100, QLatin1Char('x'));
        // 64 KiB of the line are kept, so the mark must report 1000000 - 65536 = 934464 dropped
        // bytes. The number comes from the limit and has to follow if the limit changes.
        QTest::newRow("one line") << QStringList{"--flood-bytes", "1000000"}
                                  << QStringLiteral(" […line cut: %1 more bytes dropped]").arg(1000000 - 64 * 1024);
    }
    void outputFloodAfterThePortLine()
    {
        QFETCH(QStringList, faults);
        QFETCH(QString, expected);
        Harness h(faults);
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().usable(), 10000);
        const auto found = [&] {
            // Each line in the ring begins with its time, so only the end is compared.
            for (const QString &line : h.supervisor->engineLog())
                if (line.endsWith(expected))
                    return true;
            return false;
        };
        if (faults.contains(QStringLiteral("--flood-newlines"))) {
            QTRY_VERIFY_WITH_TIMEOUT(found(), 10000);
            // A million bytes in lines of about a hundred characters are thousands of lines, so
            // the ring must be exactly full.
            QCOMPARE(h.supervisor->engineLog().size(), EngineSupervisor::kLogRingSize);
        } else {
            // The one line ends only with the process: stopping it hands over the kept part.
            QVERIFY(h.stop());
            // The ring is still readable after the stop, although the published state has been
            // reset and carries no logs.
            QTRY_VERIFY_WITH_TIMEOUT(found(), 10000);
        }
    }

    void stopWhileStartingLeavesNoProcess()
    {
        QTemporaryDir tmp;
        const QString requests = tmp.filePath(QStringLiteral("requests.jsonl"));
        Harness h({"--no-port", "--request-log", requests});
        h.start();
        // No events have been processed since start(), so this also checks that starting is
        // published at once, before there is a process.
        QVERIFY(h.state().state == EngineRunState::starting);
        QTRY_VERIFY_WITH_TIMEOUT(h.supervisor->currentProcessId() != 0, 5000);
        const qint64 pid = h.supervisor->currentProcessId();
        QVERIFY(processAlive(pid));
        QVERIFY(h.stop());
        QCOMPARE(h.state(), EngineState{});
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 2000);
        // Keeps the event loop running for 1.5 s, so that anything the abandoned attempt still
        // publishes would show up in the next check.
        QTest::qWait(int(shortConfig().portWait.count()) / 2);
        QCOMPARE(h.state(), EngineState{});
        QCOMPARE(h.supervisor->currentProcessId(), 0);
        QVERIFY(!QFile::exists(requests)); // no shutdown call
    }

    void stopWhileTheProgramStartsLeavesNoProcess()
    {
        auto spawned = std::make_shared<SpawnRecord>();
        Harness h({}, [spawned](EngineSupervisor::Config &c) { c.spawn = recordingSpawn(spawned); });
        h.start();
        // No events run between start and stop, so the stop arrives while the spawn is still under
        // way and there is no process yet to end.
        QVERIFY(h.stop());
        QCOMPARE(h.state(), EngineState{});
        // The spawn that was under way still completes, so the child does appear once. The
        // supervisor has to end it then, although the stop has already been reported as done.
        QTRY_VERIFY_WITH_TIMEOUT(spawned->pids.size() == 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(spawned->pids.first()), 3000);
        QCOMPARE(h.supervisor->currentProcessId(), 0);
        QTest::qWait(200);
        QCOMPARE(h.state(), EngineState{});
    }

    void ensureWhileStartingDoesNothing()
    {
        Harness h({"--port-delay", "300"});
        h.start();
        h.start(); // while the program itself is still starting
        QTRY_VERIFY_WITH_TIMEOUT(h.supervisor->currentProcessId() != 0, 5000);
        const qint64 pid = h.supervisor->currentProcessId();
        h.start();
        QCOMPARE(h.supervisor->currentProcessId(), pid);
        QTRY_VERIFY_WITH_TIMEOUT(h.state().usable(), 10000);
        QCOMPARE(h.supervisor->currentProcessId(), pid);
        QCOMPARE(h.state().logs.filter(QStringLiteral("[ui] starting engine:")).size(), 0); // ready carries no logs
        // The ring holds the log of the whole run, so one line here proves that the three start
        // calls led to a single start.
        QCOMPARE(h.supervisor->engineLog().filter(QStringLiteral("[ui] starting engine:")).size(), 1);
    }

    void ensureWhileRestartingDoesNothing()
    {
        // A pause longer than the 100 ms wait below, so the second start call falls inside it and
        // the restart has not happened yet when the states are compared.
        Harness h({"--exit-code", "1"}, [](EngineSupervisor::Config &c) { c.restartBaseDelay = 600ms; });
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().state == EngineRunState::restarting, 5000);
        const auto published = h.states.size();
        h.start();
        QTest::qWait(100);
        QCOMPARE(h.states.size(), published);
        QCOMPARE(h.supervisor->currentProcessId(), 0);
        // The scheduled restart goes on with its count; nothing started again from 0.
        QTRY_VERIFY_WITH_TIMEOUT(h.states.size() > published, 5000);
        // The second state with count 1 marks the scheduled attempt beginning. A start caused by
        // the extra call would be published as starting with count 0.
        QCOMPARE(describe(h.states[published].first), QStringLiteral("EngineRunState.restarting 1"));
        int starts = 0;
        for (const auto &[s, at] : h.states)
            starts += s.state == EngineRunState::starting;
        QCOMPARE(starts, 1);
    }

    void aProcessStillEndingIsGoneBeforeTheNextStarts()
    {
        // The failure ends its process without waiting; this one ignores the normal
        // termination and lives until the forced kill.
        auto spawned = std::make_shared<SpawnRecord>();
        Harness h({"--engine-version", "2.0.9", "--ignore-term"}, [spawned](EngineSupervisor::Config &c) {
            c.terminateWait = 800ms;
            c.spawn = recordingSpawn(spawned);
        });
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().state == EngineRunState::failed, 10000);
        QCOMPARE(spawned->pids.size(), 1);
        // Confirms that the old process is still there when the restart is requested; otherwise
        // the overlap check below would have nothing to prove.
        QVERIFY(processAlive(spawned->pids.first()));
        async::spawn(QStringLiteral("restart"), [s = h.supervisor] { return s->restartEngine(); });
        QTRY_VERIFY_WITH_TIMEOUT(spawned->pids.size() == 2, 5000);
        // The spawn closure looked at the first pid just before starting the second process, so
        // this covers the exact moment of the start.
        QVERIFY(!spawned->overlapped);
        // Lets the second attempt reach its own failure before the harness is torn down.
        QTRY_VERIFY_WITH_TIMEOUT(h.state().state == EngineRunState::failed, 10000);
    }

    void notFound_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("messageStart");
        // This is valid JSON but an object, so it gets past the parser and must be refused for its
        // type.
        QTest::newRow("override that is not an array") << R"({"cmd":1})" << "TSY_ENGINE_CMD is not a JSON array";
        QTest::newRow("program that cannot start") << R"(["/nonexistent/tessaryn-engine"])" << "";
    }

    void notFound()
    {
        QFETCH(QString, override);
        QFETCH(QString, messageStart);
        Harness h({}, [override](EngineSupervisor::Config &c) {
            c.locate = [override] {
                // The environment contains just this one variable, so a setting on the machine
                // that runs the tests cannot change the result.
                QProcessEnvironment env;
                env.insert(QStringLiteral("TSY_ENGINE_CMD"), override);
                return locateEngine(env);
            };
        });
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().state == EngineRunState::failed, 5000);
        QCOMPARE(h.state().failure, std::optional(EngineFailure::notFound));
        QVERIFY(!h.state().message.value_or(QString()).isEmpty());
        QVERIFY(h.state().message->startsWith(messageStart));
    }

    void logRingKeepsTheLast80Lines()
    {
        Harness h({});
        for (int i = 1; i <= 81; ++i)
            h.supervisor->appendEngineLog(QStringLiteral("line %1").arg(i));
        const QStringList ring = h.supervisor->engineLog();
        QCOMPARE(ring.size(), 80);
        QVERIFY(ring.first().endsWith(QStringLiteral(" line 2")));
        QVERIFY(ring.last().endsWith(QStringLiteral(" line 81")));
        // The time is in UTC, as the Z shows, with three or six digits after the second.
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?Z line 81$)")).match(ring.last()).hasMatch());
    }

    void unwritableLogsFolderStillFillsTheRing()
    {
        testing::LogCapture logs;
        QTemporaryDir tmp;
        // A plain file stands where the parent folder would have to be, so the logs folder cannot
        // be created. Unlike a folder without write permission, this also fails for a user with
        // full rights.
        QFile blocker(tmp.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString unwritable = tmp.filePath(QStringLiteral("file/logs"));
        // The double ends quickly with a final failure, and the failed state carries the logs that
        // are checked below.
        Harness h({"--already-running"}, [unwritable](EngineSupervisor::Config &c) { c.logsDirectory = [unwritable] { return unwritable; }; });
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.state().state == EngineRunState::failed, 5000);
        QVERIFY(h.state().logs.join('\n').contains("[ui] starting engine: "));
        bool warned = false;
        for (const auto &r : logs.records())
            warned = warned || (r.level == log::Level::Warning && r.logger == QLatin1String("EngineSupervisor")
                                && r.message.startsWith(QStringLiteral("cannot open engine log: ")));
        QVERIFY(warned);
    }
};

// Creates a QCoreApplication without a display; the child processes, timers and coroutines of
// these tests need its event loop.
QTEST_GUILESS_MAIN(TestEngineSupervisor)
#include "tst_engine_supervisor.moc"
