// The double's tracking family over real loopback HTTP: saving shared with the search
// results, the seeded items, status moves within the one table (refusals and history),
// the one-change rule of PATCH, tags, checklist, documents, events, notes and unknown ids.
#include "signed_in_double.h"
#include "tracking_store.h"

#include <QtTest>

using namespace tsy::enginedouble;
namespace json = boost::json;

// Each test and each data row has a double of its own, so changes to app-1 or saved-1 do not reach
// the next one. The tracking items are seeded by the first request, which matters to tests that
// read the store directly.
class TestTrackingDouble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savingGivesAnApplicationInDiscovered()
    {
        SignedInDouble d;
        // Taken from the search store in process; the same store is asked below whether it counts
        // the opportunity as saved.
        const QString opportunity = text(d.store().opportunities().at(10).at("id"));
        const Reply saved = d.call("POST", QStringLiteral("/saved"), QByteArray(R"({"opportunity_id":")") + opportunity.toUtf8() + "\"}");
        QCOMPARE(saved.status, 201);
        const QString id = text(saved.object()["id"]);
        // Saving goes through a tracking route, yet the search store must know of it, since that
        // is where the results get their saved mark.
        QVERIFY(d.store().savedIds().count(opportunity));
        // Saving again gives the same item.
        QCOMPARE(text(d.call("POST", QStringLiteral("/saved"), QByteArray(R"({"opportunity_id":")") + opportunity.toUtf8() + "\"}")
                          .object()["id"]),
                 id);
        auto item = d.call("GET", QStringLiteral("/saved/") + id).object();
        QCOMPARE(text(item["opportunity"].as_object()["id"]), opportunity);
        // The saved item only leads to its application; the status and the allowed moves are read
        // from the application's own record.
        const QString app = text(item["application"].as_object()["id"]);
        auto record = d.call("GET", QStringLiteral("/applications/") + app).object();
        QCOMPARE(text(record["status"]), QStringLiteral("discovered"));
        // Four moves lead out of "discovered"; a change to the table of moves has to be carried
        // over here.
        QCOMPARE(record["allowed_transitions"].as_array().size(), std::size_t(4));
        // Stopping forgets it everywhere.
        QCOMPARE(d.call("DELETE", QStringLiteral("/saved/") + id).status, 204);
        QVERIFY(!d.store().savedIds().count(opportunity));
        QCOMPARE(d.call("GET", QStringLiteral("/saved/") + id).status, 404);
        // The application has no life of its own: removing the saved item removes it too, so both
        // ids answer 404.
        QCOMPARE(d.call("GET", QStringLiteral("/applications/") + app).status, 404);
    }

    void seeded()
    {
        SignedInDouble d;
        auto first = d.call("GET", QStringLiteral("/saved/saved-1")).object();
        QCOMPARE(text(first["application"].as_object()["id"]), QStringLiteral("app-1"));
        auto app = d.call("GET", QStringLiteral("/applications/app-1")).object();
        bool requirement = false;
        for (const auto &item : app["checklist"].as_array())
            requirement = requirement || text(item.as_object().at("origin")) == QLatin1String("requirement");
        // At least one checklist item must come from the opportunity's requirements; the others
        // may have another origin.
        QVERIFY(requirement);
        const auto &size = app["documents"].as_array()[0].as_object().at("file_size");
        // The size is a JSON double with a fraction, so a reader that insists on an integer, as
        // as_int64() does, would fail on it.
        QVERIFY(size.is_double() && size.get_double() != std::floor(size.get_double()));
        // Archived is answered as the number 1, whereas PATCH accepts only a JSON boolean for it.
        QCOMPARE(d.call("GET", QStringLiteral("/saved/saved-2")).object()["archived"].as_int64(), 1);
        // A saved item may have no application at all, so readers must test for the key before
        // using it.
        QVERIFY(!d.call("GET", QStringLiteral("/saved/saved-3")).object().contains("application"));
    }

    void moves()
    {
        SignedInDouble d;
        d.call("GET", QStringLiteral("/saved/saved-1")); // seeds: app-1 is "preparing"
        // "preparing" does not lead to "accepted", so the move is refused as a conflict with the
        // current state, although the status itself is a known one.
        const Reply refused = d.call("POST", QStringLiteral("/applications/app-1/status"), R"({"status":"accepted"})");
        QCOMPARE(refused.status, 409);
        QCOMPARE(text(refused.object()["code"]), QStringLiteral("invalid_transition"));
        // Counted after the refusal and before the accepted move, so the check below does not
        // depend on how many entries the seed has.
        const auto historyBefore = d.call("GET", QStringLiteral("/applications/app-1")).object()["history"].as_array().size();
        const Reply moved = d.call("POST", QStringLiteral("/applications/app-1/status"),
                                   R"({"status":"submitted","submitted_on":"2026-03-03"})");
        QCOMPARE(moved.status, 200);
        auto record = d.call("GET", QStringLiteral("/applications/app-1")).object();
        QCOMPARE(text(record["status"]), QStringLiteral("submitted"));
        QCOMPARE(record["history"].as_array().size(), historyBefore + 1);
        // History grows at the end, so the latest move is the last entry.
        QCOMPARE(text(record["history"].as_array().back().as_object().at("to_status")), QStringLiteral("submitted"));
        // Compared with the table itself and not with a number, so this line holds when moves are
        // added to "submitted".
        QCOMPARE(record["allowed_transitions"].as_array().size(), TrackingDouble::allowedTransitions(QStringLiteral("submitted")).size());
        QCOMPARE(d.call("POST", QStringLiteral("/applications/nope/status"), R"({"status":"ready"})").status, 404);
    }

    void patchTakesOneChange_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("priority") << QByteArray(R"({"priority":"low"})") << 200;
        // The reason belongs to the interest, so these two keys count as one change.
        QTest::newRow("ineligible with reason") << QByteArray(R"({"interest":"ineligible","ineligible_reason":"far"})") << 200;
        QTest::newRow("deadline") << QByteArray(R"({"personal_deadline":"2027-01-31"})") << 200;
        QTest::newRow("archived") << QByteArray(R"({"archived":true})") << 200;
        // Each key is valid alone, as the rows above show; it is the pair that is refused.
        QTest::newRow("two keys") << QByteArray(R"({"priority":"low","archived":true})") << 422;
        QTest::newRow("none") << QByteArray("{}") << 422;
        // A reason goes only with "ineligible"; with another interest the whole change is refused.
        QTest::newRow("reason with another interest") << QByteArray(R"({"interest":"undecided","ineligible_reason":"x"})") << 422;
        QTest::newRow("unknown priority") << QByteArray(R"({"priority":"urgent"})") << 422;
        // A number does not stand in for a boolean, even though GET gives archived as 1.
        QTest::newRow("archived as 1") << QByteArray(R"({"archived":1})") << 422;
    }
    void patchTakesOneChange()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        SignedInDouble d;
        // PATCH is the first request this double gets, so it must find the seeded saved-1 without
        // an earlier GET.
        QCOMPARE(d.call("PATCH", QStringLiteral("/saved/saved-1"), body).status, status);
    }

    void unknownIds_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("saved") << QByteArray("GET") << "/saved/nope" << QByteArray();
        // The bodies in these rows are well formed, so the 404 comes from the id; this one is
        // accepted for saved-1 in the PATCH test.
        QTest::newRow("patch") << QByteArray("PATCH") << "/saved/nope" << QByteArray(R"({"priority":"low"})");
        QTest::newRow("tags") << QByteArray("PUT") << "/saved/nope/tags" << QByteArray(R"({"names":[]})");
        // Here the saved item exists and only the inner id is unknown, so both parts of the path
        // have to be looked up.
        QTest::newRow("checklist item") << QByteArray("PATCH") << "/saved/saved-1/checklist/999" << QByteArray(R"({"is_done":true})");
        // Checklist ids are numbers, but one that cannot be read as a number counts as unknown and
        // not as a malformed request.
        QTest::newRow("checklist item not a number") << QByteArray("DELETE") << "/saved/saved-1/checklist/x" << QByteArray();
        QTest::newRow("document") << QByteArray("GET") << "/saved/saved-1/documents/nope" << QByteArray();
        QTest::newRow("event") << QByteArray("PATCH") << "/applications/app-1/events/nope" << QByteArray(R"({"done":true})");
        QTest::newRow("note") << QByteArray("DELETE") << "/saved/saved-1/notes/nope" << QByteArray();
        QTest::newRow("notes") << QByteArray("GET") << "/saved/nope/notes" << QByteArray();
        QTest::newRow("contact") << QByteArray("PUT") << "/applications/nope/contact" << QByteArray(R"({"name":"","email":"","phone":""})");
    }
    void unknownIds()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        SignedInDouble d;
        QCOMPARE(d.call(verb, path, body).status, 404);
    }

    void tagsAndLists()
    {
        SignedInDouble d;
        // The repeated "a" counts once. With "b" also on saved-2, the list below holds two tags,
        // "a" and then "b", and the count of "b" is 2.
        QCOMPARE(d.call("PUT", QStringLiteral("/saved/saved-1/tags"), R"({"names":["a","b","a"]})").status, 200);
        QCOMPARE(d.call("PUT", QStringLiteral("/saved/saved-2/tags"), R"({"names":["b"]})").status, 200);
        auto tags = d.call("GET", QStringLiteral("/tags")).object()["items"].as_array();
        QCOMPARE(tags.size(), std::size_t(2));
        QCOMPARE(text(tags[1].as_object().at("name")), QStringLiteral("b"));
        QCOMPARE(tags[1].as_object().at("count").as_int64(), 2);
        // Names must be strings; a number among them refuses the request.
        QCOMPARE(d.call("PUT", QStringLiteral("/saved/saved-1/tags"), R"({"names":[1]})").status, 422);

        QCOMPARE(d.call("POST", QStringLiteral("/saved/saved-1/checklist"), R"({"label":"Passport"})").status, 201);
        auto checklist = d.call("GET", QStringLiteral("/applications/app-1")).object()["checklist"].as_array();
        // The new item is appended to the checklist, so its id is read from the last entry. The
        // list comes from the application, while changes to it go through the saved item's path.
        const auto id = checklist.back().as_object().at("id").as_int64();
        QCOMPARE(d.call("PATCH", QStringLiteral("/saved/saved-1/checklist/%1").arg(id), R"({"is_done":true})").status, 200);
        QCOMPARE(d.call("DELETE", QStringLiteral("/saved/saved-1/checklist/%1").arg(id)).status, 204);

        // A title of blanks alone counts as empty, so it is refused although the key is there.
        QCOMPARE(d.call("POST", QStringLiteral("/applications/app-1/events"), R"({"event_type":"call","title":" "})").status, 422);
        QCOMPARE(d.call("POST", QStringLiteral("/applications/app-1/events"), R"({"event_type":"call","title":"Call"})").status, 201);
        QCOMPARE(d.call("POST", QStringLiteral("/saved/saved-1/notes"), R"({"body":"Hello"})").status, 201);
        // One note was posted here, so the other comes from the seed.
        QCOMPARE(d.call("GET", QStringLiteral("/saved/saved-1/notes")).object()["items"].as_array().size(), std::size_t(2));
        QCOMPARE(d.call("PUT", QStringLiteral("/applications/app-1/contact"), R"({"name":"A","email":"","phone":""})").status, 200);
        // All three fields must be sent: an empty string is accepted, as in the call before, but
        // an absent key is refused.
        QCOMPARE(d.call("PUT", QStringLiteral("/applications/app-1/contact"), R"({"name":"A"})").status, 422);
    }

    void documentsRoundTrip()
    {
        SignedInDouble d;
        // Seeds the store before it is read in process; without this request there would be no
        // app-1 record to dereference.
        d.call("GET", QStringLiteral("/saved/saved-1"));
        // A copy, so it does not depend on the store's record once the document is deleted below.
        const json::object app = *d.server.data<TrackingDouble>().applicationRecord(QStringLiteral("app-1"));
        const QString id = text(app.at("documents").as_array()[0].as_object().at("id"));
        const Reply bytes = d.call("GET", QStringLiteral("/saved/saved-1/documents/") + id);
        QCOMPARE(bytes.status, 200);
        // The bytes served must equal the stored ones exactly, not merely have the same length.
        QCOMPARE(bytes.body, *d.server.data<TrackingDouble>().storedDocument(id));
        QCOMPARE(d.call("DELETE", QStringLiteral("/saved/saved-1/documents/") + id).status, 204);
        // The saved item still exists, so this 404 is about the deleted document alone.
        QCOMPARE(d.call("GET", QStringLiteral("/saved/saved-1/documents/") + id).status, 404);
    }

    void needsTheSession()
    {
        SignedInDouble d;
        // The id is a seeded one, so the 401 comes from the absent session and not from the item.
        QCOMPARE(d.call("GET", QStringLiteral("/saved/saved-1"), {}, false).status, 401);
    }
};

QTEST_MAIN(TestTrackingDouble)
#include "tst_tracking_double.moc"
