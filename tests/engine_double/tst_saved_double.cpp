// The double's saved-screen routes over real loopback HTTP: the list's filters and its
// order, the board's columns and table (served before "/applications/{id}"), the calendar's
// range and its refusal of bad dates, and the .ics file; the CV tailoring's targets, which are
// the saved items themselves.
#include "signed_in_double.h"
#include "tracking_store.h"

#include "search_store.h"

#include <QtTest>

using namespace tsy::enginedouble;
namespace json = boost::json;

namespace {
// Keeps the ids in the order of the answer, so a comparison with a list checks the order as well
// as the membership. at() and as_array() throw when a key or type is not there, so a wrong answer
// cannot pass as an empty list.
QStringList idsOf(const json::object &answer)
{
    QStringList out;
    for (const auto &item : answer.at("items").as_array())
        out << text(item.as_object().at("id"));
    return out;
}
} // namespace

// Each test, and each data row, builds its own SignedInDouble, so what one saves or deletes is not
// seen by the next and the seeded ids can be written out literally.
class TestSavedDouble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savedList_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        // Both ids are expected in this order, so the row checks the deadline sort along with the
        // archive filter; saved-2 is the archived one and shows up in the next row.
        QTest::newRow("not archived") << "archived=false&sort=deadline" << QStringList{"saved-1", "saved-3"};
        QTest::newRow("archived") << "archived=true&sort=deadline" << QStringList{"saved-2"};
        QTest::newRow("status") << "status=preparing&archived=false" << QStringList{"saved-1"};
        // The first row shows that saved-1 is unarchived too, so its absence here comes from the
        // priority filter alone.
        QTest::newRow("priority medium counts the missing") << "priority=medium&archived=false" << QStringList{"saved-3"};
        QTest::newRow("tag") << "tag=remote&archived=false" << QStringList{"saved-1"};
        QTest::newRow("nothing") << "q=zzzz-nothing&archived=false" << QStringList{};
    }
    void savedList()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        SignedInDouble d;
        // The query is appended as it stands, so a row with spaces or reserved characters must
        // already be percent-encoded.
        const Reply reply = d.call("GET", QStringLiteral("/saved?") + query);
        QCOMPARE(reply.status, 200);
        QCOMPARE(idsOf(reply.object()), ids);
    }

    // GET /tracking/saved lists what was saved, archived items too, and follows each save and
    // removal; a CV is tailored only to an opportunity among them.
    void tailoringTargetsAreTheSavedItems()
    {
        SignedInDouble d;
        // The auto return type makes this a copy of the object, not a reference; the copy lives
        // until the end of the full expression, long enough for text() to read the field.
        const auto opportunityOf = [](const json::value &item) { return item.as_object().at("opportunity").as_object(); };
        const Reply first = d.call("GET", QStringLiteral("/tracking/saved"));
        QCOMPARE(first.status, 200);
        QCOMPARE(idsOf(first.object()), (QStringList{"saved-1", "saved-2", "saved-3"}));
        // Read from the store in process, so the answers over HTTP can be held against the
        // catalogue's own id and title.
        const QString newest = text(d.store().opportunities().back().at("id"));
        const QString title = text(d.store().opportunities().back().at("title"));
        const Reply saved = d.call("POST", QStringLiteral("/saved"), QByteArray(R"({"opportunity_id":")") + newest.toUtf8() + "\"}");
        QCOMPARE(saved.status, 201);
        const QString savedId = text(saved.object()["id"]);
        QVERIFY(d.call("DELETE", QStringLiteral("/saved/saved-3")).status < 300);
        // The array is copied out because the reply is a temporary; a reference into it would
        // dangle on the next line.
        const auto items = d.call("GET", QStringLiteral("/tracking/saved")).object().at("items").as_array();
        // idsOf() expects an object with "items", so the bare array is wrapped again. The new save
        // comes last and saved-3 has gone, while the archived saved-2 stays.
        QCOMPARE(idsOf(json::object{{"items", items}}), (QStringList{"saved-1", "saved-2", savedId}));
        QCOMPARE(text(opportunityOf(items.back()).at("id")), newest);
        QCOMPARE(text(opportunityOf(items.back()).at("title")), title);

        const QString cv = text(d.call("POST", QStringLiteral("/cv/documents"), R"({"title":"Mine","source":"blank"})").object()["id"]);
        // Posts the opportunity id to the tailoring of the one CV made above, so the calls below
        // differ in their target alone.
        const auto tailor = [&](const QString &opportunity) {
            return d.call("POST", QStringLiteral("/cv/documents/") + cv + QStringLiteral("/tailor"),
                          QByteArray::fromStdString(json::serialize(json::object{{"opportunity_id", opportunity.toStdString()}})));
        };
        const Reply made = tailor(newest);
        QCOMPARE(made.status, 200);
        QCOMPARE(text(made.object()["cv"].as_object()["title"]), QStringLiteral("Mine — ") + title);
        // The first answer was taken before the removal, so its index 2 still gives the
        // opportunity of saved-3, which was a valid target until then.
        QCOMPARE(tailor(text(opportunityOf(first.object().at("items").as_array().at(2)).at("id"))).status, 422); // saved-3, removed
        QCOMPARE(tailor(QStringLiteral("opp-1")).status, 422);
        // The last argument, false, sends the call without the session.
        QCOMPARE(d.call("GET", QStringLiteral("/tracking/saved"), {}, false).status, 401);
    }

    void listItemsCarryProgressAndStatus()
    {
        SignedInDouble d;
        auto &tracking = d.server.data<TrackingDouble>();
        // The items are added in process before any request has been made, so the seeding that a
        // request would otherwise bring about is done by hand first.
        tracking.seedFrom(d.store());
        const auto ids = tracking.addGeneratedItems(3);
        QCOMPARE(int(ids.size()), 3);
        // The query mixes upper and lower case and must still find exactly the three added items,
        // without the seeded ones.
        const auto answer = d.call("GET", QStringLiteral("/saved?q=generated%20OPPORTUNITY&archived=false&sort=deadline")).object();
        const auto &items = answer.at("items").as_array();
        QCOMPARE(items.size(), std::size_t(3));
        // Soonest deadline first.
        QString previous;
        for (const auto &v : items) {
            const auto &item = v.as_object();
            const QString deadline = text(item.at("opportunity").as_object().at("deadline_on"));
            // Compared as text, which follows date order for year-month-day strings. The empty
            // starting value sorts before any deadline, so the first item passes, and equal
            // deadlines are allowed.
            QVERIFY(previous <= deadline);
            previous = deadline;
            QCOMPARE(item.at("checklist_progress").as_object().at("total").as_int64(), 5);
            // at() throws if an item has no application, so this also checks that each generated
            // item carries one.
            QVERIFY(!text(item.at("application").as_object().at("status")).isEmpty());
        }
    }

    void board()
    {
        SignedInDouble d;
        const Reply reply = d.call("GET", QStringLiteral("/applications/board"));
        QCOMPARE(reply.status, 200);
        // Kept in a local because the references taken below point into it.
        const auto answer = reply.object();
        const auto &columns = answer.at("columns").as_array();
        // The columns are read by position, so adding a status or changing their order means
        // changing the count and the indexes here.
        QCOMPARE(columns.size(), std::size_t(11));
        QCOMPARE(text(columns[0].as_object().at("status")), QStringLiteral("discovered"));
        QCOMPARE(text(columns[2].as_object().at("status")), QStringLiteral("preparing"));
        const auto &preparing = columns[2].as_object().at("items").as_array();
        QCOMPARE(preparing.size(), std::size_t(1));
        QCOMPARE(text(preparing[0].as_object().at("application_id")), QStringLiteral("app-1"));
        // The table is keyed by the status a move starts from; its entries are the statuses it may
        // lead to, here two from "ready".
        const auto &moves = answer.at("transitions").as_object().at("ready").as_array();
        QCOMPARE(moves.size(), std::size_t(2));
        QCOMPARE(text(moves[0]), QStringLiteral("submitted"));
    }

    void calendar_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::newRow("a month") << "start=2026-05-01&end=2026-05-31" << 200;
        QTest::newRow("no end") << "start=2026-05-01" << 400;
        // 30 February must be refused, not rolled over into March.
        QTest::newRow("not a day") << "start=2026-02-30&end=2026-03-31" << 400;
        QTest::newRow("reversed") << "start=2026-05-31&end=2026-05-01" << 400;
    }
    void calendar()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        SignedInDouble d;
        const Reply reply = d.call("GET", QStringLiteral("/applications/calendar?") + query);
        QCOMPARE(reply.status, status);
        // A refused range has no items to read, so the rows expecting 400 end here.
        if (status != 200)
            return;
        // The seeded call on 4 May 2026 is in May.
        bool call = false;
        // Named so that the array outlives the loop header; looping straight over a temporary's
        // member would leave the range dangling.
        const json::object answer = reply.object();
        for (const auto &item : answer.at("items").as_array())
            call = call || text(item.as_object().at("type")) == QLatin1String("call");
        QVERIFY(call);
    }

    void ics()
    {
        SignedInDouble d;
        const Reply reply = d.call("GET", QStringLiteral("/applications/calendar.ics"));
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.body.startsWith("BEGIN:VCALENDAR\r\n"));
        // The trailing Z marks UTC, so this is 13:30 UTC on 4 May 2026. The line ending is part of
        // the match because iCalendar lines end in CRLF.
        QVERIFY(reply.body.contains("DTSTART:20260504T133000Z\r\n"));
    }
};

QTEST_MAIN(TestSavedDouble)
#include "tst_saved_double.moc"
