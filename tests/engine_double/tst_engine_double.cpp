// The engine double's own server: routes with parameters, answers given later,
// the token check, the control path and the WebSocket upgrade on the same port.
#include "engine_double.h"
#include "maintenance_store.h"
#include "privacy_store.h"
#include "settings_store.h"
#include "zip_archive.h"
#include "loopback_call.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QNetworkReply>
#include <QWebSocket>
#include <QtTest>

using namespace tsy::enginedouble;

namespace {

using Reply = LoopbackReply;

// Gives back the finished answer. A test that has to look at a request while it is still
// unanswered builds its own QNetworkRequest instead.
Reply call(QNetworkAccessManager &manager, const QByteArray &verb, const QString &url, const QByteArray &token,
           const QByteArray &body = {})
{
    return loopbackCall(manager, verb, url, token, body);
}

} // namespace

// Tests the server itself on a loopback port, and the settings, privacy and maintenance stores by
// direct calls with no server. In the HTTP tests the routes are added first, then listen() is
// called, and only then are addresses built from port() or baseUrl(). Delays and faults are
// ordered through the control path or the matching setters, and their effect is judged by the
// answers of the requests that follow. Server and client share the test's thread, so each wait has
// to keep the event loop running.
class TestEngineDouble : public QObject {
    Q_OBJECT

private slots:
    void routesAndTokenCheck_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The escaped space must reach the handler decoded, as "a b".
        QTest::newRow("path parameter") << QByteArray("GET") << "/api/v1/things/a%20b" << QByteArray("tok") << 200 << QByteArray(R"({"id":"a b"})");
        // The test sends {"n":7} with its POST requests; the handler gives the number back under
        // "got", with its own status 201.
        QTest::newRow("json body echoed") << QByteArray("POST") << "/api/v1/things" << QByteArray("tok") << 201 << QByteArray(R"({"got":7})");
        // The path has a route and would answer 200 with the token, so the 401 shows that the
        // token is judged before the handler runs.
        QTest::newRow("missing token") << QByteArray("GET") << "/api/v1/things/x" << QByteArray() << 401 << QByteArray(R"({"detail":"invalid engine token"})");
        QTest::newRow("wrong token") << QByteArray("GET") << "/api/v1/health" << QByteArray("nope") << 401 << QByteArray(R"({"detail":"invalid engine token"})");
        QTest::newRow("unknown path") << QByteArray("GET") << "/api/v1/nothing" << QByteArray("tok") << 404 << QByteArray(R"({"detail":"Not Found"})");
        // /things has a route for POST only, so the path is known and the method is not: 405,
        // where a path without any route gives 404.
        QTest::newRow("wrong method") << QByteArray("DELETE") << "/api/v1/things" << QByteArray("tok") << 405 << QByteArray(R"({"detail":"Method Not Allowed"})");
        QTest::newRow("control needs the token") << QByteArray("POST") << "/__control/delay" << QByteArray() << 401 << QByteArray(R"({"detail":"invalid engine token"})");
    }

    void routesAndTokenCheck()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        QFETCH(QByteArray, token);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        EngineDouble engine(QStringLiteral("tok"));
        engine.route("GET", QStringLiteral("/api/v1/things/{id}"), [](const Request &r) {
            return Response::json({{"id", r.param(QStringLiteral("id")).toStdString()}});
        });
        engine.route("POST", QStringLiteral("/api/v1/things"), [](const Request &r) {
            // at() throws when the member is missing, so this route relies on the body the test
            // sends.
            return Response::json({{"got", r.json().at("n")}}, 201);
        });
        QVERIFY(engine.listen());
        QNetworkAccessManager manager;
        // The path is filled in last. It may hold "%20", which a later arg() could take for a
        // place marker of its own.
        const Reply reply = call(manager, verb, QStringLiteral("http://127.0.0.1:%1%2").arg(engine.port()).arg(path), token,
                                 verb == "POST" ? QByteArray(R"({"n":7})") : QByteArray());
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body, body);
    }

    void answersLaterAndOnDelay()
    {
        EngineDouble engine(QStringLiteral("tok"));
        Responder held;
        // The handler returns without answering; the copy of the responder it leaves behind lets
        // the test answer when it chooses.
        engine.routeLater("GET", QStringLiteral("/api/v1/slow"), [&held](const Request &, Responder r) { held = r; });
        QVERIFY(engine.listen());
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(engine.baseUrl() + QStringLiteral("/slow"))};
        request.setRawHeader("X-Engine-Token", "tok");
        QNetworkReply *reply = manager.get(request);
        // The request count is what shows that the request has arrived, so that held is the
        // responder of this request when it is used below.
        QTRY_VERIFY(held.answered() == false && engine.requests().size() == 1);
        // Gives an answer sent too early the time to arrive; qWait keeps the event loop turning
        // meanwhile.
        QTest::qWait(100);
        QVERIFY(!reply->isFinished());
        held.send(Response::json({{"late", true}}));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->readAll(), QByteArray(R"({"late":true})"));
        delete reply;

        // A test delays the answers of a route through the control path.
        const Reply set = call(manager, "POST", QStringLiteral("http://127.0.0.1:%1/__control/delay").arg(engine.port()), "tok",
                               R"({"method":"GET","path":"/api/v1/health","ms":400})");
        // A control order that was accepted answers 204, with no body.
        QCOMPARE(set.status, 204);
        QElapsedTimer timer;
        timer.start();
        const Reply health = call(manager, "GET", engine.baseUrl() + QStringLiteral("/health"), "tok");
        QCOMPARE(health.status, 200);
        // The limit is 20 ms below the 400 asked for, to leave room for a timer that fires
        // slightly early.
        QVERIFY(timer.elapsed() >= 380);
    }

    // A fault answers a route's next N requests with the error it was given, then the route answers again.
    void faultAnswersTheNextRequests_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("path");
        // One GET is sent per entry, in order. The entry after the faulted ones shows that the
        // route answers for itself again.
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QByteArray>("errorBody");
        // The fault names the route's pattern, so it applies to things/x. With count 2 the answers
        // are 409, 409, then 200. The members of "extra" stand beside code and detail in the body,
        // not nested under a key.
        QTest::newRow("code, detail and extra, twice")
            << QByteArray(R"({"method":"GET","path":"/api/v1/things/{id}","status":409,"code":"ai_consent_required",)"
                          R"("detail":"Consent needed","extra":{"purposes":["search"],"provider_id":"p1"},"count":2})")
            << "/api/v1/things/x" << QList<int>{409, 409, 200}
            << QByteArray(R"({"code":"ai_consent_required","detail":"Consent needed","purposes":["search"],"provider_id":"p1"})");
        // Left out, the count is 1 and the status 500; with neither code nor detail the body is an
        // empty object.
        QTest::newRow("once by default, 500 without a code")
            << QByteArray(R"({"method":"GET","path":"/api/v1/things/x"})") << "/api/v1/things/x" << QList<int>{500, 200}
            << QByteArray("{}");
        // Both paths are served by the same route, but a fault set on a concrete path holds for
        // that path only.
        QTest::newRow("another path of the pattern is left alone")
            << QByteArray(R"({"method":"GET","path":"/api/v1/things/y","status":404,"code":"not_found"})")
            << "/api/v1/things/x" << QList<int>{200, 200} << QByteArray();
        QTest::newRow("another method is left alone")
            << QByteArray(R"({"method":"POST","path":"/api/v1/things/x","status":500})") << "/api/v1/things/x"
            << QList<int>{200} << QByteArray();
        // The raw text is a JSON object cut off after an opening bracket. With a raw body the
        // default status is 200 and not 500, so the three statuses look alike and only the bodies
        // tell the faulted answers apart.
        QTest::newRow("a body that is not JSON, 200 by default")
            << QByteArray("{\"method\":\"GET\",\"path\":\"/api/v1/things/{id}\",\"raw_body\":\"{\\\"id\\\": [\",\"count\":2}")
            << "/api/v1/things/x"
            << QList<int>{200, 200, 200} << QByteArray();
        QTest::newRow("a raw body with an error status")
            << QByteArray("{\"method\":\"GET\",\"path\":\"/api/v1/things/x\",\"raw_body\":\"<html>Bad gateway</html>\",\"status\":502}")
            << "/api/v1/things/x" << QList<int>{502, 200} << QByteArray("<html>Bad gateway</html>");
        // A fault does not need a route: the first request gets the 503, the second the server's
        // ordinary 404.
        QTest::newRow("a path no route serves")
            << QByteArray(R"({"method":"GET","path":"/api/v1/nothing","status":503,"code":"engine_busy"})")
            << "/api/v1/nothing" << QList<int>{503, 404} << QByteArray(R"({"code":"engine_busy"})");
    }

    void faultAnswersTheNextRequests()
    {
        QFETCH(QByteArray, control);
        QFETCH(QString, path);
        QFETCH(QList<int>, statuses);
        QFETCH(QByteArray, errorBody);
        EngineDouble engine(QStringLiteral("tok"));
        engine.route("GET", QStringLiteral("/api/v1/things/{id}"), [](const Request &r) {
            return Response::json({{"id", r.param(QStringLiteral("id")).toStdString()}});
        });
        QVERIFY(engine.listen());
        QNetworkAccessManager manager;
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(engine.port());
        QCOMPARE(call(manager, "POST", origin + QStringLiteral("/__control/fault"), "tok", control).status, 204);
        // The rows with a raw body are told apart by the control text itself, with no column of
        // their own.
        const bool raw = control.contains("raw_body");
        // In the raw rows the last entry is the route's own answer and is not compared with the
        // raw text. For 200, 200, 200 with count 2, that leaves i = 0 and 1 to compare.
        for (qsizetype i = 0; i < statuses.size(); ++i) {
            const Reply reply = call(manager, "GET", origin + path, "tok");
            QCOMPARE(reply.status, statuses.at(i));
            // The 404 is left out because it comes from the server once the fault on the unserved
            // path is used up, and does not carry the fault's body.
            if (statuses.at(i) >= 400 && statuses.at(i) != 404)
                QCOMPARE(reply.body, errorBody);
            // A raw body goes out as it is, for as many answers as the count says.
            if (raw && i + 1 < statuses.size())
                QCOMPARE(reply.body, statuses.at(i) == 200 ? QByteArray("{\"id\": [") : errorBody);
        }
        // One more request after the loop: the route's normal body proves that the raw fault is
        // gone, which a status of 200 could not.
        if (raw)
            QCOMPARE(call(manager, "GET", origin + path, "tok").body, QByteArray(R"({"id":"x"})"));
    }

    void faultControlRefusesWhatItCannotUse_data()
    {
        // Each row breaks a single rule, so a 400 can be put down to that rule.
        QTest::addColumn<QByteArray>("control");
        QTest::newRow("not an object") << QByteArray("[1]");
        QTest::newRow("no method") << QByteArray(R"({"path":"/api/v1/things/x"})");
        QTest::newRow("no path") << QByteArray(R"({"method":"GET"})");
        // 200 is refused only for a plain fault; together with a raw body it is the default.
        QTest::newRow("status not an error") << QByteArray(R"({"method":"GET","path":"/api/v1/things/x","status":200})");
        QTest::newRow("status a text") << QByteArray(R"({"method":"GET","path":"/api/v1/things/x","status":"500"})");
        // Zero is allowed and takes a fault back, so the range starts there.
        QTest::newRow("negative count") << QByteArray(R"({"method":"GET","path":"/api/v1/things/x","count":-1})");
        QTest::newRow("extra not an object") << QByteArray(R"({"method":"GET","path":"/api/v1/things/x","extra":[1]})");
        QTest::newRow("raw body not a text") << QByteArray(R"({"method":"GET","path":"/api/v1/things/x","raw_body":{}})");
        // A raw body may go with a success status, but not with one below 200.
        QTest::newRow("raw body status below 200") << QByteArray(R"({"method":"GET","path":"/api/v1/things/x","raw_body":"","status":101})");
        QTest::newRow("negative after_ms") << QByteArray(R"({"method":"GET","path":"/api/v1/things/x","after_ms":-5})");
        // Numbers are not read as booleans: 1 does not stand for true.
        QTest::newRow("never not a boolean") << QByteArray(R"({"method":"GET","path":"/api/v1/things/x","never":1})");
        QTest::newRow("kill not a boolean") << QByteArray(R"({"method":"GET","path":"/api/v1/things/x","kill":"yes"})");
    }

    void faultControlRefusesWhatItCannotUse()
    {
        QFETCH(QByteArray, control);
        EngineDouble engine(QStringLiteral("tok"));
        engine.route("GET", QStringLiteral("/api/v1/things/x"), [](const Request &) { return Response::json({{"ok", true}}); });
        QVERIFY(engine.listen());
        QNetworkAccessManager manager;
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(engine.port());
        // The order is refused as a whole. The GET that follows must get the route's own 200, so
        // nothing of it was kept.
        QCOMPARE(call(manager, "POST", origin + QStringLiteral("/__control/fault"), "tok", control).status, 400);
        QCOMPARE(call(manager, "GET", origin + QStringLiteral("/api/v1/things/x"), "tok").status, 200);
    }

    // Count 0 takes a pending fault back; a delayed route answers its fault late, so a test can
    // script a late failure.
    void faultRemovedOrAnsweredLate()
    {
        EngineDouble engine(QStringLiteral("tok"));
        engine.route("GET", QStringLiteral("/api/v1/things/x"), [](const Request &) { return Response::json({{"ok", true}}); });
        QVERIFY(engine.listen());
        QNetworkAccessManager manager;
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(engine.port());
        const QString thing = origin + QStringLiteral("/api/v1/things/x");
        // Five faults are pending after this, so the 200 further down can only come from the
        // removal.
        QCOMPARE(call(manager, "POST", origin + QStringLiteral("/__control/fault"), "tok",
                      R"({"method":"GET","path":"/api/v1/things/x","count":5})").status, 204);
        QCOMPARE(call(manager, "POST", origin + QStringLiteral("/__control/fault"), "tok",
                      R"({"method":"GET","path":"/api/v1/things/x","count":0})").status, 204);
        QCOMPARE(call(manager, "GET", thing, "tok").status, 200);

        // The setters do in the process what the control path does over HTTP. Delay and fault are
        // kept side by side, and both apply to the next request.
        engine.setDelay("GET", QStringLiteral("/api/v1/things/x"), std::chrono::milliseconds(300));
        // Only the code is set; the 500 expected below is the default status of a Fault, as it is
        // for a control order without one.
        Fault fault;
        fault.code = QStringLiteral("boom");
        engine.setFault("GET", QStringLiteral("/api/v1/things/x"), fault);
        QElapsedTimer timer;
        timer.start();
        const Reply late = call(manager, "GET", thing, "tok");
        QCOMPARE(late.status, 500);
        QCOMPARE(late.body, QByteArray(R"({"code":"boom"})"));
        // As with the delay test, 20 ms are allowed for an early timer: 300 asked, 280 required.
        QVERIFY(timer.elapsed() >= 280);
    }

    // "after_ms" alone makes the route's own answer late; "never" leaves a request unanswered
    // (the next one, past the count, is answered); neither touches another route.
    void faultAnswersLateOrNever_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QByteArray>("answer"); // empty: none
        // Without a status or code, "after_ms" does not turn the answer into a 500 as a bare fault
        // would; the route's own body comes, only later.
        QTest::newRow("late, the route's answer") << QByteArray(R"({"method":"GET","path":"/api/v1/things/x","after_ms":2500})")
                                                  << QByteArray(R"({"ok":true})");
        QTest::newRow("late, the fault's answer")
            << QByteArray(R"({"method":"GET","path":"/api/v1/things/x","after_ms":2500,"status":503,"code":"engine_busy"})")
            << QByteArray(R"({"code":"engine_busy"})");
        QTest::newRow("never") << QByteArray(R"({"method":"GET","path":"/api/v1/things/x","never":true})") << QByteArray();
    }
    void faultAnswersLateOrNever()
    {
        QFETCH(QByteArray, control);
        QFETCH(QByteArray, answer);
        EngineDouble engine(QStringLiteral("tok"));
        engine.route("GET", QStringLiteral("/api/v1/things/x"), [](const Request &) { return Response::json({{"ok", true}}); });
        QVERIFY(engine.listen());
        QNetworkAccessManager manager;
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(engine.port());
        QCOMPARE(call(manager, "POST", origin + QStringLiteral("/__control/fault"), "tok", control).status, 204);
        // Built by hand, because call() waits for the answer and here the request has to stay
        // open.
        QNetworkRequest request{QUrl(origin + QStringLiteral("/api/v1/things/x"))};
        request.setRawHeader("X-Engine-Token", "tok");
        QNetworkReply *held = manager.get(request);
        // Counted from what the list already holds, so it does not matter whether the control call
        // is in it. get() only starts the request, which cannot arrive before the event loop runs
        // on the next line.
        const auto arrived = engine.requests().size() + 1;
        QTRY_COMPARE(engine.requests().size(), arrived);
        // Asked while the first request is still open: a held answer must not block the server for
        // others.
        QCOMPARE(call(manager, "GET", origin + QStringLiteral("/api/v1/health"), "tok").status, 200);
        QTest::qWait(200);
        // The late rows wait 2500 ms, well beyond the health call and these 200 ms, so even they
        // must still be open here.
        QVERIFY(!held->isFinished());
        if (answer.isEmpty()) {
            // The fault was used up by the held request, so a second one to the same path is
            // answered at once while the first stays open.
            QCOMPARE(call(manager, "GET", origin + QStringLiteral("/api/v1/things/x"), "tok").body, QByteArray(R"({"ok":true})"));
            QVERIFY(!held->isFinished());
        } else {
            // Longer than the usual 5 seconds of QTRY_VERIFY, so that a slow machine does not fail
            // the 2500 ms rows.
            QTRY_VERIFY_WITH_TIMEOUT(held->isFinished(), 10000);
            QCOMPARE(held->readAll(), answer);
        }
        // In the "never" row the request is still running here and has to be ended before its
        // reply is deleted.
        held->abort();
        delete held;
    }

    // The request log holds no secret: the engine token and the session token are
    // written as what they are, never as sent.
    void requestLogWritesNoToken_data()
    {
        QTest::addColumn<QByteArray>("bearer");
        QTest::addColumn<QString>("authorization");
        QTest::newRow("with a session") << QByteArray("Bearer s3cr3t-session") << "present";
        QTest::newRow("without a session") << QByteArray() << "absent";
    }

    void requestLogWritesNoToken()
    {
        QFETCH(QByteArray, bearer);
        QFETCH(QString, authorization);
        // The directory and the log in it are removed when this object goes, so the file is read
        // within the test.
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("requests.jsonl"));
        EngineDouble engine(QStringLiteral("tok"));
        // Set before listen(), so that the first request is already logged.
        engine.setRequestLog(log);
        QVERIFY(engine.listen());
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(engine.baseUrl() + QStringLiteral("/health"))};
        request.setRawHeader("X-Engine-Token", "tok");
        if (!bearer.isEmpty())
            request.setRawHeader("Authorization", bearer);
        QNetworkReply *reply = manager.get(request);
        QTRY_VERIFY(reply->isFinished());
        delete reply;
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray line = file.readAll();
        // A part of the session token is searched for, so that a shortened copy of it would be
        // found too.
        QVERIFY(!line.contains("s3cr3t"));
        // Searched with its quotes, since the header name x-engine-token contains the same three
        // letters.
        QVERIFY(!line.contains("\"tok\""));
        // Exactly one request was made, so the whole file is one JSON line. A second line would
        // make this parse fail and leave the object empty.
        const QJsonObject entry = QJsonDocument::fromJson(line.trimmed()).object();
        const QJsonObject headers = entry.value(QStringLiteral("headers")).toObject();
        QCOMPARE(headers.value(QStringLiteral("x-engine-token")).toString(), QStringLiteral("valid"));
        // This member is written in both cases, as "present" or "absent", unlike the entry among
        // the headers.
        QCOMPARE(entry.value(QStringLiteral("authorization")).toString(), authorization);
        // The headers list only what was sent.
        QCOMPARE(headers.contains(QStringLiteral("authorization")), !bearer.isEmpty());
        if (!bearer.isEmpty())
            QCOMPARE(headers.value(QStringLiteral("authorization")).toString(), QStringLiteral("present"));
    }

    // Each profile has its settings; a write the engine would refuse changes nothing.
    void settingsArePerProfileAndChecked_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("weights with an unknown key") << "weights" << R"({"skills":0.4,"extra":0.9})" << 200;
        QTest::newRow("weight not a number") << "weights" << R"({"skills":"high"})" << 422;
        QTest::newRow("whole limit") << "network" << R"({"proxy_url":null,"data_saver":true,"max_mb_per_search":80})" << 200;
        // Paired with the row above it: 80 is taken and 80.5 is not, because the limit has to be a
        // whole number.
        QTest::newRow("fractional limit") << "network" << R"({"proxy_url":null,"data_saver":true,"max_mb_per_search":80.5})" << 422;
        QTest::newRow("offsets") << "offsets" << R"({"offsets":[3,1]})" << 200;
        // One bad entry refuses the whole list, even though the 3 before it is valid.
        QTest::newRow("zero offset") << "offsets" << R"({"offsets":[3,0]})" << 422;
        // Zero is valid here, unlike for an offset; only negative days are refused.
        QTest::newRow("archive days") << "tracking" << R"({"auto_archive_days":0})" << 200;
        QTest::newRow("negative archive days") << "tracking" << R"({"auto_archive_days":-1})" << 422;
    }
    void settingsArePerProfileAndChecked()
    {
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(int, status);
        tsy::enginedouble::SettingsDouble store;
        // Reads back the setting that the row writes. The offsets have no getter of their own here
        // and are read as part of the notification preferences.
        const auto read = [&](const QString &profile) {
            if (path == "weights")
                return store.weights(profile).json;
            if (path == "network")
                return store.network(profile).json;
            if (path == "tracking")
                return store.tracking(profile).json;
            return store.notificationPreferences(profile).json;
        };
        // A copy taken before the write, to compare with afterwards.
        const auto before = read("a");
        const auto json = boost::json::parse(body.toStdString());
        const auto answer = path == "weights"   ? store.setWeights("a", json)
                            : path == "network" ? store.setNetwork("a", json)
                            : path == "tracking" ? store.setTracking("a", json)
                                                 : store.setReminderOffsets("a", json);
        QCOMPARE(answer.status, status);
        // The copy was taken from profile "a". It can stand for "b" because both start from the
        // same defaults and "b" is never written.
        QCOMPARE(read("b"), before); // another profile keeps its own
        if (status != 200) {
            QCOMPARE(read("a"), before);
        } else if (path == "weights" || path == "network") {
            // Offsets and tracking are not compared with the body; for offsets, what is read back
            // is the whole set of preferences, not the object that was sent.
            QCOMPARE(read("a"), json); // stored whole, unknown keys too
        }
    }

    // The orders that destroy or replace data take their typed word, and only known kinds.
    void privacyAndBackupOrdersAreChecked_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("erase") << "erase" << R"({"kinds":["logs","notifications"],"confirmation":"ERASE"})" << 200;
        // The word is compared with its case: "erase" is not "ERASE".
        QTest::newRow("erase without the word") << "erase" << R"({"kinds":["logs"],"confirmation":"erase"})" << 422;
        QTest::newRow("erase an unknown kind") << "erase" << R"({"kinds":["everything"],"confirmation":"ERASE"})" << 422;
        // An empty list is refused and not taken as "all" or as nothing to do.
        QTest::newRow("erase nothing") << "erase" << R"({"kinds":[],"confirmation":"ERASE"})" << 422;
        // The password may be empty but has to be there: "" is accepted, while leaving the member
        // out gives 422 two rows further down.
        QTest::newRow("restore") << "restore" << R"({"password":"","confirmation":"RESTORE"})" << 200;
        QTest::newRow("restore without the word") << "restore" << R"({"password":""})" << 422;
        QTest::newRow("restore without a password") << "restore" << R"({"confirmation":"RESTORE"})" << 422;
    }
    void privacyAndBackupOrdersAreChecked()
    {
        QFETCH(QString, order);
        QFETCH(QString, body);
        QFETCH(int, status);
        PrivacyDouble privacy;
        MaintenanceDouble maintenance;
        const auto json = boost::json::parse(body.toStdString());
        const auto backupsBefore = maintenance.backups.size();
        // Both stores are called directly, so no token or session plays a part in these answers.
        const auto answer = order == "erase" ? privacy.erase(json) : maintenance.restoreBackup("bk-3", json);
        QCOMPARE(answer.status, status);
        // A restore that goes through adds one backup to the list; a refused one must leave the
        // count as it was. For an erase, the list of erased kinds stays empty when the order is
        // refused.
        if (order == "restore")
            QCOMPARE(maintenance.backups.size(), backupsBefore + (status == 200 ? 1 : 0));
        else
            QCOMPARE(privacy.lastErasedKinds.isEmpty(), status != 200);
    }

    // The archives are real ZIP files, read back whole.
    void archivesAreRealZipFiles()
    {
        PrivacyDouble privacy;
        const auto exported = privacy.exportPersonalData();
        // Checked before the dereference on the next line.
        QVERIFY(exported.bytes);
        const auto entries = readZip(*exported.bytes);
        QVERIFY(entries);
        QCOMPARE(entries->at(0).first, QStringLiteral("tessaryn-data.json"));
        // Compared as parsed JSON, so spacing in the file does not matter, only the values.
        QCOMPARE(boost::json::parse(entries->at(0).second.toStdString()), boost::json::value(privacy.report));
        MaintenanceDouble maintenance;
        const auto logs = maintenance.logs();
        // The order of the conditions matters: the size is asked only once the bytes and the
        // archive are known to be there.
        QVERIFY(logs.bytes && readZip(*logs.bytes) && readZip(*logs.bytes)->size() == 2);
        // Starts with the signature of a ZIP entry but has no valid structure after it, so the
        // signature alone must not be enough.
        QVERIFY(!readZip("PK\x03\x04 not an archive"));
    }

    // The data paths answer only the open session.
    void dataPathsNeedTheSession()
    {
        // The engine token sent below is the right one. A wrong token would give 401 as well, and
        // the test would then say nothing about the session.
        EngineDouble engine("t0ken");
        QVERIFY(engine.listen());
        QNetworkAccessManager manager;
        // No route is added by the test: these paths are served by the engine's own route sets.
        for (const char *path : {"/privacy", "/backups", "/maintenance/storage"})
            QCOMPARE(call(manager, "GET", engine.baseUrl() + QLatin1String(path), "t0ken").status, 401);
    }

    void webSocketOnTheSamePort()
    {
        // A path of its own: the route sets already serve /api/v1/events.
        EngineDouble engine(QStringLiteral("tok"));
        QString seenPath;
        // The handler gets the socket already connected, together with the request that opened it,
        // so it can send at once.
        engine.webSocket(QStringLiteral("/api/v1/test-socket"), [&seenPath](QWebSocket *socket, const Request &r) {
            seenPath = r.path;
            socket->sendTextMessage(QStringLiteral(R"({"type":"hello"})"));
        });
        QVERIFY(engine.listen());

        QWebSocket client;
        // The spy is set up before open(), so the greeting sent right after the upgrade cannot be
        // missed.
        QSignalSpy messages(&client, &QWebSocket::textMessageReceived);
        // Kept for the two later clients as well, which need the same address and token.
        QNetworkRequest request{QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/test-socket").arg(engine.port()))};
        request.setRawHeader("X-Engine-Token", "tok");
        client.open(request);
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral(R"({"type":"hello"})"));
        QCOMPARE(seenPath, QStringLiteral("/api/v1/test-socket"));

        QWebSocket stranger;
        QSignalSpy connected(&stranger, &QWebSocket::connected);
        // QWebSocket::error is the name of both a getter and a signal; the overload picks the
        // signal.
        QSignalSpy refused(&stranger, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        // Opened without the engine token: the upgrade is checked like any other request.
        stranger.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/test-socket").arg(engine.port())));
        QTRY_COMPARE(refused.size(), 1);
        // Looked at only after the error has come, so a connection made first would have been
        // recorded.
        QCOMPARE(connected.size(), 0);

        // A pending fault of the path is played instead of the upgrade, once.
        Fault busy;
        busy.status = 503;
        // Set for GET, since a WebSocket upgrade begins as an HTTP GET request.
        engine.setFault("GET", QStringLiteral("/api/v1/test-socket"), busy);
        QWebSocket faulted;
        QSignalSpy faultedRefused(&faulted, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        faulted.open(request);
        QTRY_COMPARE(faultedRefused.size(), 1);
        QWebSocket after;
        QSignalSpy afterConnected(&after, &QWebSocket::connected);
        after.open(request);
        // Same request, second attempt: the fault counted once by default, so the upgrade now goes
        // through.
        QTRY_COMPARE(afterConnected.size(), 1);
    }
};

// Uses a QCoreApplication only, so these tests run without a display.
QTEST_GUILESS_MAIN(TestEngineDouble)
#include "tst_engine_double.moc"
