// The double's connectivity is not only shown: while it says "offline", every call that needs the
// network answers 503 "connection_required" with the feature, its fallback and whether it may be
// queued, as the engine does, and the calls that stay local still answer.
#include "ai_store.h"
#include "connectivity_store.h"
#include "signed_in_double.h"

#include <QtTest>

using namespace tsy::enginedouble;
namespace json = boost::json;

// Drives the double through SignedInDouble and switches its connectivity in two ways: by the
// control path over HTTP, and by assigning the answer held in the server's ConnectivityDouble. The
// first test runs once per table row; a row names a call, the refusal it must get and whether a
// missing session is reported before the missing network. The second test holds the other side,
// the reads that keep answering 200. Each run builds its own double, so each has to set the
// connectivity state it needs.
class TestConnectivityDouble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void offlineRefusesWhatNeedsTheNetwork_data()
    {
        // Columns are matched by order and exact type. A plain literal in a row is stored as a
        // QString, so the QByteArray columns need their values wrapped.
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("feature");
        // An empty text here means that the answer carries no fallback: the test reads a missing
        // member as an empty string.
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<bool>("queueable");
        QTest::addColumn<bool>("needsSession");
        // For the calls that send no body; the row still has to fill the column.
        const QByteArray none;
        QTest::newRow("search run") << QByteArray("POST") << "/search/runs" << QByteArray(R"({"text":"tout","filters":{}})")
                                    << "opportunity_search_live" << "saved_results" << true << true;
        QTest::newRow("search rerun") << QByteArray("POST") << "/search/queries/q-1/rerun" << none << "opportunity_search_live"
                                      << "saved_results" << true << true;
        QTest::newRow("search resume") << QByteArray("POST") << "/search/runs/r-1/resume" << none << "opportunity_search_live"
                                       << "saved_results" << true << true;
        QTest::newRow("monitor run now") << QByteArray("POST") << "/monitors/m-1/run" << none << "opportunity_search_live" << ""
                                         << true << true;
        QTest::newRow("re-check") << QByteArray("POST") << "/opportunities/opp-005/recheck" << none << "source_verification"
                                  << "cached_copy" << true << true;
        QTest::newRow("analysis") << QByteArray("POST") << "/opportunities/opp-005/analyze" << QByteArray("{}")
                                  << "ai_inference_cloud" << "local_ollama" << false << true;
        QTest::newRow("translation") << QByteArray("POST") << "/opportunities/opp-005/translate" << QByteArray(R"({"language":"en"})")
                                     << "ai_inference_cloud" << "local_ollama" << false << true;
        QTest::newRow("adding a source") << QByteArray("POST") << "/sources" << QByteArray("{\"url\":\"https://feeds.example/jobs\"}")
                                         << "source_detection" << "" << false << true;
        // The one row that works without a session: called with none it still gets 503, where the
        // other rows get 401.
        QTest::newRow("support sending") << QByteArray("POST") << "/support/requests/s-1/send" << none << "smtp_send" << ""
                                         << false << false;
        QTest::newRow("update check") << QByteArray("POST") << "/updates/check" << none << "update_check" << "installed_version"
                                      << false << true;
        QTest::newRow("update download") << QByteArray("POST") << "/updates/download" << none << "update_download"
                                         << "installed_version" << false << true;
    }
    void offlineRefusesWhatNeedsTheNetwork()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, feature);
        QFETCH(QString, fallback);
        QFETCH(bool, queueable);
        QFETCH(bool, needsSession);
        SignedInDouble d;
        d.server.data<AiStore>().setEnabled(true); // the analysis and translation rows reach their service
        // The control as a person or a test outside the process sends it.
        const LoopbackReply set = loopbackCall(d.manager, "POST", QStringLiteral("http://127.0.0.1:%1/__control/connectivity/offline").arg(d.server.port()),
                                               "tok", R"({"offline":true})");
        // If the control call failed, the double would stay online and the checks below would fail
        // for a misleading reason.
        QCOMPARE(set.status, 200);
        // This read is itself one of the calls that must keep answering while offline.
        QCOMPARE(text(d.call("GET", QStringLiteral("/system/connectivity")).object()["state"]), QStringLiteral("offline"));

        const Reply refused = d.call(verb, path, body);
        QCOMPARE(refused.status, 503);
        // The object is a non-const copy because operator[] of a boost::json object inserts a
        // missing key as null. That is also why the optional "fallback" is looked up with
        // contains() first.
        auto answer = refused.object();
        QCOMPARE(text(answer["code"]), QStringLiteral("connection_required"));
        QCOMPARE(text(answer["feature"]), feature);
        QCOMPARE(answer.contains("fallback") ? text(answer["fallback"]) : QString(), fallback);
        QCOMPARE(answer["queueable"].as_bool(), queueable);
        // A call without the session is refused for that first, as the engine checks it before all.
        QCOMPARE(d.call(verb, path, body, false).status, needsSession ? 401 : 503);

        // Switches the same double back, to show that the refusal follows the current state and
        // leaves nothing behind.
        loopbackCall(d.manager, "POST", QStringLiteral("http://127.0.0.1:%1/__control/connectivity/offline").arg(d.server.port()), "tok",
                     R"({"offline":false})");
        // Only the 503 is ruled out. What the call answers online differs from row to row and is
        // not this test's concern.
        QVERIFY(d.call(verb, path, body).status != 503);
    }

    // Offline, what stays on the machine answers as usual: the stored results, the saved items,
    // the connectivity itself; "connectivity/set" with an offline answer has the same effect.
    void offlineLeavesTheLocalCallsAlone()
    {
        SignedInDouble d;
        // Sets the state inside the process, with no control call. The 503 at the end of this
        // block shows that the refusal is derived from this answer.
        d.server.data<ConnectivityDouble>().answer = ConnectivityDouble::offlineAnswer();
        QCOMPARE(d.call("GET", QStringLiteral("/search/local?q=data")).status, 200);
        QCOMPARE(d.call("GET", QStringLiteral("/saved/saved-1")).status, 200);
        QCOMPARE(d.call("GET", QStringLiteral("/opportunities/opp-005")).status, 200);
        // A POST that still answers offline, so the verb alone does not decide what is refused.
        QCOMPARE(d.call("POST", QStringLiteral("/system/connectivity/recheck"), "{}").status, 200);
        // The counterpart in the same state: without it, the 200s above would also pass on a
        // double that was never offline.
        QCOMPARE(d.call("POST", QStringLiteral("/search/runs"), R"({"text":"tout","filters":{}})").status, 503);

        // Starts from the online answer and changes only the state, so the result below can depend
        // on nothing else. "limited" has to count as connected: only "offline" refuses the search.
        json::object limited = ConnectivityDouble::onlineAnswer();
        limited["state"] = "limited";
        const std::string control = json::serialize(json::object{{"answer", limited}});
        loopbackCall(d.manager, "POST", QStringLiteral("http://127.0.0.1:%1/__control/connectivity/set").arg(d.server.port()), "tok",
                     QByteArray::fromStdString(control));
        // Takes whichever success code the route uses; a 503 left over from the offline answer
        // would fail here.
        QVERIFY(d.call("POST", QStringLiteral("/search/runs"), R"({"text":"tout","filters":{}})").status < 300);
    }
};

// The .moc include has to follow the class: a Q_OBJECT class declared in a .cpp file gets its
// meta-object code compiled into that same file.
QTEST_MAIN(TestConnectivityDouble)
#include "tst_connectivity_double.moc"
