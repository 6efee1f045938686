// The search calls not failed elsewhere made to fail once, in French: the history's read
// shows its error panel with Retry (which then reads again); running a saved search again
// says the catalogue's text under the query and starts nothing; a failed resume leaves the
// run cancelled with Resume back; a failed export writes no file.
#include "search/search_history_tab.h"
#include "search/search_results_panel.h"
#include "search/search_run_progress_panel.h"
#include "search/search_screen.h"

#include "kit/navigation/locations.h"

#include "failed_calls.h"
#include "search_fixture.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tsy;
using namespace tsy::search;
using tsy::testing::Fault;
using tsy::testing::SearchFixture;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// Makes one server call fail per data row and checks that the search, its runs and the screen stay
// as they were. One fixture serves all four rows, so they form a chain and need their listed
// order. The history row leaves its tab open for the rerun row, and the resume row leaves a
// cancelled run that the export row resumes and finishes. Each row arms its failure just before
// the action that makes the call, then looks at both what the window tells and what the store
// holds.
enum class Step { historyRead, rerun, resume, exportResults };

} // namespace

// QFETCH needs the type known to Qt's meta-type system, and the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Step)

class TestSearchFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<SearchFixture> f;
    QString queryId;

    SearchScreen *screen() { return f->page<SearchScreen>(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Longer than the waits here, so a message cannot fade before a check reads it.
        kit::Snackbar::setDuration(60s);
        f = std::make_unique<SearchFixture>();
        // A search made once, kept in the history.
        f->store().setNewRunStatus(QStringLiteral("completed"));
        // Interpreting the sentence comes first because it fills the filters that the next line
        // dereferences.
        testing::run(f->controller()->interpretQuery(QStringLiteral("stage en informatique à Douala")));
        f->startRun(*f->searchState().filters);
        queryId = f->store().findRun(f->store().lastRunId())->queryId;
        // Later runs stay queued instead of ending at once, which gives the resume row a live run
        // to cancel.
        f->store().setNewRunStatus(QStringLiteral("queued"));
        text::Localization::instance().setLanguage(text::Language::French);
        QVERIFY(f->show(kit::locations::search()));
    }
    void cleanupTestCase() { f.reset(); }
    // Qt calls this before each data row. A message left by the row before would otherwise pass
    // for this row's own; with none shown, deleting null does nothing.
    void init() { delete kit::Snackbar::shownIn(f->window); }

    void aFailedCallLeavesTheSearchAsItWas_data()
    {
        testing::failedCallColumns<Step>();
        QTest::newRow("GET search history") << "GET" << "/search/history" << Fault::internal << Step::historyRead;
        QTest::newRow("POST query rerun") << "POST" << "/search/queries/{id}/rerun" << Fault::busy << Step::rerun;
        QTest::newRow("POST run resume") << "POST" << "/search/runs/{id}/resume" << Fault::conflict << Step::resume;
        QTest::newRow("POST exports") << "POST" << "/exports" << Fault::internal << Step::exportResults;
    }
    void aFailedCallLeavesTheSearchAsItWas()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Step, step);

        switch (step) {
        case Step::historyRead: {
            // Armed before the tab is selected, because showing the tab starts the read.
            testing::failOnce(*f->server, method, path, fault);
            screen()->selectTab(SearchScreen::historyTab);
            SearchHistoryTab *tab = screen()->historyPage();
            QVERIFY(tab);
            QVERIFY2(waitUntil([&] { return testing::showsReadError(tab, fault); }), testing::toldText(f->window));
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            testing::shownErrorState(tab)->retryButton()->click();
            // The failure was good for one call, so Retry gets through; the single row is the
            // search made in initTestCase.
            QVERIFY(waitUntil([&] { return screen()->historyPage()->rows().size() == 1; }));
            // Returns instead of breaking: the check after the switch was already made above,
            // while the error still showed.
            return;
        }
        case Step::rerun: {
            SearchHistoryTab *tab = screen()->historyPage();
            // The history page exists while its tab shows, and the row before left it open.
            QVERIFY(tab && waitUntil([&] { return tab->rows().size() == 1; }));
            // Both values are taken before the click, to prove afterwards that no run was added
            // and the query text was not replaced.
            const QString lastRun = f->store().lastRunId();
            const QString before = f->searchState().queryText;
            testing::failOnce(*f->server, method, path, fault);
            tab->rows().first()->runAgainButton()->click();
            QVERIFY2(waitUntil([&] { return screen()->errorLine()->isVisible() && screen()->errorLine()->text() == testing::expectedText(fault); }),
                     qPrintable(screen()->errorLine()->text()));
            QCOMPARE(f->store().lastRunId(), lastRun);
            QVERIFY(!isSearchRunActive(f->searchState()));
            QCOMPARE(f->searchState().queryText, before);
            break;
        }
        case Step::resume: {
            // A run started, then cancelled.
            screen()->selectTab(SearchScreen::searchTab);
            f->startRun(*f->searchState().filters);
            testing::run(f->controller()->cancelSearchRun());
            // Cancelling must have reached the client's state before Resume is looked for.
            QVERIFY(waitUntil([&] { return searchRunStatus(f->searchState()) == QLatin1String("cancelled"); }));
            SearchRunProgressPanel *progress = screen()->progressPanel();
            // A click on a disabled button does nothing, so the test waits until it can act.
            QVERIFY(waitUntil([&] { return progress->resumeButton()->isVisible() && progress->resumeButton()->isEnabled(); }));
            testing::failOnce(*f->server, method, path, fault);
            progress->resumeButton()->click();
            QVERIFY2(testing::toldWriteError(f->window, fault), testing::toldText(f->window));
            // The error message has been seen by now, so the answer is in; the client's state and
            // the store must both still say cancelled.
            QCOMPARE(searchRunStatus(f->searchState()), QStringLiteral("cancelled"));
            QCOMPARE(f->store().findRun(f->store().lastRunId())->status, QStringLiteral("cancelled"));
            QVERIFY(waitUntil([&] { return progress->resumeButton()->isVisible() && progress->resumeButton()->isEnabled(); }));
            break;
        }
        case Step::exportResults: {
            // The run resumed and run to its end, its results shown.
            screen()->progressPanel()->resumeButton()->click();
            // The failure of the row before is used up, so this resume succeeds; the run must have
            // left its cancelled state before it is finished by hand.
            QVERIFY(waitUntil([&] { return searchRunStatus(f->searchState()) != QLatin1String("cancelled"); }));
            f->finishRun(f->store().lastRunId());
            // The run's end is told first: that message gone, the next one is the export's.
            QVERIFY(waitUntil([&] { return testing::snackbarText(f->window).startsWith(QStringLiteral("Recherche terminée")); }));
            delete kit::Snackbar::shownIn(f->window);
            SearchResultsPanel *results = screen()->resultsPanel();
            QVERIFY(results && waitUntil([&] { return results->exportButton()->isVisible(); }));
            const int items = int(f->searchState().items.size());
            const QString target = f->dir.filePath(QStringLiteral("resultats.csv"));
            // The answer to the file dialog is set before the menu entry that asks for a file.
            f->chooseNextFile(target);
            testing::failOnce(*f->server, method, path, fault);
            results->exportButton()->menu()->actions().first()->trigger();
            QVERIFY2(testing::toldWriteError(f->window, fault), testing::toldText(f->window));
            QVERIFY(!QFile::exists(target));
            QVERIFY(waitUntil([&] { return results->exportButton()->isEnabled(); }));
            QCOMPARE(int(f->searchState().items.size()), items);
            break;
        }
        }
        // Reached by the three rows that break out of the switch, with their error still on
        // screen.
        QVERIFY(!testing::engineWordsShownRaw(f->window));
    }
};

QTEST_MAIN(TestSearchFailures)
#include "tst_search_failures.moc"
