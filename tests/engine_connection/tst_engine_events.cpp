// The event socket loop against the engine double's WebSocket over loopback.
#include "client_fixture.h"

#include "engine_connection/engine_events.h"

#include <qcoro/qcorotimer.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace tsy;
using namespace tsy::engine;
using namespace std::chrono_literals;
using tsy::testing::EngineFixture;
using tsy::testing::waitUntil;

namespace {

// Pauses run 50 times faster than asked; what was asked is recorded.
constexpr int kSpeedUp = 50;

// The listener in init appends to both lists for every event, so index i of one belongs to index i
// of the other.
struct Received {
    QStringList types;
    QList<boost::json::object> data;
};

// Gives the pauses as whole milliseconds in text, so one second becomes "1000" and a whole
// back-off can be compared with a list of literals.
QStringList millis(const std::vector<std::chrono::milliseconds> &pauses)
{
    QStringList out;
    for (auto p : pauses)
        out << QString::number(p.count());
    return out;
}

} // namespace

// QTest runs init before and cleanup after each test and each data row, so attempts, pauses and
// events are counted from zero every time.
class TestEngineEvents : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<EngineFixture> fixture_;
    // Shared, because the pause override holds its own reference and may still append while a
    // reconnect is under way.
    std::shared_ptr<std::vector<std::chrono::milliseconds>> pauses_;
    std::shared_ptr<Received> received_;
    // Listens on the container inside fixture_, so it has to end before the fixture does.
    cells::Subscription subscription_;

    std::shared_ptr<EngineEvents> events() { return fixture_->container->notifier(engineEventsProvider); }
    // Waits for both ends, since the hub and the client learn of the open socket at different
    // moments. Exactly one open socket is wanted; a second one would fail the wait.
    bool waitForOpenSocket(enginedouble::EventSocketHub &hub)
    {
        return waitUntil([&] { return hub.openCount() == 1 && events()->connected(); });
    }

private Q_SLOTS:
    void init()
    {
        fixture_ = std::make_unique<EngineFixture>();
        pauses_ = std::make_shared<std::vector<std::chrono::milliseconds>>();
        // The override goes in before this class first listens or calls events(), so those calls
        // already see the recording pause.
        fixture_->container->overrideWith(eventSocketPauseProvider, [pauses = pauses_](cells::Ref) {
            return EventSocketPause([pauses](std::chrono::milliseconds pause) -> QCoro::Task<> {
                // Recorded before the sleep, so a test can see the pause asked for while it is
                // still running. It also means nothing captured is touched after the coroutine
                // suspends.
                pauses->push_back(pause);
                // A requested 1000 ms lasts 20 ms here, and 8000 ms lasts 160 ms.
                co_await QCoro::sleepFor(pause / kSpeedUp);
            });
        });
        received_ = std::make_shared<Received>();
        subscription_ = listenEngineEvents(*fixture_->container, [r = received_](const EngineEvent &e) {
            r->types << e.type;
            r->data << e.data;
        });
    }
    void cleanup()
    {
        // The subscription goes first because it refers to the container that the fixture owns.
        subscription_.reset();
        fixture_.reset();
    }

    void noSocketUntilTheEngineIsUsable()
    {
        QVERIFY(!events()->open());
        // Gives a premature attempt time to reach the hub; without the wait, the zero below would
        // prove nothing.
        QTest::qWait(50);
        QCOMPARE(fixture_->hub().attempts(), 0);
        fixture_->publishReady();
        // open() turns true as soon as the ready state is published, before any event loop run.
        // connected() has to be waited for.
        QVERIFY(events()->open());
        QVERIFY(waitForOpenSocket(fixture_->hub()));
        QCOMPARE(fixture_->hub().attempts(), 1);
    }

    void pingIsDroppedAndMissingFieldsGetDefaults()
    {
        fixture_->publishReady();
        auto &hub = fixture_->hub();
        QVERIFY(waitForOpenSocket(hub));
        // A widget listener that goes away stops receiving; the others go on.
        auto owner = std::make_unique<QObject>();
        QStringList widgetSaw;
        // This listener's life is tied to owner, unlike the one from init, which is held by a
        // Subscription.
        listenEngineEvents(owner.get(), *fixture_->container, [&](const EngineEvent &e) { widgetSaw << e.type; });

        testing::LogCapture logs;
        hub.push(QStringLiteral("ping"));
        // With no type the event arrives as "unknown" and keeps its data. The next message has a
        // type but no data, and arrives with an empty object.
        hub.sendRaw(QStringLiteral(R"({"data":{"run_id":"r1"},"at":"2026-01-01T00:00:00Z"})"));
        hub.sendRaw(QStringLiteral(R"({"type":"operations.changed"})"));
        // Three messages went out and two are expected, as the ping is not passed on.
        QVERIFY(waitUntil([&] { return received_->types.size() == 2; }));
        owner.reset();
        hub.push(QStringLiteral("notification"), {{"title", "t"}});
        QVERIFY(waitUntil([&] { return received_->types.size() == 3; }));

        QCOMPARE(received_->types, (QStringList{"unknown", "operations.changed", "notification"}));
        QCOMPARE(boost::json::serialize(received_->data.at(0)), std::string(R"({"run_id":"r1"})"));
        QVERIFY(received_->data.at(1).empty());
        QCOMPARE(widgetSaw, (QStringList{"unknown", "operations.changed"}));
        QCOMPARE(logs.messages(QStringLiteral("event message without a type")).size(), 1);
        QTest::qWait(20);
        QCOMPARE(received_->types.size(), 3); // the ping never arrived, before or after
        // No pause was asked for, so missing fields did not cost the connection.
        QVERIFY(pauses_->empty());
    }

    // Each row has a part of the wrong JSON type or is no JSON object at all. Absent fields are
    // tolerated, as the test above shows; present fields of the wrong type are not.
    void malformedMessageEndsTheConnection_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("data is a list") << QStringLiteral(R"({"type":"a","data":[1,2]})");
        QTest::newRow("not JSON") << QStringLiteral("hello");
        QTest::newRow("a JSON list") << QStringLiteral(R"([{"type":"a"}])");
        QTest::newRow("type is a number") << QStringLiteral(R"({"type":5})");
        QTest::newRow("at is a number") << QStringLiteral(R"({"type":"a","at":5})");
    }
    void malformedMessageEndsTheConnection()
    {
        QFETCH(QString, message);
        fixture_->publishReady();
        auto &hub = fixture_->hub();
        QVERIFY(waitForOpenSocket(hub));
        // One good event first proves that the socket delivers, so the later reconnect can be put
        // down to the malformed message.
        hub.push(QStringLiteral("before"));
        QVERIFY(waitUntil([&] { return received_->types.size() == 1; }));
        testing::LogCapture logs;
        hub.sendRaw(message);
        // The attempt count is needed here: until the old socket closes, one open socket and
        // connected() would both hold without any reconnect.
        QVERIFY(waitUntil([&] { return hub.attempts() == 2 && hub.openCount() == 1 && events()->connected(); }));
        // The log quotes up to 200 characters of the message. Every row is shorter, so the full
        // text is expected.
        QCOMPARE(logs.messages(QStringLiteral("malformed event message, reconnecting: ") + message.left(200)).size(), 1);
        QCOMPARE(millis(*pauses_), QStringList{"1000"});
        hub.push(QStringLiteral("after"));
        QVERIFY(waitUntil([&] { return received_->types.size() == 2; }));
        // The malformed message reached no listener, and the same subscription goes on over the
        // new socket.
        QCOMPARE(received_->types, (QStringList{"before", "after"}));
    }

    void refusedSocketsBackOffAndASuccessResetsThePause()
    {
        auto &hub = fixture_->hub();
        // Five refusals and one success make six attempts with five pauses between them.
        hub.refuseNext(5);
        fixture_->publishReady();
        // The pauses add up to 23 s as asked and about 460 ms as run, so the ten seconds are a
        // wide margin.
        QVERIFY(waitUntil([&] { return hub.openCount() == 1; }, 10000));
        QCOMPARE(hub.attempts(), 6);
        // The pause doubles from one second and stays at eight.
        QCOMPARE(millis(*pauses_), (QStringList{"1000", "2000", "4000", "8000", "8000"}));
        // The gaps between attempts follow the pauses (run faster here; coarse timers may fire 5% early).
        const auto times = hub.attemptTimes();
        // Gap i follows pause i - 1. For a 1000 ms pause the bound is 1000 * 9 / 500 = 18 ms
        // against a 20 ms sleep. There is no upper bound, so a slow machine does not fail the
        // test.
        for (int i = 1; i < times.size(); ++i)
            QVERIFY2(times.at(i) - times.at(i - 1) >= pauses_->at(i - 1).count() * 9 / (10 * kSpeedUp),
                     qPrintable(QStringLiteral("gap %1 of %2").arg(i).arg(QString::number(times.at(i) - times.at(i - 1)))));

        hub.dropAll();
        QVERIFY(waitUntil([&] { return hub.attempts() == 7 && hub.openCount() == 1; }));
        // Only the last entry counts here, as the list still holds the five earlier pauses.
        // Without the reset it would be 8000.
        QCOMPARE(millis(*pauses_).last(), QStringLiteral("1000"));
    }

    // The same actions through the double's control path, as a test of the child-process double uses them.
    void controlPathDrivesTheSocket()
    {
        fixture_->publishReady();
        auto &hub = fixture_->hub();
        QVERIFY(waitForOpenSocket(hub));
        QNetworkAccessManager manager;
        // The double runs in this process, so the wait must keep the event loop turning for it to
        // answer. A failed QVERIFY in here leaves the lambda but not the test, which still ends as
        // failed.
        auto control = [&](const QString &action, const QByteArray &body) {
            QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/__control/%2").arg(fixture_->engineDouble->port()).arg(action)));
            request.setRawHeader("X-Engine-Token", fixture_->engineDouble->token().toUtf8());
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
            QVERIFY(waitUntil([&] { return reply->isFinished(); }));
            QVERIFY2(reply->error() == QNetworkReply::NoError, qPrintable(reply->errorString()));
        };
        control(QStringLiteral("events/push"), R"({"type":"notification","data":{"id":"n1"}})");
        QVERIFY(waitUntil([&] { return received_->types.size() == 1; }));
        QCOMPARE(boost::json::serialize(received_->data.at(0)), std::string(R"({"id":"n1"})"));
        // The refusal must be in place before the raw message breaks the socket. Attempt 2 is then
        // refused and attempt 3 opens, which gives the pauses 1000 and 2000.
        control(QStringLiteral("events/refuse"), R"({"count":1})");
        // The message travels as a JSON string inside the JSON body, so serialize does the
        // escaping of the inner quotes.
        const std::string raw = boost::json::serialize(boost::json::object{{"message", R"({"type":"x","data":[]})"}});
        control(QStringLiteral("events/raw"), QByteArray::fromStdString(raw));
        QVERIFY(waitUntil([&] { return hub.attempts() == 3 && hub.openCount() == 1; }));
        QCOMPARE(millis(*pauses_), (QStringList{"1000", "2000"}));
        control(QStringLiteral("events/drop"), "{}");
        QVERIFY(waitUntil([&] { return hub.attempts() == 4 && hub.openCount() == 1; }));
        QCOMPARE(received_->types, QStringList{"notification"});
    }

    void wrongTokenNeverOpensASocket()
    {
        // The port is right and the token is not, so the double is reached but refuses the
        // upgrade.
        fixture_->supervisor().publishState(tsy::testing::readyState(fixture_->engineDouble->port(), QStringLiteral("other")));
        // The hub sees none of these attempts, so the pauses are the sign that the client has
        // tried and failed at least twice.
        QVERIFY(waitUntil([&] { return pauses_->size() >= 2; }));
        QCOMPARE(fixture_->hub().attempts(), 0); // the double answered 401 before the hub saw it
        QCOMPARE(fixture_->hub().openCount(), 0);
        QVERIFY(!events()->connected());
    }

    void listenersKeepReceivingAcrossARestart()
    {
        fixture_->publishReady();
        auto &first = fixture_->hub();
        QVERIFY(waitForOpenSocket(first));
        first.push(QStringLiteral("one"));
        QVERIFY(waitUntil([&] { return received_->types.size() == 1; }));

        fixture_->supervisor().publishState(tsy::testing::restartingState());
        // open() drops at once with the published state, while the closing of the socket reaches
        // the hub later.
        QVERIFY(!events()->open());
        QVERIFY(waitUntil([&] { return first.openCount() == 0; }));
        // Pushed while no socket is open. It must not turn up after the restart, which the final
        // list of types confirms.
        first.push(QStringLiteral("lost"));
        QTest::qWait(30);
        QCOMPARE(first.attempts(), 1); // no new attempt while the engine restarts

        // A new double has its own port, token and hub, so the client must take all its connection
        // details from the newly published state.
        enginedouble::EngineDouble second(QStringLiteral("launch-token-2"));
        QVERIFY(second.listen());
        auto &secondHub = enginedouble::eventHub(second);
        fixture_->supervisor().publishState(tsy::testing::readyState(second.port(), second.token()));
        QVERIFY(waitForOpenSocket(secondHub));
        secondHub.push(QStringLiteral("two"));
        QVERIFY(waitUntil([&] { return received_->types.size() == 2; }));
        QCOMPARE(received_->types, (QStringList{"one", "two"}));
        QCOMPARE(first.attempts(), 1);
        // second is local to this test, so the client is made to leave its socket before that
        // engine is destroyed.
        fixture_->supervisor().publishState(tsy::testing::restartingState(2));
        QVERIFY(waitUntil([&] { return secondHub.openCount() == 0; }));
    }
};

QTEST_GUILESS_MAIN(TestEngineEvents)
#include "tst_engine_events.moc"
