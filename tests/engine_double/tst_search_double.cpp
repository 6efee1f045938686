// The double's search family over real loopback HTTP and its event socket: the seeded
// catalogue, reading a sentence, runs ended source by source, results sorted, filtered
// and paged, the stored-results search, saving, exports, and the session every path needs.
#include "ai_store.h"
#include "auth_store.h"
#include "engine_double.h"
#include "loopback_call.h"
#include "signed_in_double.h"
#include "search_store.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPdfWriter>
#include <QSet>
#include <QWebSocket>
#include <QtTest>

#include <boost/json.hpp>

using namespace tsy::enginedouble;
namespace json = boost::json;

namespace {

// Answer order is kept, which lets the paging test join the pages into one sequence and the export
// test take the first result.
QStringList idsOf(const json::object &page)
{
    QStringList ids;
    for (const auto &item : page.at("items").as_array())
        ids << text(item.as_object().at("id"));
    return ids;
}

} // namespace

// No fixture is shared: each test makes its own double or store, so runs, consents, locks and
// saves do not carry over from one to another.
class TestSearchDouble : public QObject {
    Q_OBJECT

private slots:
    // Works on the store alone, with no server or session, since the catalogue is there as soon as
    // the store is constructed.
    void catalogueHoldsEveryKind()
    {
        SearchDouble store;
        const auto &items = store.opportunities();
        QVERIFY(items.size() >= 300);
        QSet<QString> kinds, countries, contracts, education;
        bool isNew = false, severalSources = false, noDeadline = false, verified = false;
        for (const auto &item : items) {
            // Takes the part before the first dot: "a.b" gives "a", and a category with no dot is
            // kept whole.
            kinds << text(item.at("category")).section(QLatin1Char('.'), 0, 0);
            countries << text(item.at("country_code"));
            if (item.contains("contract_type"))
                contracts << text(item.at("contract_type"));
            education << text(item.at("education_level"));
            // The flags gather with "or", so one item of each sort anywhere in the catalogue is
            // enough.
            isNew = isNew || item.at("is_new").as_bool();
            severalSources = severalSources || item.at("sources_count").as_int64() >= 2;
            noDeadline = noDeadline || !item.contains("deadline_on");
            for (const auto &b : item.at("badges").as_array())
                verified = verified || text(b) == QLatin1String("verified");
        }
        // Set equality fails on an unexpected kind as well as on an absent one; the three counts
        // after it are lower limits, so the catalogue may grow in those.
        QCOMPARE(kinds, (QSet<QString>{"employment", "internship", "scholarship", "grant", "tender", "competition", "volunteering"}));
        QVERIFY(countries.size() >= 8);
        QVERIFY(contracts.size() >= 8);
        QVERIFY(education.size() >= 5);
        QVERIFY(isNew && severalSources && noDeadline && verified);
    }

    void interpretReadsTheSentence_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("interpreter");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("countries");
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<QString>("education");
        // "stage" becomes the category and Douala the country code, which leaves "informatique" as
        // the keyword. The null education means the answer should hold no level.
        QTest::newRow("internship in Douala, AI")
            << QByteArray(R"({"text":"stage en informatique à Douala","use_ai":true})") << "ai" << QStringList{"internship"}
            << QStringList{"CM"} << QStringList{"informatique"} << QString();
        // "bourse" becomes the category and "master" the education level, so neither is a keyword;
        // "santé" comes back without its accent as "sante".
        QTest::newRow("master's scholarship, rules")
            << QByteArray(R"({"text":"bourse de master en santé publique","use_ai":false})") << "rules"
            << QStringList{"scholarship"} << QStringList{} << QStringList{"sante", "publique"} << "master";
    }
    void interpretReadsTheSentence()
    {
        QFETCH(QByteArray, body);
        SignedInDouble d;
        // Enabled for both rows, so the second shows that use_ai false gives the rules even when
        // the AI could answer.
        d.server.data<AiStore>().setEnabled(true);
        const Reply reply = d.call("POST", QStringLiteral("/search/interpret"), body);
        QCOMPARE(reply.status, 200);
        // Not const because operator[] on a JSON object needs a mutable one; it inserts null for
        // an absent key, and as_object() then throws.
        auto answer = reply.object();
        QTEST(text(answer["interpreter"]), "interpreter");
        const auto &filters = answer["filters"].as_object();
        // Reads a filter with at(), so each of the three lists must be present even when it is
        // empty, as the countries are in the second row.
        auto list = [&](const char *key) {
            QStringList out;
            for (const auto &v : filters.at(key).as_array())
                out << text(v);
            return out;
        };
        QTEST(list("categories"), "categories");
        QTEST(list("countries"), "countries");
        QTEST(list("keywords"), "keywords");
        QFETCH(QString, education);
        // An absent level reads as an empty string, which compares equal to the null QString of
        // the first row.
        QCOMPARE(filters.contains("education") ? text(filters.at("education")) : QString(), education);
    }

    void interpretAsksForConsentUntilGiven()
    {
        SignedInDouble d;
        d.server.data<AiStore>().setEnabled(true);
        // Enabling the AI is not enough once consent is required: the same request is refused here
        // and accepted at the end, with only the grant in between.
        d.store().setAiConsentRequired(true);
        Reply refused = d.call("POST", QStringLiteral("/search/interpret"), R"({"text":"stage","use_ai":true})");
        QCOMPARE(refused.status, 403);
        // The refusal names the provider and the purpose, which is what a client needs to ask the
        // user and then post the consent.
        auto body = refused.object();
        QCOMPARE(text(body["code"]), QStringLiteral("ai_consent_required"));
        QCOMPARE(text(body["provider_id"]), QStringLiteral("cloud"));
        QVERIFY(!text(body["provider_name"]).isEmpty());
        QCOMPARE(body["purposes"].as_array().size(), 1u);
        // The rules need no consent, so the same text passes with use_ai false while the refusal
        // still stands.
        QCOMPARE(d.call("POST", QStringLiteral("/search/interpret"), R"({"text":"stage","use_ai":false})").status, 200);
        // Dividing by 100 accepts any 2xx status: 200, 201 and 204 all give 2.
        QCOMPARE(d.call("POST", QStringLiteral("/ai/providers/cloud/consents"), R"({"purposes":["query_interpretation"]})").status / 100, 2);
        QCOMPARE(text(d.call("POST", QStringLiteral("/search/interpret"), R"({"text":"stage","use_ai":true})").object()["interpreter"]),
                 QStringLiteral("ai"));
    }

    void everyPathNeedsTheSession()
    {
        SignedInDouble d;
        // A real run is started first, so the 401 below cannot be mistaken for the answer to an
        // unknown id.
        const QString run = d.startRun();
        for (const QString &path : {QStringLiteral("/search/runs/") + run, QStringLiteral("/search/runs/") + run + QStringLiteral("/results"),
                                    QStringLiteral("/search/local?q=stage")})
            QCOMPARE(d.call("GET", path, {}, false).status, 401);
        // After the lock the call still sends its session, and the status is the same 401 as
        // without one; the code in the body is what tells the two apart.
        d.server.data<AuthDouble>().lockOpenProfile(QStringLiteral("manual"));
        const Reply locked = d.call("GET", QStringLiteral("/search/runs/") + run);
        QCOMPARE(locked.status, 401);
        QCOMPARE(text(locked.object()["code"]), QStringLiteral("session_locked"));
        // The exception: reference data is served without a session, even while the profile is
        // locked.
        QCOMPARE(d.call("GET", QStringLiteral("/ref/categories"), {}, false).status, 200);
    }

    void sourcesEndOneByOneWithEvents()
    {
        SignedInDouble d;
        QWebSocket socket;
        QNetworkRequest upgrade{QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(d.server.port()))};
        // The socket does not go through d.call(), so its upgrade request has to carry the engine
        // token header itself.
        upgrade.setRawHeader("X-Engine-Token", "tok");
        QList<json::object> events;
        connect(&socket, &QWebSocket::textMessageReceived, this, [&](const QString &message) {
            events << json::parse(message.toStdString()).as_object();
        });
        socket.open(upgrade);
        // The run must not start before the socket is connected, or its first events could go
        // unseen. The waiting macro keeps the event loop turning so that the handshake can finish.
        QTRY_VERIFY(socket.state() == QAbstractSocket::ConnectedState);

        const QString run = d.startRun();
        // Asks the server afresh on each call, so every check sees the state after the latest
        // step.
        auto runState = [&] { return d.call("GET", QStringLiteral("/search/runs/") + run).object(); };
        QCOMPARE(text(runState()["run"].as_object()["status"]), QStringLiteral("queued"));
        // The first step only takes the run from queued to running; each later step ends one
        // source.
        stepSearchRuns(d.server, run);
        QCOMPARE(text(runState()["run"].as_object()["status"]), QStringLiteral("running"));
        const int total = int(runState()["run"].as_object()["sources_total"].as_int64());
        QVERIFY(total >= 3);
        // After step n, sources_done is n and the source at index n - 1 has a status, so the
        // sources end in the order they are listed. The last step also ends the run.
        for (int done = 1; done <= total; ++done) {
            stepSearchRuns(d.server, run);
            auto state = runState();
            QCOMPARE(state["run"].as_object()["sources_done"].as_int64(), done);
            QCOMPARE(text(state["sources"].as_array()[std::size_t(done - 1)].as_object().at("status")).isEmpty(), false);
        }
        auto ended = runState();
        QCOMPARE(text(ended["run"].as_object()["status"]), QStringLiteral("partial")); // one source fails
        QCOMPARE(text(ended["query"].as_object()["raw_text"]), QStringLiteral("tout"));
        stepSearchRuns(d.server, run); // an ended run does not move
        // The run took total + 1 steps: one to start and one for each source. With 3 sources that
        // makes 4 progress events and 1 completion, 5 in all. They arrive through the socket,
        // hence the wait.
        QTRY_COMPARE(events.size(), total + 2);
        for (int i = 0; i < total + 1; ++i) {
            QCOMPARE(text(events[i]["type"]), QStringLiteral("job.progress"));
            QCOMPARE(text(events[i]["data"].as_object()["run_id"]), run);
        }
        QCOMPARE(text(events.last()["type"]), QStringLiteral("search.completed"));

        // An ended run refuses to be cancelled, so a second run is started for that; it is
        // cancelled while still queued and can then be resumed.
        QCOMPARE(d.call("POST", QStringLiteral("/search/runs/") + run + QStringLiteral("/cancel")).status, 409);
        const QString other = d.startRun();
        QCOMPARE(d.call("POST", QStringLiteral("/search/runs/") + other + QStringLiteral("/cancel")).status, 200);
        QCOMPARE(text(d.call("GET", QStringLiteral("/search/runs/") + other).object()["run"].as_object()["status"]), QStringLiteral("cancelled"));
        QCOMPARE(d.call("POST", QStringLiteral("/search/runs/") + other + QStringLiteral("/resume")).status, 200);
        const QString queryId = text(d.call("GET", QStringLiteral("/search/runs/") + other).object()["run"].as_object()["query_id"]);
        // A rerun starts from the stored query and not from the run, so it answers with a run id
        // of its own.
        const QString again = text(d.call("POST", QStringLiteral("/search/queries/") + queryId + QStringLiteral("/rerun")).object()["run_id"]);
        QVERIFY(!again.isEmpty() && again != other);
        QCOMPARE(d.call("GET", QStringLiteral("/search/runs/nope")).status, 404);
    }

    void resultsSortFilterAndPage_data()
    {
        QTest::addColumn<QString>("sort");
        // The field that the sort orders by, which the test uses to compare neighbouring items.
        QTest::addColumn<QString>("key");
        QTest::newRow("relevance") << "relevance" << "score";
        QTest::newRow("deadline") << "deadline" << "deadline_on";
        QTest::newRow("published") << "published" << "published_on";
        QTest::newRow("recent") << "recent" << "added_at";
    }
    void resultsSortFilterAndPage()
    {
        QFETCH(QString, sort);
        QFETCH(QString, key);
        SignedInDouble d;
        // The run is not stepped first: its results can be read as soon as it has been started.
        const QString run = d.startRun();
        const QString base = QStringLiteral("/search/runs/%1/results?sort=%2&limit=30").arg(run, sort);
        auto first = d.call("GET", base).object();
        const auto total = first["total"].as_int64();
        // With 30 to a page, more than 60 results means at least three pages, so the loop below
        // follows a cursor from a middle page too.
        QVERIFY(total > 60);
        QStringList seen;
        std::vector<json::object> all;
        json::object page = first;
        // Follows next_cursor until a page comes without one, which marks the last page. The total
        // must stay the same on every page, as it counts all the results and not those of the
        // page.
        for (;;) {
            for (const auto &item : page["items"].as_array())
                all.push_back(item.as_object());
            seen << idsOf(page);
            QCOMPARE(page["total"].as_int64(), total);
            if (!page.contains("next_cursor"))
                break;
            page = d.call("GET", base + QStringLiteral("&cursor=") + text(page["next_cursor"])).object();
        }
        QCOMPARE(seen.size(), int(total));
        // Both counts are needed: if one item were repeated and another skipped, the length would
        // still equal the total, but the set would be smaller.
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), int(total));
        for (std::size_t i = 1; i < all.size(); ++i) {
            const auto &a = all[i - 1], &b = all[i];
            // Neighbours may tie. Scores go from high to low. Deadlines go from soonest to latest,
            // and items without one come last: if b has a deadline, a must have one too, and not a
            // later one. The other two sorts put the newest first, and there at() requires the
            // field on each item.
            if (key == QLatin1String("score"))
                QVERIFY(a.at("score").as_int64() >= b.at("score").as_int64());
            else if (key == QLatin1String("deadline_on"))
                QVERIFY(!b.contains("deadline_on") || (a.contains("deadline_on") && text(a.at(key.toStdString())) <= text(b.at(key.toStdString()))));
            else
                QVERIFY(text(a.at(key.toStdString())) >= text(b.at(key.toStdString())));
            QVERIFY(!a.contains("days_left") || a.at("days_left").as_int64() >= 0); // expired ones are left out
        }

        auto filtered = d.call("GET", base + QStringLiteral("&min_score=80&badge=verified")).object();
        // Strictly between zero and the unfiltered total, so the filters must drop something and
        // still leave items for the loop to check.
        QVERIFY(filtered["total"].as_int64() > 0 && filtered["total"].as_int64() < total);
        for (const auto &item : filtered["items"].as_array()) {
            QVERIFY(item.as_object().at("score").as_int64() >= 80);
            const auto &badges = item.as_object().at("badges").as_array();
            QVERIFY(std::any_of(badges.begin(), badges.end(), [](const json::value &b) { return text(b) == QLatin1String("verified"); }));
        }
        // An unreadable cursor is refused; falling back to the first page would make a client loop
        // over the same results.
        QCOMPARE(d.call("GET", base + QStringLiteral("&cursor=bogus")).status, 422);
    }

    void criteriaNarrowTheResults()
    {
        SignedInDouble d;
        // The country is sent in lower case and the results carry "CM", so the criterion has to
        // match whatever the case.
        const QString run = d.startRun(R"({"text":"stage","filters":{"categories":["internship"],"countries":["cm"],"include_expired":true}})");
        auto page = d.call("GET", QStringLiteral("/search/runs/%1/results?limit=100").arg(run)).object();
        QVERIFY(page["total"].as_int64() > 0);
        for (const auto &item : page["items"].as_array()) {
            // A prefix test, because a category may go on after its kind, as the catalogue test
            // shows by cutting it at the dot.
            QVERIFY(text(item.as_object().at("category")).startsWith(QLatin1String("internship")));
            QCOMPARE(text(item.as_object().at("country_code")), QStringLiteral("CM"));
        }
    }

    void localSearchSavingAndExports()
    {
        SignedInDouble d;
        // The two words are alternatives: a result may hold either. The check accepts one of them
        // in the title or "stage" in the summary, and prints the title when it fails.
        auto local = d.call("GET", QStringLiteral("/search/local?q=stage%20python")).object();
        QVERIFY(local["total"].as_int64() > 0);
        for (const auto &item : local["items"].as_array()) {
            const QString title = text(item.as_object().at("title")).toLower();
            QVERIFY2(title.contains(QLatin1String("stage")) || title.contains(QLatin1String("python"))
                         || text(item.as_object().at("summary")).toLower().contains(QLatin1String("stage")),
                     qPrintable(title));
        }

        const QString run = d.startRun();
        // The same address is read again after the save, so the item saved here should be the
        // first one there too, now marked as saved.
        const QString id = idsOf(d.call("GET", QStringLiteral("/search/runs/%1/results").arg(run)).object()).first();
        QCOMPARE(d.call("POST", QStringLiteral("/saved"), QByteArray(R"({"opportunity_id":")") + id.toUtf8() + "\"}").status, 201);
        QCOMPARE(d.call("POST", QStringLiteral("/saved"), R"({"opportunity_id":"nope"})").status, 404);
        auto again = d.call("GET", QStringLiteral("/search/runs/%1/results").arg(run)).object();
        QVERIFY(again["items"].as_array()[0].as_object().at("is_saved").as_bool());

        // Only the format changes between the calls; the scope and the run stay the same, so the
        // formats export the same results.
        auto exportAs = [&](const char *format) {
            return d.call("POST", QStringLiteral("/exports"),
                          QByteArray(R"({"format":")") + format + R"(","scope":"filtered_results","run_id":")" + run.toUtf8() + "\"}");
        };
        const Reply csv = exportAs("csv");
        QCOMPARE(csv.status, 200);
        QVERIFY(csv.body.startsWith("id,title,"));
        // Read before the next export is asked for, while the CSV is still the latest one.
        QCOMPARE(csv.body, d.store().lastExport());
        // More than 30 items shows that an export is not cut to the page size used in the paging
        // test.
        QVERIFY(json::parse(exportAs("json").body.toStdString()).as_object().at("items").as_array().size() > 30);
        const Reply pdf = exportAs("pdf");
        QCOMPARE(pdf.status, 200);
        QVERIFY(pdf.body.startsWith("%PDF-"));
        // Trimmed first because a PDF may end with a line break after its end marker.
        QVERIFY(pdf.body.trimmed().endsWith("%%EOF"));
        // A format that is known but not produced answers 501, which differs from a refusal of the
        // request itself.
        QCOMPARE(exportAs("xlsx").status, 501);
    }
};

QTEST_MAIN(TestSearchDouble)
#include "tst_search_double.moc"
