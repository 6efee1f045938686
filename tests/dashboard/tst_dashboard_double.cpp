// The double's dashboard family over real loopback HTTP: the summary computed from the
// catalogue, the runs and the saved items, the market statistics and their switches, and
// the controls that replace either answer.
#include "dashboard_store.h"
#include "signed_in_double.h"
#include "tracking_store.h"

#include <QtTest>

using namespace tsy::enginedouble;
namespace json = boost::json;

namespace {
// Control requests go to /__control/ paths, not to the paths given to d.call(), so the whole
// loopback address is built here from the double's own port. The HTTP answer is repacked as a
// Reply so that a test compares its status and body as it does for an ordinary call.
Reply control(SignedInDouble &d, const QString &action, const QByteArray &body)
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/__control/%2").arg(d.server.port()).arg(action);
    const LoopbackReply r = loopbackCall(d.manager, "POST", url, "tok", body, {});
    return Reply{r.status, r.body};
}
} // namespace

// Each test function builds its own SignedInDouble, so a market mode, a replaced answer, a changed
// source or a started run ends with that function and cannot colour the next one.
class TestDashboardDouble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshProfileIsNew()
    {
        SignedInDouble d;
        const Reply reply = d.call("GET", QStringLiteral("/dashboard"));
        QCOMPARE(reply.status, 200);
        // Held non-const because operator[] on a json::object may insert: a missing key becomes
        // null, and as_bool() or as_array() then throws instead of giving a default. A renamed
        // member therefore stops the test rather than passing as 0 or false.
        json::object summary = reply.object();
        QCOMPARE(summary["is_new_user"].as_bool(), true);
        QVERIFY(summary["activity"].as_array().empty());
        // The three seeded saved items, one preparing and one submitted.
        json::object counters = summary["counters"].as_object();
        QCOMPARE(counters["saved"].as_int64(), 3);
        QCOMPARE(counters["in_progress"].as_int64(), 1);
        QCOMPARE(counters["submitted"].as_int64(), 1);
        // as_int64() gives std::int64_t while size() is unsigned; the cast gives QCOMPARE two
        // operands of one type. The expected number is read from the store, so the catalogue can
        // grow without a change here.
        QCOMPARE(counters["discovered"].as_int64(), std::int64_t(d.store().opportunities().size()));
        // Every status in order, the empty ones kept at 0.
        QStringList keys;
        // A json::object is walked in insertion order, so comparing the whole key list checks the
        // order, a missing status and an extra one at once. Lookups by key would show none of the
        // order.
        for (const auto &entry : summary["applications"].as_object()["by_status"].as_object())
            keys << QString::fromStdString(std::string(entry.key()));
        QStringList expected;
        for (const char *code : DashboardDouble::statusOrder())
            expected << QString::fromLatin1(code);
        QCOMPARE(keys, expected);
        json::object byStatus = summary["applications"].as_object()["by_status"].as_object();
        QCOMPARE(byStatus["preparing"].as_int64(), 1);
        QCOMPARE(byStatus["ready"].as_int64(), 0);
        // The preparing item's own deadline is 20 days away: in the 30-day window only.
        json::object deadlines = summary["deadlines"].as_object();
        // The windows are cumulative: a deadline 20 days away adds 0 to days_7, 0 to days_14 and 1
        // to days_30. The counts can therefore only stay level or grow from one window to the
        // next.
        json::object windows = deadlines["windows"].as_object();
        QVERIFY(windows["days_7"].as_int64() <= windows["days_14"].as_int64());
        QVERIFY(windows["days_14"].as_int64() <= windows["days_30"].as_int64());
        // Without this flag an absent saved-1 would let the loop end without having checked
        // anything.
        bool found = false;
        for (const auto &item : deadlines["items"].as_array())
            if (text(item.as_object().at("saved_id")) == QLatin1String("saved-1")) {
                found = true;
                QCOMPARE(item.as_object().at("days_left").as_int64(), 20);
                QCOMPARE(text(item.as_object().at("application_status")), QStringLiteral("preparing"));
            }
        QVERIFY(found);
        // The items list is the 30-day window itself, so its length must equal days_30; an item
        // further away may appear in neither.
        QCOMPARE(std::int64_t(deadlines["items"].as_array().size()), windows["days_30"].as_int64());
        // Recommendations from the catalogue, best score first.
        const auto &recommendations = summary["recommendations"].as_array();
        QVERIFY(!recommendations.empty());
        // Starts at 1 to compare each item with the one before it. Equal scores pass, and a single
        // item passes without a comparison, which is why the list is first required not to be
        // empty.
        for (std::size_t i = 1; i < recommendations.size(); ++i)
            QVERIFY(recommendations[i - 1].as_object().at("score").as_int64() >= recommendations[i].as_object().at("score").as_int64());
        // The sources catalogue's health: five of six active, Campus France failing three times.
        json::object sources = summary["sources"].as_object();
        QCOMPARE(sources["total"].as_int64(), 6);
        QCOMPARE(sources["active"].as_int64(), 5);
        // Healthy is the active sources less the failing ones: 5 - 1 = 4. The switched-off source
        // counts in the total only.
        QCOMPARE(sources["healthy"].as_int64(), 4);
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments. The arrays are compared whole, so a second failing source would also fail
        // here.
        QCOMPARE(sources["failing"].as_array(), (json::array{json::object{{"name", "Campus France"}, {"consecutive_failures", 3}}}));
        QCOMPARE(summary["stats"].as_object()["submitted"].as_int64(), 1);
    }

    // A source switched or changed in the catalogue is what the dashboard counts next.
    void sourceHealthFollowsTheCatalogue()
    {
        SignedInDouble d;
        QCOMPARE(d.call("PATCH", QStringLiteral("/sources/src-grants-blog"), R"({"enabled":true})").status, 200);
        QCOMPARE(d.call("PATCH", QStringLiteral("/sources/src-campus-france"), R"({"enabled":false})").status, 200);
        // Not a raw string: moc reads the two slashes of an address in one as a comment.
        QCOMPARE(d.call("POST", QStringLiteral("/sources"), "{\"url\":\"https://jobs.example/feed\",\"name\":\"Jobs\"}").status, 201);
        // Copied into a local object, so it outlives the temporary reply of the call. From 6
        // sources with 5 active, one is added, one switched on and one switched off: 7 in total, 5
        // + 1 + 1 - 1 = 6 active.
        json::object sources = d.call("GET", QStringLiteral("/dashboard")).object()["sources"].as_object();
        QCOMPARE(sources["total"].as_int64(), 7);
        QCOMPARE(sources["active"].as_int64(), 6);
        QCOMPARE(sources["healthy"].as_int64(), 5);
        // Grants blog has one failure in a row, yet it is absent from the list on a fresh profile:
        // failures count only while a source is on. Campus France leaves the list for the same
        // reason once it is off, giving 6 - 1 = 5 healthy.
        QCOMPARE(sources["failing"].as_array(), (json::array{json::object{{"name", "Grants blog"}, {"consecutive_failures", 1}}}));
    }

    void searchesMakeTheActivity()
    {
        SignedInDouble d;
        // The two runs differ in their filters as well as their text: the first searches without a
        // category, the second in scholarships only, which is what makes their result counts
        // differ below.
        const QString first = d.startRun(R"({"text":"stage à Dakar","filters":{}})");
        const QString second = d.startRun(R"({"text":"bourse","filters":{"categories":["scholarship"]}})");
        json::object summary = d.call("GET", QStringLiteral("/dashboard")).object();
        QCOMPARE(summary["is_new_user"].as_bool(), false);
        const auto &activity = summary["activity"].as_array();
        QCOMPARE(activity.size(), std::size_t(2));
        // Newest first: the run started last is at index 0.
        QCOMPARE(text(activity[0].as_object().at("id")), second);
        QCOMPARE(text(activity[1].as_object().at("id")), first);
        QCOMPARE(text(activity[0].as_object().at("raw_text")), QStringLiteral("bourse"));
        QCOMPARE(activity[0].as_object().at("results_count").as_int64(), std::int64_t(d.store().resultsCount(second)));
        // The strict comparison shows that each entry carries the count of its own run. One total
        // shared by both entries would be equal and fail.
        QVERIFY(activity[0].as_object().at("results_count").as_int64() < activity[1].as_object().at("results_count").as_int64());
        // The time depends on when the test runs, so only its ISO form is checked.
        QVERIFY(QDateTime::fromString(text(activity[0].as_object().at("created_at")), Qt::ISODate).isValid());
    }

    // In the failure row the last column has no effect, because market() returns after comparing
    // the status.
    void market_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sufficient");
        QTest::newRow("normal") << QByteArray("normal") << 200 << true;
        QTest::newRow("small sample") << QByteArray("small") << 200 << false;
        QTest::newRow("failure") << QByteArray("failure") << 500 << false;
    }
    void market()
    {
        QFETCH(QByteArray, mode);
        QFETCH(int, status);
        QFETCH(bool, sufficient);
        SignedInDouble d;
        const QByteArray body = QByteArray("{\"mode\":\"") + mode + "\"}";
        // The 204 is checked first, so a mode the double refuses fails here and not later as a
        // puzzling answer in the wrong mode.
        QCOMPARE(control(d, QStringLiteral("dashboard/market-mode"), body).status, 204);
        const Reply reply = d.call("GET", QStringLiteral("/dashboard/market"));
        QCOMPARE(reply.status, status);
        // A 500 carries no statistics, so the failure row ends here, before its body is read as a
        // market answer.
        if (status != 200)
            return;
        json::object market = reply.object();
        QCOMPARE(market["sufficient"].as_bool(), sufficient);
        QCOMPARE(market["min_sample"].as_int64(), 50);
        QVERIFY(!text(market["since"]).isEmpty());
        if (sufficient) {
            QCOMPARE(market["sample"].as_int64(), std::int64_t(d.store().opportunities().size()));
            // Starting from the largest value lets the first country pass whatever its count.
            // Counts of 12, 12, 7 pass; 7, 12 fails at the second.
            std::int64_t previous = INT64_MAX;
            for (const auto &c : market["countries"].as_array()) {
                QVERIFY(c.as_object().at("count").as_int64() <= previous);
                previous = c.as_object().at("count").as_int64();
            }
            QVERIFY(!market["contracts"].as_array().empty());
        } else {
            QVERIFY(market["sample"].as_int64() < 50);
        }
    }

    void controlsReplaceTheAnswers()
    {
        SignedInDouble d;
        // The types are wrong on purpose, a number for a flag and a string for a count: the double
        // must hand out a replaced answer as given, so that client tests can feed on malformed
        // ones. The bodies are compared as bytes, hence the compact spelling.
        const QByteArray summary = R"({"is_new_user":1,"counters":{"saved":"x"}})";
        const QByteArray market = R"({"sample":0})";
        QCOMPARE(control(d, QStringLiteral("dashboard/answer"), "{\"answer\":" + summary + "}").status, 204);
        QCOMPARE(d.call("GET", QStringLiteral("/dashboard")).body, summary);
        QCOMPARE(control(d, QStringLiteral("dashboard/market-answer"), "{\"answer\":" + market + "}").status, 204);
        QCOMPARE(d.call("GET", QStringLiteral("/dashboard/market")).body, market);
        // Null gives the computed answers again.
        control(d, QStringLiteral("dashboard/answer"), R"({"answer":null})");
        // A body without "answer" clears the replacement just as an explicit null does.
        control(d, QStringLiteral("dashboard/market-answer"), R"({})");
        QVERIFY(d.call("GET", QStringLiteral("/dashboard")).object().contains("counters"));
        // The replaced market answer held only "sample", so finding "sufficient" shows that the
        // computed one is back.
        QVERIFY(d.call("GET", QStringLiteral("/dashboard/market")).object().contains("sufficient"));
        // Without the session, neither answers.
        QCOMPARE(d.call("GET", QStringLiteral("/dashboard"), {}, false).status, 401);
        QCOMPARE(d.call("GET", QStringLiteral("/dashboard/market"), {}, false).status, 401);
    }
};

// The Q_OBJECT class is defined in this .cpp, so moc's output has to be included after it, below.
QTEST_MAIN(TestDashboardDouble)
#include "tst_dashboard_double.moc"
