/*
 * Feeds small JSON answers and hand-built values through the connectivity readers, then compares
 * what the display functions make of them: states, tile ids, service order, dialog buttons and
 * sentences. Parsing comes first in most tests, so a changed default in a reader also shows up as
 * a wrong text or button further on. The tests share no state and can run in any order; time and
 * language are passed in explicitly instead of being read from the system. Expected sentences are
 * written out in full, so rewording one in the code under test means changing it here too.
 */
#include "engine_connection/connectivity_required.h"
#include "engine_connection/connectivity_status.h"

#include <QTest>

#include <boost/json.hpp>

using namespace tsy::engine;
using tsy::text::Language;
namespace json = boost::json;

// Lets a whole vector of answers be one column of the buttons table. The macro must stand outside
// any namespace or class and come before addColumn and QFETCH use the type.
Q_DECLARE_METATYPE(std::vector<ConnectionAnswer>)

class TestConnectivityLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesAnswer()
    {
        // One answer mixes valid and malformed parts: the reader has to keep what it can use and
        // fall back for the rest, without throwing.
        const auto status = readConnectivityStatus(json::parse(R"({
            "state": "limited",
            "internet": {"up": true, "captive_portal": true, "last_success_at": "2026-03-01T08:00:00Z"},
            "services": [
                {"id": "gemini", "state": "rate_limited", "configured": true, "retry_after_seconds": 30.9, "kind": "ai"},
                "not an object",
                {"id": 7, "configured": "yes"}
            ]})"));
        QCOMPARE(int(status.state), int(NetState::limited));
        QCOMPARE(status.internetUp, std::optional<bool>(true));
        QVERIFY(status.captivePortal);
        QCOMPARE(status.lastSuccessAt.value_or(QString()), QStringLiteral("2026-03-01T08:00:00Z"));
        // Three entries give two services: the bare string is dropped, so index 1 below is the
        // entry whose id is the number 7.
        QCOMPARE(int(status.services.size()), 2);
        // The fraction is cut, not rounded: 30.9 gives 30, where rounding would give 31.
        QCOMPARE(status.services[0].retryAfterSeconds, std::optional<int>(30));
        // A value of the wrong type counts as absent: the numeric id becomes empty, and further
        // down the text "yes" does not make the service configured.
        QCOMPARE(status.services[1].id, QString());
        QCOMPARE(status.services[1].state, QStringLiteral("unknown"));
        QVERIFY(!status.services[1].configured);
        QVERIFY(status.loaded);
        // The subtitle joins two parts, the wording for rate_limited and the delay of 30 seconds
        // read above.
        QCOMPARE(serviceSubtitle(status.services[0], {Language::English}),
                 QStringLiteral("Too many requests, please wait · Try again in 30 s."));
    }

    void netState_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("state");
        QTest::newRow("offline") << R"({"state":"offline"})" << int(NetState::offline);
        // An unrecognised state, a missing one and a root that is not an object all read as
        // online, so a malformed answer does not put the application offline.
        QTest::newRow("other") << R"({"state":"weird"})" << int(NetState::online);
        QTest::newRow("missing") << R"({})" << int(NetState::online);
        QTest::newRow("not an object") << R"([1])" << int(NetState::online);
    }
    void netState()
    {
        QFETCH(QString, answer);
        QFETCH(int, state);
        const auto status = readConnectivityStatus(json::parse(answer.toStdString()));
        QCOMPARE(int(status.state), state);
        // No row has an "internet" key, and that must stay distinct from up = false: the optional
        // is empty, not false.
        QVERIFY(!status.internetUp.has_value());
        // The expected number is also the index into this list, so the test relies on the enum's
        // order: online 0, limited 1, offline 2.
        QCOMPARE(toString(status.state), QStringList({"NetState.online", "NetState.limited", "NetState.offline"})[state]);
    }

    void configuredServicesFirstKeepingOrder()
    {
        std::vector<ServiceStatus> services = {{"a", "ok", false, {}}, {"b", "ok", true, {}}, {"c", "ok", false, {}},
                                               {"d", "ok", true, {}}};
        QStringList ids;
        for (const auto &s : servicesForDisplay(services))
            ids << s.id;
        // Configured services move to the front, and each group keeps its incoming order: b before
        // d, then a before c.
        QCOMPARE(ids, (QStringList{"b", "d", "a", "c"}));
    }

    void internetTile()
    {
        ConnectivityStatus s;
        QCOMPARE(internetTileStatus(s), QStringLiteral("unknown"));
        s.captivePortal = true;
        // The portal flag is enough while internetUp is still unset; the tile no longer says
        // unknown.
        QCOMPARE(internetTileStatus(s), QStringLiteral("captive_portal"));
        s.internetUp = false;
        // The portal flag is still true here, so a known loss of Internet takes precedence over
        // it.
        QCOMPARE(internetTileStatus(s), QStringLiteral("internet_unavailable"));
        s.internetUp = true;
        s.captivePortal = false;
        QCOMPARE(internetTileStatus(s), QStringLiteral("ok"));
    }

    void throttlePerFeature()
    {
        auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        // The throttle reads the time through this lambda, which captures now by reference; moving
        // the variable forward replaces real waiting.
        ConnectivityDialogThrottle throttle([&now] { return now; });
        QVERIFY(throttle.claimDialog("sync"));
        QVERIFY(!throttle.claimDialog("sync"));
        QVERIFY(throttle.claimDialog("smtp_send")); // another feature has its own time
        QVERIFY(throttle.claimDialog(""));          // no feature shares the empty key
        QVERIFY(!throttle.claimDialog(""));
        now += std::chrono::seconds(299);
        // At 299 seconds the claim is refused, and the refusal does not restart the wait: one
        // second later, 300 after the granted claim, the next one succeeds.
        QVERIFY(!throttle.claimDialog("sync"));
        now += std::chrono::seconds(1);
        QVERIFY(throttle.claimDialog("sync"));      // five minutes later: the dialog again
        QVERIFY(!throttle.claimDialog("sync"));
        throttle.forget("sync");                    // after "retry"
        QVERIFY(throttle.claimDialog("sync"));
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("queueAction");
        QTest::addColumn<bool>("localAction");
        QTest::addColumn<std::vector<ConnectionAnswer>>("expected");
        using A = ConnectionAnswer;
        QTest::newRow("nothing given") << "{}" << false << false << std::vector{A::cancel, A::check, A::retry};
        // Only retryable = false has an effect: queueable and fallback are set, but without a
        // matching action passed in they add no button.
        QTest::newRow("not retryable, no actions")
            << R"({"retryable": false, "queueable": true, "fallback": "saved_results"})" << false << false
            << std::vector{A::cancel, A::check};
        QTest::newRow("queueable without queue action") << R"({"queueable": true})" << false << true
                                                        << std::vector{A::cancel, A::check, A::retry};
        QTest::newRow("queue action but not queueable") << R"({"queueable": false})" << true << false
                                                        << std::vector{A::cancel, A::check, A::retry};
        // Only a JSON boolean counts, so the text "true" adds no queue button even though the
        // action exists.
        QTest::newRow("queueable string is not true") << R"({"queueable": "true"})" << true << false
                                                      << std::vector{A::cancel, A::check, A::retry};
        // A local action is available, but a fallback the code has no label for gives no button.
        QTest::newRow("fallback without label") << R"({"fallback": "nope"})" << false << true
                                                << std::vector{A::cancel, A::check, A::retry};
        QTest::newRow("fallback without local action") << R"({"fallback": "saved_results"})" << false << false
                                                       << std::vector{A::cancel, A::check, A::retry};
        // The only row with all five answers, so it fixes their full order: queue and local go
        // between check and retry.
        QTest::newRow("everything")
            << R"({"queueable": true, "fallback": "local_ollama", "retryable": true})" << true << true
            << std::vector{A::cancel, A::check, A::queue, A::local, A::retry};
    }
    void buttons()
    {
        QFETCH(QString, extra);
        QFETCH(bool, queueAction);
        QFETCH(bool, localAction);
        QFETCH(std::vector<ConnectionAnswer>, expected);
        // as_object throws on anything else, so each row's extra must be a JSON object, if only an
        // empty one.
        const auto refusal =
            ConnectionRefusal::from("connection_required", json::parse(extra.toStdString()).as_object());
        std::vector<ConnectionAnswer> got;
        for (const auto &b : connectionDialogButtons(refusal, queueAction, localAction, {Language::English}))
            got.push_back(b.answer);
        QVERIFY(got == expected);
    }

    void buttonLabelsAndStyles()
    {
        const auto refusal = ConnectionRefusal::from(
            "service_unavailable", json::parse(R"({"queueable": true, "fallback": "local_ollama"})").as_object());
        // Both actions are passed and retryable is left out, which counts as true, so all five
        // buttons exist; the indexes below depend on it: 2 queue, 3 local, 4 retry.
        const auto b = connectionDialogButtons(refusal, true, true, {Language::French});
        QCOMPARE(b[2].label, QStringLiteral("Lancer au retour de la connexion"));
        QCOMPARE(b[3].label, QString::fromUtf8("Utiliser l’IA locale"));
        QCOMPARE(b[3].style, ConnectionDialogButton::outlined);
        QCOMPARE(b[4].style, ConnectionDialogButton::filled);
    }

    void dialogTexts()
    {
        const auto service = ConnectionRefusal::from(
            "service_unavailable",
            json::parse(R"({"service": "gemini", "service_state": "auth_failed", "feature": "ai_inference"})").as_object());
        QCOMPARE(connectionDialogTitle(service, {Language::English}), QStringLiteral("Service unavailable"));
        // The service id and its state are both turned into words inside the sentence: gemini
        // gives the name, auth_failed the reason.
        QCOMPARE(connectionDialogText(service, {Language::English}),
                 QStringLiteral("Google Gemini cannot be used right now: Credentials rejected.\n\nYour Internet "
                                "connection works and your local data remains accessible."));
        QCOMPARE(connectivityFeatureLabel(service.feature, {Language::English}), QStringLiteral("Online AI"));
        QCOMPARE(connectivityFeatureLabel("", {Language::French}), QStringLiteral("Cette action"));
        const auto internet = ConnectionRefusal::from("connection_required", {});
        QCOMPARE(connectionShortMessage(internet, {Language::English}), QStringLiteral("Internet connection required"));
        // An id without a label is shown as it stands rather than as an empty text.
        QCOMPARE(serviceLabel("unknown_id", {Language::English}), QStringLiteral("unknown_id"));
    }

    void queueMessages_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        const QString scheduled = "Scheduled: the operation will run automatically when the connection is back.";
        QTest::newRow("deduplicated") << R"({"deduplicated": true})" << "This operation is already scheduled.";
        QTest::newRow("new") << R"({"deduplicated": false})" << scheduled;
        QTest::newRow("missing") << R"({"id": "op1"})" << scheduled;
        // The number 1 is not taken for true, so the operation is announced as newly scheduled.
        QTest::newRow("truthy number") << R"({"deduplicated": 1})" << scheduled;
    }
    void queueMessages()
    {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QCOMPARE(queuedMessage(readQueuedOperation(json::parse(answer.toStdString())), {Language::English}), message);
    }

    void checkMessages()
    {
        // Both answers have the state limited; internet.up alone makes the difference between
        // still offline and limited connectivity.
        auto down = readConnectivityStatus(json::parse(R"({"state": "limited", "internet": {"up": false}})"));
        QCOMPARE(checkResultMessage(down, {Language::English}), QStringLiteral("Still offline."));
        auto limited = readConnectivityStatus(json::parse(R"({"state": "limited", "internet": {"up": true}})"));
        QCOMPARE(checkResultMessage(limited, {Language::English}), QStringLiteral("Limited connectivity"));
    }
};

// Runs on a core application without a GUI, so tests added here cannot create widgets.
QTEST_GUILESS_MAIN(TestConnectivityLogic)
#include "tst_connectivity_logic.moc"
