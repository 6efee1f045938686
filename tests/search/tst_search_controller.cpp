// The search controller against the engine double: interpretation, the start of a run,
// the poll and the events that follow it, the end of a run and its first page, further
// pages, the stored-results search, and the answers that come late or fail.
#include "search_fixture.h"

#include "ai_store.h"

#include "accounts/auth_controller.h"
#include "double_control.h"
#include "engine_connection/api_exception.h"
#include "kit/format/json_readers.h"
#include "platform/async/async.h"

#include <QtTest>

using namespace tsy;
using namespace tsy::search;
using tsy::testing::SearchFixture;
using tsy::testing::run;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {

// The body must be valid JSON with an object at its root: json::parse raises an exception on
// malformed text, so a broken request never passes for an empty object.
json::object parse(const QByteArray &bytes) { return json::parse(bytes.toStdString()).as_object(); }

// The parameters keep the order in which they were sent, so comparing this text checks their order
// as well as their names and values.
QString queryOf(const enginedouble::Request &r) { return r.query.toString(QUrl::FullyDecoded); }

// The ids keep the order of the items, so comparing two lists shows both that the same results are
// there and that none has moved.
QStringList idsOf(const std::vector<search::SearchResult> &items)
{
    QStringList ids;
    for (const auto &item : items)
        ids << kit::readStringOr(item.whole.json(), "id");
    return ids;
}

// Waits a few poll intervals, letting whatever is due arrive.
void settle(int polls = 4) { QTest::qWait(int(SearchFixture::kPoll.count()) * polls); }

} // namespace

// Each test builds its own SearchFixture, so no run, request count or state passes from one to the
// next. A call under run() is followed directly by checks on its effect, while async::spawn is
// used where the test has to act before the call has ended. Requests are counted on the engine
// double, which is how a test proves that something was not sent.
class TestSearchController : public QObject {
    Q_OBJECT

private slots:
    // The row names are part of the setup: interpretation() compares the current tag with "AI
    // switched off" and "consent required" to prepare the engine double. Renaming one of these
    // rows here alone would change what it tests.
    void interpretation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("useAi");
        QTest::addColumn<bool>("consentRequired");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<bool>("byAi");
        QTest::newRow("blank text sends nothing") << "   " << true << false << 0 << "SearchStage.idle" << false;
        // The spaces around the sentence check the trimming: both the request body and the stored
        // queryText are expected as "stage à Douala".
        QTest::newRow("AI interpretation") << "  stage à Douala " << true << false << 1 << "SearchStage.editing" << true;
        QTest::newRow("rules interpretation") << "stage à Douala" << false << false << 1 << "SearchStage.editing" << false;
        QTest::newRow("consent required") << "stage à Douala" << true << true << 1 << "SearchStage.idle" << false;
        // AI is asked for (true) but the result is not marked as made by AI (false), which sets
        // this row apart from the rules row above, where AI was not asked for.
        QTest::newRow("AI switched off") << "stage à Douala" << true << false << 1 << "SearchStage.editing" << false;
    }
    void interpretation()
    {
        QFETCH(QString, text);
        QFETCH(bool, useAi);
        QFETCH(int, requests);
        SearchFixture f;
        // Switched off, AI is not used even when asked for: the rules interpret, without consent.
        const bool switchedOff = QTest::currentDataTag() == QLatin1String("AI switched off");
        f.server->data<enginedouble::AiStore>().setEnabled(!switchedOff);
        // Consent is demanded in the switched-off row too. The row still expects the editing stage
        // and criteria, which proves that the demand has no effect once AI is off.
        f.store().setAiConsentRequired(switchedOff || QTest::currentDataTag() == QLatin1String("consent required"));
        run(f.controller()->interpretQuery(text, useAi));
        QCOMPARE(f.count("POST", QStringLiteral("/search/interpret")), requests);
        const SearchState s = f.searchState();
        QTEST(toString(s.stage), "stage");
        QTEST(s.interpretedByAi, "byAi");
        QVERIFY(!s.error);
        // The blank row has to leave here, since the lines below take the first interpret request
        // and none was sent.
        if (requests == 0) {
            QVERIFY(s.queryText.isEmpty() && !s.filters);
            return;
        }
        const auto body = parse(f.received("POST", QStringLiteral("/search/interpret")).first().body);
        QCOMPARE(body.at("text").as_string(), "stage à Douala");
        // The user's choice is sent as it stands. In the switched-off row the body still says
        // true, and the fall back to the rules shows in the state, through interpretedByAi.
        QCOMPARE(body.at("use_ai").as_bool(), useAi);
        QCOMPARE(s.queryText, QStringLiteral("stage à Douala"));
        QFETCH(bool, consentRequired);
        if (consentRequired) {
            // An answer that asks for consent brings no criteria. What the state holds instead is
            // the request itself, with the purpose and the provider to name to the user.
            QVERIFY(!s.filters);
            QVERIFY(s.consentRequest);
            QCOMPARE(kit::readStringList(s.consentRequest->json(), "purposes"), QStringList{QStringLiteral("query_interpretation")});
            QCOMPARE(kit::readStringOr(s.consentRequest->json(), "provider_id"), QStringLiteral("cloud"));
            QVERIFY(!kit::readStringOr(s.consentRequest->json(), "provider_name").isEmpty());
            // clearConsentRequest returns the state after the change, so the check reads the
            // returned value without asking for the state again.
            QVERIFY(!f.controller()->clearConsentRequest().consentRequest);
        } else {
            // The two criteria come from the sentence: "stage" gives the internship category and
            // "Douala" gives the country CM.
            QCOMPARE(kit::readStringList(s.filters->json(), "categories"), QStringList{QStringLiteral("internship")});
            QCOMPARE(kit::readStringList(s.filters->json(), "countries"), QStringList{QStringLiteral("CM")});
        }
    }

    // The first interpretation must succeed so that there are criteria to lose. Consent is
    // therefore demanded after it, and the second sentence is the one that is stopped.
    void failedInterpretationKeepsTheCriteria()
    {
        SearchFixture f;
        f.server->data<enginedouble::AiStore>().setEnabled(true);
        run(f.controller()->interpretQuery(QStringLiteral("stage")));
        const auto before = f.searchState().filters;
        QVERIFY(before);
        f.store().setAiConsentRequired(true);
        run(f.controller()->interpretQuery(QStringLiteral("bourse")));
        QCOMPARE(toString(f.searchState().stage), QStringLiteral("SearchStage.idle"));
        QCOMPARE(f.searchState().filters, before);
        QVERIFY(f.searchState().consentRequest);
        // Without AI no consent is needed, so the same sentence now goes through. The pending
        // request disappears, and the scholarship category read from "bourse" replaces the
        // criteria kept until then.
        run(f.controller()->interpretQuery(QStringLiteral("bourse"), false));
        QVERIFY(!f.searchState().consentRequest);
        QCOMPARE(kit::readStringList(f.searchState().filters->json(), "categories"), QStringList{QStringLiteral("scholarship")});
    }

    void startSendsTextAndCriteria()
    {
        SearchFixture f;
        QVERIFY(f.startRun().isEmpty() == false);
        // Resetting drops the criteria left by startRun. The start that follows has nothing to
        // send, so the count stays at the one request made by startRun.
        f.controller()->resetSearch();
        run(f.controller()->startSearchRun()); // no criteria: nothing
        QCOMPARE(f.count("POST", QStringLiteral("/search/runs")), 1);

        run(f.controller()->interpretQuery(QStringLiteral("stage récent à Douala")));
        json::object edited = f.searchState().filters->json();
        edited["radius_km"] = 25; // a key no editor knows
        f.controller()->setSearchFilters(edited);
        run(f.controller()->startSearchRun());
        const auto body = parse(f.received("POST", QStringLiteral("/search/runs")).last().body);
        // The whole body is compared, so a missing or additional key would fail here. The key that
        // no editor knows has to reach the engine unchanged along with the others.
        QCOMPARE(body, (json::object{{"text", "stage récent à Douala"}, {"filters", edited}}));
        // Starting a run leaves the edited criteria in the state, so they can be edited again for
        // a next run.
        QCOMPARE(f.searchState().filters, std::optional<SearchFilters>(edited));
    }

    void queuedRunIsPolledUntilItEnds()
    {
        SearchFixture f;
        const QString id = f.startRun();
        QCOMPARE(searchRunStatus(f.searchState()), QStringLiteral("queued"));
        QCOMPARE(toString(f.searchState().stage), QStringLiteral("SearchStage.running"));
        QVERIFY(f.controller()->polling());
        QVERIFY(waitUntil([&] { return f.runReads(id) >= 4; })); // the load, then one per tick
        // Results are read when the run has ended, not while it is queued, however many times the
        // run itself has been polled.
        QCOMPARE(f.resultReads(id), 0);

        f.finishRun(id);
        QVERIFY(!f.controller()->polling());
        QCOMPARE(searchRunStatus(f.searchState()), QStringLiteral("partial"));
        settle();
        // The end of the run brings one results read. Waiting a few intervals first gives a second
        // read, if there were one, the time to show up.
        QCOMPARE(f.resultReads(id), 1);
        // The count is taken after the end and compared again after more intervals. An equal
        // number shows that no tick is left running, beyond what polling() reports.
        const int reads = f.runReads(id);
        settle();
        QCOMPARE(f.runReads(id), reads);
    }

    // The status doubles as the row name. "odd" stands for a status the controller does not know:
    // it counts as ended, because otherwise such a run would be polled without end.
    void endedRunReadsItsFirstPageOnce_data()
    {
        QTest::addColumn<QString>("status");
        for (const char *status : {"completed", "partial", "failed", "cancelled", "odd"})
            QTest::newRow(status) << status;
    }
    void endedRunReadsItsFirstPageOnce()
    {
        QFETCH(QString, status);
        // A new run takes the status set on the store, so it has already ended when it is first
        // loaded. That is why polling is expected to be off directly after the start.
        SearchFixture f;
        f.store().setNewRunStatus(status);
        // Sort and filters chosen before the run are the ones its results are read with.
        run(f.controller()->setResultSort(QStringLiteral("deadline")));
        run(f.controller()->setMinimumRelevance(40));
        const QString id = f.startRun();
        QVERIFY(!f.controller()->polling());
        QCOMPARE(toString(f.searchState().stage), QStringLiteral("SearchStage.done"));
        settle();
        const auto reads = f.received("GET", QStringLiteral("/search/runs/") + id + QStringLiteral("/results"));
        QCOMPARE(reads.size(), 1);
        // The text fixes the order of the parameters too: sort, limit, then min_score, which is
        // present because a minimum was chosen.
        QCOMPARE(queryOf(reads.first()), QStringLiteral("sort=deadline&limit=30&min_score=40"));
        // The one read of the run is its load. Since the run has already ended at that point, no
        // tick follows.
        QCOMPARE(f.runReads(id), 1);
    }

    void firstPageUsesRelevanceByDefault()
    {
        SearchFixture f;
        f.store().setNewRunStatus(QStringLiteral("completed"));
        const QString id = f.startRun();
        const auto reads = f.received("GET", QStringLiteral("/search/runs/") + id + QStringLiteral("/results"));
        QCOMPARE(reads.size(), 1);
        // With no minimum chosen, min_score is left out of the query instead of being sent empty
        // or as zero.
        QCOMPARE(queryOf(reads.first()), QStringLiteral("sort=relevance&limit=30"));
        const SearchState s = f.searchState();
        QCOMPARE(int(s.items.size()), 30);
        // The total is that of the whole run, not of the page, so it exceeds the 30 items held.
        // The cursor is what allows a further page to be asked for.
        QVERIFY(s.total > 30 && s.nextCursor);
    }

    void eventsOfThisRunRefreshIt()
    {
        SearchFixture f;
        // The poll interval is raised to a minute before the run starts. No tick can then fall
        // within the test, and each additional read counted below must come from an event.
        f.container->overrideWith(search::searchPollIntervalProvider, [](cells::Ref) { return std::chrono::milliseconds(60000); });
        const QString id = f.startRun();
        // Events are pushed once the hub has an open stream, so that there is a listener to
        // receive them.
        QVERIFY(waitUntil([&] { return enginedouble::eventHub(*f.server).openCount() > 0; }));
        const int reads = f.runReads(id);
        // Two events that must not cause a read: the right type with another run's id, then this
        // run's id with a type that does not concern it. Both are pushed before the wait, so one
        // unchanged count covers both.
        enginedouble::eventHub(*f.server).push(QStringLiteral("job.progress"), json::object{{"run_id", "run-other"}});
        enginedouble::eventHub(*f.server).push(QStringLiteral("operations.changed"), json::object{{"run_id", id.toStdString()}});
        settle();
        QCOMPARE(f.runReads(id), reads);
        enginedouble::eventHub(*f.server).push(QStringLiteral("job.progress"), json::object{{"run_id", id.toStdString()}});
        QVERIFY(waitUntil([&] { return f.runReads(id) == reads + 1; }));
        // The second wait shows that one event causes exactly one read, since a repeated read
        // would arrive during it.
        settle();
        QCOMPARE(f.runReads(id), reads + 1);
    }

    void showMoreAppendsOnce()
    {
        SearchFixture f;
        f.store().setNewRunStatus(QStringLiteral("completed"));
        const QString id = f.startRun();
        const SearchState first = f.searchState();
        // Two presses while the page is on its way read it once.
        auto c = f.controller();
        // The call is spawned, not run to its end, so loadingMore is already set when the second
        // press comes. That press finds the flag and returns without a request.
        async::spawn(QStringLiteral("more"), [c] { return c->loadMoreResults(); });
        QVERIFY(f.searchState().loadingMore);
        run(c->loadMoreResults());
        QVERIFY(waitUntil([&] { return !f.searchState().loadingMore; }));
        const SearchState second = f.searchState();
        // Two reads: the first page at the start of the run and one further page for the two
        // presses.
        QCOMPARE(f.resultReads(id), 2);
        QCOMPARE(queryOf(f.received("GET", QStringLiteral("/search/runs/") + id + QStringLiteral("/results")).last()),
                 QStringLiteral("sort=relevance&cursor=%1&limit=30").arg(*first.nextCursor));
        // Two pages of 30 give 60 items. The first 30 ids must be those of the first page in the
        // same order, so the new page is added at the end and replaces nothing.
        QCOMPARE(int(second.items.size()), 60);
        QCOMPARE(idsOf(second.items).mid(0, 30), idsOf(first.items));
        QCOMPARE(second.total, first.total);
        // To the end: the last page has no cursor, and one more press reads nothing.
        while (f.searchState().nextCursor)
            run(c->loadMoreResults());
        QCOMPARE(int(f.searchState().items.size()), f.searchState().total);
        const int reads = f.resultReads(id);
        run(c->loadMoreResults());
        QCOMPARE(f.resultReads(id), reads);
        // A late event of the ended run never reads page one over the appended pages.
        enginedouble::eventHub(*f.server).push(QStringLiteral("search.completed"), json::object{{"run_id", id.toStdString()}});
        // The run has been read twice at this point: its load at the start, then the refresh
        // caused by the event. Waiting for the second read ensures that the event was handled
        // before the results count is checked.
        QVERIFY(waitUntil([&] { return f.runReads(id) == 2; }));
        settle();
        QCOMPARE(f.resultReads(id), reads);
        QCOMPARE(int(f.searchState().items.size()), f.searchState().total);
    }

    void storedResultsSearch()
    {
        SearchFixture f;
        run(f.controller()->searchStoredResults()); // empty sentence, no keywords: nothing
        QCOMPARE(f.count("GET", QStringLiteral("/search/local")), 0);

        f.store().setNewRunStatus(QStringLiteral("completed"));
        // A minimum is set here so that its absence after the stored search means something: that
        // search has to clear it, while interpreting and starting a run keep it, as the check on
        // 60 shows.
        run(f.controller()->setMinimumRelevance(60));
        run(f.controller()->interpretQuery(QStringLiteral(" stage ")));
        f.startRun(json::object{{"keywords", json::array{"  ", "python"}}});
        QCOMPARE(f.searchState().minScore, std::optional<int>(60));
        run(f.controller()->searchStoredResults());
        const auto local = f.received("GET", QStringLiteral("/search/local"));
        QCOMPARE(local.size(), 1);
        // The query joins the sentence and the keywords with single spaces. " stage " is trimmed,
        // the blank keyword is skipped and "python" is added, which gives "stage python".
        QCOMPARE(local.first().query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("stage python"));
        const SearchState s = f.searchState();
        QVERIFY(s.localResults);
        QCOMPARE(toString(s.stage), QStringLiteral("SearchStage.done"));
        // Stored results belong to no run, so the run, its minimum and its badge are cleared, and
        // the sort goes back to relevance.
        QVERIFY(!s.run && !s.minScore && !s.badge);
        QCOMPARE(s.sort, QStringLiteral("relevance"));
        QVERIFY(s.total > 0);

        // Reopening a run shows its results as run results again.
        const QString id = f.store().lastRunId();
        run(f.controller()->openSearchRun(id));
        QVERIFY(!f.searchState().localResults);
        QCOMPARE(searchRunId(f.searchState()), std::optional<QString>(id));
    }

    void savingMarksTheItemWithoutReading()
    {
        SearchFixture f;
        f.store().setNewRunStatus(QStringLiteral("completed"));
        f.startRun();
        // The second item is saved and the first serves as the control: marking the whole list, or
        // always the first item, would fail one of the two checks below.
        const QString id = kit::readStringOr(f.searchState().items.at(1).whole.json(), "id");
        run(f.controller()->saveResultOpportunity(id));
        QVERIFY(kit::readBool(f.searchState().items.at(1).whole.json(), "is_saved"));
        QVERIFY(!kit::readBool(f.searchState().items.at(0).whole.json(), "is_saved"));
        // The count stays at the first page read. The mark is made on the item already held, so
        // the pages loaded so far stay in place.
        QCOMPARE(f.resultReads(f.store().lastRunId()), 1); // no refetch
        // The engine double has recorded the save as well, so the mark on the item is not a change
        // on the screen alone.
        QVERIFY(f.store().savedIds().count(id));
    }

    void rerunAndOpenFailures()
    {
        SearchFixture f;
        // Both failures come before there is a run. The stage has to return to idle with the
        // engine's code kept, instead of staying in a running state that nothing would end.
        run(f.controller()->rerunSavedQuery(QStringLiteral("query-missing")));
        QCOMPARE(toString(f.searchState().stage), QStringLiteral("SearchStage.idle"));
        QCOMPARE(searchErrorCode(f.searchState()), QStringLiteral("not_found"));
        run(f.controller()->openSearchRun(QStringLiteral("run-missing")));
        QCOMPARE(toString(f.searchState().stage), QStringLiteral("SearchStage.idle"));
        QCOMPARE(searchErrorCode(f.searchState()), QStringLiteral("not_found"));

        const QString id = f.startRun();
        const QString queryId = f.searchState().run->queryId;
        // Running a saved query again creates a new run with its own id. It also clears the
        // not_found error left by the failures above and starts the poll.
        run(f.controller()->rerunSavedQuery(queryId));
        QVERIFY(searchRunId(f.searchState()) != std::optional<QString>(id));
        QVERIFY(!f.searchState().error);
        QVERIFY(f.controller()->polling());
        // The rerun is still being polled when the reset comes, so this checks that resetting
        // stops the timer as well as emptying the state.
        f.controller()->resetSearch();
        QVERIFY(!f.controller()->polling());
        QCOMPARE(toString(f.searchState().stage), QStringLiteral("SearchStage.idle"));
        QVERIFY(!f.searchState().run && f.searchState().items.empty());
    }

    // --- answers that come late or fail

    void lateRefreshOfAnOlderRunIsDropped()
    {
        SearchFixture f;
        const QString a = f.startRun();
        testing::doubleControl(*f.server, QStringLiteral("delay"), R"({"method":"GET","path":"/api/v1/search/runs/{id}","ms":400})");
        const int reads = f.runReads(a);
        // A request is counted when it arrives, while its answer is still held. The wait therefore
        // ends with a read of A pending, which is the situation needed before B starts.
        QVERIFY(waitUntil([&] { return f.runReads(a) > reads; })); // a tick of A, held back
        // The delay is lifted before B starts, so B's own reads are answered promptly and overtake
        // the answer held for A.
        testing::doubleControl(*f.server, QStringLiteral("delay"), R"({"method":"GET","path":"/api/v1/search/runs/{id}","ms":0})");
        const QString b = f.startRun();
        QVERIFY(a != b);
        const int readsOfA = f.runReads(a);
        // The wait is longer than the 400 ms delay, so A's answer has come in by the time the
        // state is checked. With a shorter wait the test would pass without proving anything.
        QTest::qWait(600); // A's late answers arrive
        QCOMPARE(searchRunId(f.searchState()), std::optional<QString>(b));
        QCOMPARE(f.runReads(a), readsOfA); // the old poll stopped
        QVERIFY(f.controller()->polling());
        f.finishRun(b);
        // Ending B must not lead to a results read for A, which the state has left behind.
        QCOMPARE(f.resultReads(a), 0);
    }

    void lateSortAnswerIsDropped()
    {
        SearchFixture f;
        f.store().setNewRunStatus(QStringLiteral("completed"));
        const QString id = f.startRun();
        testing::doubleControl(*f.server, QStringLiteral("delay"), R"({"method":"GET","path":"/api/v1/search/runs/{id}/results","ms":400})");
        auto c = f.controller();
        async::spawn(QStringLiteral("deadline"), [c] { return c->setResultSort(QStringLiteral("deadline")); });
        // The second results read is the one sorted by deadline. Once it has arrived it is held
        // back, and the delay can be lifted for the sort by amount without releasing it.
        QVERIFY(waitUntil([&] { return f.resultReads(id) == 2; }));
        testing::doubleControl(*f.server, QStringLiteral("delay"), R"({"method":"GET","path":"/api/v1/search/runs/{id}/results","ms":0})");
        run(c->setResultSort(QStringLiteral("amount")));
        const QStringList byAmount = idsOf(f.searchState().items);
        QTest::qWait(600);
        QCOMPARE(f.searchState().sort, QStringLiteral("amount"));
        // Both the sort and the ids are checked: a late answer could leave the chosen sort alone
        // and still put its items, in deadline order, under it.
        QCOMPARE(idsOf(f.searchState().items), byAmount);
    }

    void lateInterpretationIsDropped()
    {
        SearchFixture f;
        testing::doubleControl(*f.server, QStringLiteral("delay"), R"({"method":"POST","path":"/api/v1/search/interpret","ms":300})");
        auto c = f.controller();
        async::spawn(QStringLiteral("interpret"), [c] { return c->interpretQuery(QStringLiteral("bourse au Canada")); });
        // The first request must have arrived before the delay is lifted, otherwise it would be
        // answered directly and nothing would come late.
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/search/interpret")) == 1; }));
        testing::doubleControl(*f.server, QStringLiteral("delay"), R"({"method":"POST","path":"/api/v1/search/interpret","ms":0})");
        run(c->interpretQuery(QStringLiteral("stage à Douala")));
        QTest::qWait(500);
        // The country belongs to the second sentence. Had the late answer for "bourse au Canada"
        // been applied, the criteria would no longer match the sentence kept in queryText.
        QCOMPARE(kit::readStringList(f.searchState().filters->json(), "countries"), QStringList{QStringLiteral("CM")});
        QCOMPARE(f.searchState().queryText, QStringLiteral("stage à Douala"));
    }

    void pollStopsOnAMissingRun()
    {
        SearchFixture f;
        const QString id = f.startRun();
        // The store forgets a run that is still being polled, so a later tick gets not_found. The
        // poll has to end there, with the code left in the state for the screen.
        f.store().forgetRun(id);
        QVERIFY(waitUntil([&] { return !f.controller()->polling(); }));
        QCOMPARE(searchErrorCode(f.searchState()), QStringLiteral("not_found"));
        const int reads = f.runReads(id);
        settle();
        QCOMPARE(f.runReads(id), reads);
    }

    void pollStopsAfterThreeFailures()
    {
        SearchFixture f;
        const QString id = f.startRun();
        // Two failures, then an answer: the poll goes on, counting again from nothing.
        int before = f.runReads(id);
        testing::failNext(*f.server, QStringLiteral("GET"), QStringLiteral("/api/v1/search/runs/{id}"), 500,
                          QStringLiteral("engine_busy"), 2);
        // Failed reads are counted like the others. Four more reads are the two failures and at
        // least two that follow them, so the poll has outlived the failures.
        QVERIFY(waitUntil([&] { return f.runReads(id) >= before + 4; }));
        QVERIFY(f.controller()->polling());
        // Three failed reads in a row; the route would answer again after them.
        before = f.runReads(id);
        // Three is the limit: the earlier two failures were followed by an answer and do not count
        // here. As the route answers again afterwards, a poll that went on would show as
        // additional reads at the end.
        testing::failNext(*f.server, QStringLiteral("GET"), QStringLiteral("/api/v1/search/runs/{id}"), 500,
                          QStringLiteral("engine_busy"), 3);
        QVERIFY(waitUntil([&] { return f.runReads(id) >= before + 3; }));
        QVERIFY(waitUntil([&] { return !f.controller()->polling(); }));
        QCOMPARE(searchErrorCode(f.searchState()), QStringLiteral("engine_busy"));
        const int reads = f.runReads(id);
        settle();
        QCOMPARE(f.runReads(id), reads);
    }

    void lockMidRunResetsTheSearch()
    {
        SearchFixture f;
        const QString id = f.startRun();
        QVERIFY(f.controller()->polling());
        // The lock comes from the engine side, not from a call on the controller, so the search
        // has to notice the change of the sign-in state by itself.
        f.server->data<enginedouble::AuthDouble>().lockOpenProfile(QStringLiteral("inactivity"));
        QVERIFY(waitUntil([&] { return accounts::locked(f.state()) != nullptr; }));
        QVERIFY(waitUntil([&] { return !f.controller()->polling(); }));
        const SearchState s = f.searchState();
        QCOMPARE(toString(s.stage), QStringLiteral("SearchStage.idle"));
        QVERIFY(!s.run && s.items.empty() && s.queryText.isEmpty());
        // An empty state does not prove that the timer has stopped, so the reads of the run are
        // counted over a few more intervals.
        const int reads = f.runReads(id);
        settle();
        QCOMPARE(f.runReads(id), reads);
    }

    // After a lock, the same account finds its sentence and criteria again, another account
    // finds nothing, and the first one does not get them back after that.
    void sentenceAndCriteriaFollowTheirAccount()
    {
        SearchFixture f;
        f.controller()->setSearchFilters(json::object{{"keywords", json::array{"data"}}});
        run(f.controller()->interpretQuery(QStringLiteral("data in Douala"), false));
        QVERIFY(f.searchState().filters);
        // The criteria are copied before the lock, because the lock empties the state they are
        // compared with later.
        const SearchFilters criteria = *f.searchState().filters;
        run(f.auth()->lockProfile());
        QVERIFY(accounts::locked(f.state()));
        QVERIFY(f.searchState().queryText.isEmpty() && !f.searchState().filters);
        run(f.auth()->unlockProfile(f.addProfile(), testing::ScreenFixture::kPassword));
        QCOMPARE(f.searchState().queryText, QStringLiteral("data in Douala"));
        QVERIFY(f.searchState().filters && *f.searchState().filters == criteria);
        // The restored flag tells criteria brought back after a lock from those just entered. It
        // stays false for the other account, which has nothing to bring back.
        QVERIFY(f.searchState().restored);

        run(f.auth()->logOut());
        f.engine().addProfile(QStringLiteral("grace@example.org"), QStringLiteral("Grace"), QStringLiteral("another-password"));
        run(f.auth()->logIn(QStringLiteral("grace@example.org"), QStringLiteral("another-password")));
        QVERIFY(accounts::isSignedIn(f.state()));
        QVERIFY(f.searchState().queryText.isEmpty() && !f.searchState().filters);
        QVERIFY(!f.searchState().restored);
        run(f.auth()->logOut());
        // The other account's sign-in has discarded what was kept for the first one, so signing in
        // again with the first account finds nothing.
        run(f.auth()->logIn(testing::ScreenFixture::kEmail, testing::ScreenFixture::kPassword));
        QVERIFY(f.searchState().queryText.isEmpty() && !f.searchState().filters);
    }

    void anotherAccountStartsFromNothing()
    {
        SearchFixture f;
        f.store().setNewRunStatus(QStringLiteral("completed"));
        f.startRun();
        QVERIFY(!f.searchState().items.empty());
        // The same account signed in again (after an engine restart) keeps its search.
        auto signedIn = *accounts::signedIn(f.state());
        // Passing through AuthUnknown and back to the same account must not count as a change of
        // account, so the items stay.
        f.auth()->publish(accounts::AuthUnknown{});
        f.auth()->publish(signedIn);
        QVERIFY(!f.searchState().items.empty());
        auto other = signedIn;
        // The id is the one field changed in the copy, which shows that a different account id is
        // enough to empty the search.
        other.account.id = QStringLiteral("profile-other");
        f.auth()->publish(other);
        QVERIFY(f.searchState().items.empty());
        QVERIFY(!f.searchState().run);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included at the end. It
// holds the meta-object through which Qt Test finds the private slots.
QTEST_MAIN(TestSearchController)
#include "tst_search_controller.moc"
