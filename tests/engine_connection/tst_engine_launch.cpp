// The health probe and the shutdown call against the engine double, in-process
// on a loopback port.
#include "engine_connection/engine_launch.h"

#include "engine_double.h"

#include <QtTest>
#include <QNetworkProxy>

#include <qcoro/qcorotask.h>

using namespace tsy::engine;
using namespace tsy::enginedouble;

namespace {
// Headers that the HTTP stack adds by itself to every request.
const QSet<QByteArray> kTransportHeaders{"host", "connection", "accept-encoding", "accept-language", "user-agent", "content-length"};
} // namespace

// The double shares the thread with the test. QCoro::waitFor runs an event loop while it waits,
// and that is what lets the double answer the call being waited for.
class TestEngineLaunch : public QObject {
    Q_OBJECT

private slots:
    void launchToken()
    {
        const QString a = randomLaunchToken();
        const QString b = randomLaunchToken();
        // 32 bytes are 256 bits; at 6 bits a character that takes 43 characters when the padding
        // is left off.
        QCOMPARE(a.size(), 43);
        QVERIFY(a != b);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$")).match(a).hasMatch());
        // Decoding proves that the text stands for 32 whole bytes, which the length and the
        // alphabet alone would not.
        QCOMPARE(QByteArray::fromBase64(a.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
    }

    // The version and instance columns matter only for accepted rows. Rows with a body of their
    // own leave the status column empty, since the raw body carries its own status.
    void probe_data()
    {
        QTest::addColumn<QByteArray>("body");  // empty: the double's normal answer
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("rightToken");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("instance"); // "-" for absent

        QTest::newRow("ok") << QByteArray() << "ok" << true << true << "2.1.0" << "nonce";
        QTest::newRow("another status keeps probing") << QByteArray() << "starting" << true << false << "" << "-";
        QTest::newRow("wrong token") << QByteArray() << "ok" << false << false << "" << "-";
        // Version and instance may both be missing: the version is then empty and the instance has
        // no value.
        QTest::newRow("no version, no instance") << QByteArray(R"({"status":"ok"})") << "" << true << true << "" << "-";
        QTest::newRow("version of another type") << QByteArray(R"({"status":"ok","engine_version":2,"instance_id":"x"})") << "" << true << false << "" << "-";
        // A null instance is a value of the wrong type, not a missing one, so the whole answer is
        // rejected.
        QTest::newRow("instance of another type") << QByteArray(R"({"status":"ok","engine_version":"2.1.0","instance_id":null})") << "" << true << false << "" << "-";
        QTest::newRow("not an object") << QByteArray(R"(["ok"])") << "" << true << false << "" << "-";
        QTest::newRow("not JSON") << QByteArray("ok") << "" << true << false << "" << "-";
    }

    void probe()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, status);
        QFETCH(bool, rightToken);
        QFETCH(bool, accepted);
        QFETCH(QString, version);
        QFETCH(QString, instance);

        EngineDouble engine(QStringLiteral("secret-token"));
        // The behaviour is set up before listen(), so the first request already meets it.
        auto &health = engine.data<HealthBehaviour>();
        health.nonce = QStringLiteral("nonce");
        health.status = status;
        if (!body.isEmpty())
            health.rawBody = body;
        QVERIFY(engine.listen());

        const auto result = QCoro::waitFor(probeEngineHealth(engine.baseUrl(), rightToken ? engine.token() : QStringLiteral("other")));
        // A refused token, an unwanted status and an unreadable body all end in an empty result,
        // not in an exception.
        QCOMPARE(result.has_value(), accepted);
        if (accepted) {
            QCOMPARE(result->engineVersion, version);
            QCOMPARE(result->instanceId.has_value(), instance != QLatin1String("-"));
            if (result->instanceId)
                QCOMPARE(*result->instanceId, instance);
        }
        // One probe is one request, even when it is rejected; repeating it is left to the caller.
        QCOMPARE(engine.requests().size(), 1);
        const Request &request = engine.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QStringLiteral("/api/v1/health"));
        // Lets through the token header and what the HTTP stack adds, so any new header of the
        // client fails here. Names are compared in lower case. The loop does not demand that the
        // token is present; the accepted and wrong-token rows cover that.
        for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
            QVERIFY2(it.key() == "x-engine-token" || kTransportHeaders.contains(it.key()), it.key().constData());
    }

    // Runs the probe against bodies sent in chunks, where the answer has to be put together before
    // it can be parsed.
    void probeReadsAChunkedAnswer_data()
    {
        QTest::addColumn<QByteArray>("body"); // empty: the double's normal answer
        QTest::addColumn<bool>("accepted");
        QTest::newRow("normal answer") << QByteArray() << true;
        // The 5000 bytes of padding carry the body past one chunk, and the unknown "pad" key must
        // not get the answer rejected.
        QTest::newRow("longer than one chunk") << QByteArray(R"({"status":"ok","engine_version":"2.1.0","instance_id":"nonce","pad":")" + QByteArray(5000, 'p') + R"("})") << true;
        QTest::newRow("not ok") << QByteArray(R"({"status":"starting"})") << false;
    }
    void probeReadsAChunkedAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        EngineDouble engine(QStringLiteral("t"));
        auto &health = engine.data<HealthBehaviour>();
        health.nonce = QStringLiteral("nonce");
        health.chunked = true;
        if (!body.isEmpty())
            health.rawBody = body;
        QVERIFY(engine.listen());
        const auto result = QCoro::waitFor(probeEngineHealth(engine.baseUrl(), engine.token()));
        QCOMPARE(result.has_value(), accepted);
        // The instance must come through intact, so a body cut short cannot pass as a success.
        if (accepted)
            QCOMPARE(result->instanceId.value_or(QString()), QStringLiteral("nonce"));
    }

    void aSystemProxyIsNeverUsed()
    {
        // A proxy that does not exist: going through it would fail.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
        // The double is on loopback and answers directly, so both calls succeed only if they
        // ignore the application proxy set above.
        EngineDouble engine(QStringLiteral("t"));
        engine.data<HealthBehaviour>().nonce = QStringLiteral("n");
        QSignalSpy shutdown(&engine, &EngineDouble::shutdownRequested);
        QVERIFY(engine.listen());
        const auto result = QCoro::waitFor(probeEngineHealth(engine.baseUrl(), engine.token()));
        QCoro::waitFor(sendEngineShutdown(engine.baseUrl(), engine.token()));
        // The proxy is process-wide. It is put back before the results are checked, because a
        // failing QVERIFY returns at once and would leave it set for the tests that follow.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QVERIFY(result.has_value());
        // The signal may come after the call has returned, so the comparison is retried.
        QTRY_COMPARE(shutdown.size(), 1);
    }

    // The probe gives up after its own short wait, not after the client's long time-out; the
    // bound leaves room for a loaded machine.
    void probeGivesUpOnSilence()
    {
        EngineDouble engine(QStringLiteral("t"));
        // The connection is accepted and then nothing is sent, so there is no socket error to end
        // the probe early.
        engine.data<HealthBehaviour>().neverAnswer = true;
        QVERIFY(engine.listen());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!QCoro::waitFor(probeEngineHealth(engine.baseUrl(), engine.token())).has_value());
        QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
    }

    // Here the connection itself fails, unlike the silent engine above, and the probe must still
    // return an empty result.
    void probeOfNothingListening()
    {
        quint16 port = 0;
        {
            // Listening once yields a port that was free a moment ago. Leaving the block destroys
            // the double, so nothing answers there any more.
            EngineDouble engine(QStringLiteral("t"));
            QVERIFY(engine.listen());
            port = engine.port();
        }
        QVERIFY(!QCoro::waitFor(probeEngineHealth(engineBaseUrl(port), QStringLiteral("t"))).has_value());
    }

    // The shutdown call must be a single POST with an empty body, and the token its sole header
    // beyond those of the HTTP stack.
    void shutdownCallCarriesOnlyTheToken()
    {
        EngineDouble engine(QStringLiteral("secret-token"));
        // The spy is connected before the call, so the signal cannot be missed.
        QSignalSpy shutdown(&engine, &EngineDouble::shutdownRequested);
        QVERIFY(engine.listen());
        QCoro::waitFor(sendEngineShutdown(engine.baseUrl(), engine.token()));
        QTRY_COMPARE(shutdown.size(), 1);
        QCOMPARE(engine.requests().size(), 1);
        const Request &request = engine.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QStringLiteral("/api/v1/system/shutdown"));
        QVERIFY(request.body.isEmpty());
        // Checked by value, because the loop below would also accept a request without the token.
        QCOMPARE(request.header("x-engine-token"), QByteArray("secret-token"));
        for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
            QVERIFY2(it.key() == "x-engine-token" || kTransportHeaders.contains(it.key()), it.key().constData());
    }
};

QTEST_GUILESS_MAIN(TestEngineLaunch)
#include "tst_engine_launch.moc"
