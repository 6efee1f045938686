/*
 * Checks how the JSON data of a notification becomes something to show and a route to open. The
 * first function picks a route from the ids in a payload, the second decides whether a desktop
 * notification is due and carries that route with it. Both are pure functions from JSON to an
 * optional, so each test parses a row's text, calls one function and compares.
 */
#include "shell/tray/desktop_notification.h"

#include <QTest>

#include <boost/json.hpp>

using namespace tsy::shell;
namespace json = boost::json;

class TestNotificationRoute : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void route_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("route"); // empty: none
        // The keys have a priority: with both ids present, the saved item wins over the run.
        QTest::newRow("saved before run") << R"({"run_id": "r1", "saved_id": "s1"})" << "/saved/s1";
        QTest::newRow("run") << R"({"run_id": "r1"})" << "/search?run=r1";
        QTest::newRow("opportunity") << R"({"opportunity_id": "o1"})" << "/opportunities/o1";
        QTest::newRow("source") << R"({"source_id": "x"})" << "/sources";
        QTest::newRow("monitor") << R"({"monitor_id": "m"})" << "/monitors";
        // An id that is not a string does not end the search; the next usable key is taken.
        QTest::newRow("number skipped") << R"({"saved_id": 12, "monitor_id": "m"})" << "/monitors";
        QTest::newRow("null skipped") << R"({"saved_id": null, "opportunity_id": "o"})" << "/opportunities/o";
        QTest::newRow("empty id skipped") << R"({"saved_id": "", "run_id": "r"})" << "/search?run=r";
        // "." and ".." would be resolved as path steps instead of naming an item, so they count as
        // no id and the search goes on to run_id.
        QTest::newRow("dot segments skipped") << R"({"saved_id": "..", "opportunity_id": ".", "run_id": "r"})"
                                              << "/search?run=r";
        QTest::newRow("only a dot segment") << R"({"opportunity_id": ".."})" << "";
        QTest::newRow("no key") << R"({"other": "x"})" << "";
        QTest::newRow("not an object") << R"("saved_id")" << "";
        QTest::newRow("null") << R"(null)" << "";
        // The id is encoded as one path segment: its "/" becomes %2F, so "../settings" stays an id
        // below /saved and cannot lead to another page.
        QTest::newRow("slash encoded") << R"({"saved_id": "../settings"})" << "/saved/..%2Fsettings";
        QTest::newRow("query encoded") << R"({"run_id": "r1&tab=2 x"})" << "/search?run=r1%26tab%3D2%20x";
        QTest::newRow("marks before dots kept") << R"({"opportunity_id": "\uFEFF\uFEFF.."})"
                                                << "/opportunities/%EF%BB%BF%EF%BB%BF..";
        QTest::newRow("utf-8 encoded") << R"({"opportunity_id": "é#"})" << "/opportunities/%C3%A9%23";
    }
    void route()
    {
        QFETCH(QString, payload);
        QFETCH(QString, route);
        // No route and an empty route look alike after value_or; an empty expectation means none.
        QCOMPARE(routeForNotificationPayload(json::parse(payload.toStdString())).value_or(QString()), route);
    }

    void request_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("route");
        QTest::newRow("full") << R"({"native": true, "title": "A", "body": "<b>x</b>", "payload": {"saved_id": "s1"}})"
                              << true << "<b>x</b>" << "/saved/s1";
        QTest::newRow("no body, no payload") << R"({"native": true, "title": "A"})" << true << "" << "";
        QTest::newRow("native false") << R"({"native": false, "title": "A"})" << false << "" << "";
        // Only the JSON value true asks for a notification; the number 1 is not taken for it.
        QTest::newRow("native 1") << R"({"native": 1, "title": "A"})" << false << "" << "";
        QTest::newRow("native missing") << R"({"title": "A"})" << false << "" << "";
        QTest::newRow("title number") << R"({"native": true, "title": 3})" << false << "" << "";
        QTest::newRow("body number") << R"({"native": true, "title": "A", "body": 5})" << false << "" << "";
        // The body may be absent, but if present it must be a string: null refuses the whole
        // notification.
        QTest::newRow("body null") << R"({"native": true, "title": "A", "body": null})" << false << "" << "";
        // An unusable payload costs only the route. The notification is still shown.
        QTest::newRow("dot segment id") << R"({"native": true, "title": "A", "payload": {"saved_id": ".."}})"
                                        << true << "" << "";
        QTest::newRow("payload not object") << R"({"native": true, "title": "A", "payload": "x"})" << true << "" << "";
        QTest::newRow("data not object") << R"([])" << false << "" << "";
    }
    void request()
    {
        QFETCH(QString, data);
        QFETCH(bool, shown);
        QFETCH(QString, body);
        QFETCH(QString, route);
        const auto got = desktopNotificationFor(json::parse(data.toStdString()));
        QCOMPARE(got.has_value(), shown);
        // The title is "A" in each row that is shown, so it needs no column.
        if (got) {
            QCOMPARE(got->title, QStringLiteral("A"));
            QCOMPARE(got->body, body);
            QCOMPARE(got->route.value_or(QString()), route);
        }
    }
};

QTEST_GUILESS_MAIN(TestNotificationRoute)
#include "tst_notification_route.moc"
