// The History tab and the run comparison against the double: what the list shows for
// each kind of entry, save and stop saving, clear, run again, view results, compare.
#include "search_fixture.h"

#include "search/run_comparison_dialog.h"
#include "search/search_history_tab.h"
#include "search/search_screen.h"

#include "double_control.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/text_entry_dialog.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::search;
using tsy::testing::SearchFixture;
using tsy::testing::run;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {

// Drives the history list and the run comparison through their real widgets, and checks both what
// they show and which requests reach the server. Apart from the text test, which builds a row
// straight from JSON, each test makes its own fixture, opens the tab with openHistory and waits on
// conditions, since answers arrive through the event loop. Most of them first call runTwice, which
// leaves one entry with a latest and a previous run. Failures and dialog answers are set before
// the click that needs them. Rows are fetched again after a reload, not kept.
SearchHistoryTab *openHistory(SearchFixture &f)
{
    if (!f.show(kit::locations::search()))
        return nullptr;
    auto *screen = f.page<SearchScreen>();
    screen->selectTab(SearchScreen::historyTab);
    return screen->historyPage();
}

RunComparisonDialog *comparisonDialog()
{
    // The dialog is a window of its own, so it is looked for among the application's top-level
    // widgets. A hidden one counts as gone, which lets the tests wait for closing by waiting for
    // null.
    for (auto *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<RunComparisonDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// A search run twice (two runs), and one run once; the answers' first entry is the latest run.
QString runTwice(SearchFixture &f)
{
    // Runs end as soon as they are made, so no test that uses this helper has to finish one by
    // hand.
    f.store().setNewRunStatus(QStringLiteral("completed"));
    run(f.controller()->interpretQuery(QStringLiteral("stage en informatique à Douala")));
    // Needs the interpreted query of the line above, whose filters are dereferenced here.
    f.startRun(*f.searchState().filters);
    const QString queryId = f.store().findRun(f.store().lastRunId())->queryId;
    // Running the same saved query again adds a second run to it, not a second entry: the list
    // shows one row, and that row can be compared. It also counts as one rerun request, which
    // later counts must include.
    run(f.controller()->rerunSavedQuery(queryId));
    return queryId;
}

} // namespace

class TestSearchHistory : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The expected texts below are written in English, and the language is shared by the whole
        // process, so it is set before each test.
        text::Localization::instance().setLanguage(text::Language::English);
        // A minute outlasts the waits, so an error message is still there when a test looks for
        // it.
        kit::Snackbar::setDuration(std::chrono::milliseconds(60000));
    }

    // History costs nothing until its tab shows; each showing builds it anew and reads again.
    void historyIsBuiltAndReadWhenItsTabShows()
    {
        SearchFixture f;
        QVERIFY(f.show(kit::locations::search()));
        auto *screen = f.page<SearchScreen>();
        // Null here means the page has not been built at all, not that it is hidden.
        QVERIFY(!screen->historyPage());
        QCOMPARE(f.count("GET", QStringLiteral("/search/history")), 0);
        QTabBar *tabs = screen->tabBar();
        // A real click at the middle of the tab takes the person's way in; selectTab is used for
        // the second showing, so both ways are covered.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(SearchScreen::historyTab).center());
        // A QPointer turns null when its object is deleted, so the check below can tell a deleted
        // page from a hidden one without touching freed memory.
        QPointer<SearchHistoryTab> first = screen->historyPage();
        QVERIFY(first);
        QVERIFY(waitUntil([&] { return f.count("GET", QStringLiteral("/search/history")) == 1; }));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(SearchScreen::searchTab).center());
        QVERIFY(!screen->historyPage());
        QVERIFY(!first);
        QTest::qWait(20); // the unwatched list goes on the next turn of the event loop
        screen->selectTab(SearchScreen::historyTab);
        QVERIFY(screen->historyPage());
        // Two in all: one read for the first page and one for the new page, so the earlier list
        // was not used again.
        QVERIFY(waitUntil([&] { return f.count("GET", QStringLiteral("/search/history")) == 2; }));
    }

    void entryTexts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QStringList>("actions");
        // Written in the order in which entryTexts goes through the buttons; a row's list must
        // keep that order.
        const QStringList all{"View results", "Compare with the previous run", "Run again", "Stop saving"};
        // The saved name takes the title and the sentence moves to the subtitle. A date that
        // cannot be read is shown as it came, and the previous run brings the Compare button.
        QTest::newRow("saved with a name")
            << R"({"id":"q1","raw_text":"stage à Douala","saved_name":"Douala","is_saved":true,"last_run_at":"bad date",)"
               R"("last_run":{"id":"r2","results_count":12},"previous_run":{"id":"r1"}})"
            << "Douala" << "stage à Douala · bad date · 12 results" << true << all;
        // The number 1 counts as true. Without a name the sentence is the title and is not
        // repeated below, a missing date gives a dash, and one result is written in the singular.
        QTest::newRow("is_saved 1, no name, one result")
            << R"({"id":"q1","raw_text":"stage","is_saved":1,"last_run":{"id":"r2","results_count":1}})"
            << "stage" << "— · 1 result" << true << QStringList{"View results", "Run again", "Stop saving"};
        // The fraction is dropped: 0.7 becomes 0 and reads as "No results", not as one result. The
        // number 0 counts as not saved.
        QTest::newRow("no results, count as a fraction")
            << R"({"id":"q1","raw_text":"stage","is_saved":0,"last_run":{"id":"r2","results_count":0.7}})"
            << "stage" << "— · No results" << false << QStringList{"View results", "Run again", "Save search"};
        // A previous run alone gives nothing to view or compare, so both buttons are absent and
        // the subtitle has no result count.
        QTest::newRow("no last run")
            << R"({"id":"q1","raw_text":"stage","is_saved":false,"previous_run":{"id":"r1"}})"
            << "stage" << "—" << false << QStringList{"Run again", "Save search"};
        // An entry with nothing but its id still makes a row: empty title, a dash, and the two
        // actions that need no run.
        QTest::newRow("nothing") << R"({"id":"q1"})" << "" << "—" << false << QStringList{"Run again", "Save search"};
    }
    void entryTexts()
    {
        QFETCH(QString, input);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(bool, saved);
        QFETCH(QStringList, actions);
        const auto entry = readSearchHistoryEntry(json::parse(input.toStdString()).as_object());
        SearchHistoryRow row(entry);
        QCOMPARE(row.titleLabel()->text(), title);
        QCOMPARE(testing::shownText(row.subtitleLabel()->text()), subtitle);
        QCOMPARE(entry.isSaved, saved);
        QStringList shown;
        // A button the entry has no use for is null, not disabled, so it is skipped. The tooltips
        // serve as names, and they tell "Save search" from "Stop saving" on the one save button.
        for (auto *b : {row.viewResultsButton(), row.compareButton(), row.runAgainButton(), row.saveButton()})
            if (b)
                shown << b->toolTip();
        QCOMPARE(shown, actions);
    }

    void emptyHistory()
    {
        SearchFixture f;
        auto *tab = openHistory(f);
        QVERIFY(tab);
        // The content is replaced when the answer comes, so the test waits for the empty state to
        // take its place.
        QVERIFY(waitUntil([&] { return qobject_cast<kit::EmptyState *>(tab->content()) != nullptr; }));
        QVERIFY(tab->content()->findChild<QLabel *>() != nullptr);
        QVERIFY(!tab->clearButton());
        QVERIFY(!tab->findChild<QLabel *>(QStringLiteral("historyClosingLine")));
        const auto asked = f.received("GET", QStringLiteral("/search/history"));
        QCOMPARE(asked.size(), 1);
        // The parameter is sent even when it is false, not left out.
        QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("saved")), QStringLiteral("false"));
        bool found = false;
        // The text may sit in any label under the tab, so all of them are searched.
        for (auto *l : tab->findChildren<QLabel *>())
            found = found || l->text() == QLatin1String("No searches yet.");
        QVERIFY(found);
    }

    void saveAndStopSaving_data()
    {
        QTest::addColumn<QString>("typed"); // "<cancel>" presses Cancel, "<escape>" presses Escape
        QTest::addColumn<QString>("sent");  // "": nothing sent
        QTest::newRow("trimmed name") << "  Mes stages  " << "Mes stages";
        // Trimming leaves nothing of the three spaces, and an empty name is not sent.
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("cancel") << "<cancel>" << "";
        QTest::newRow("escape, as a click outside") << "<escape>" << "";
    }
    void saveAndStopSaving()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        SearchFixture f;
        const QString queryId = runTwice(f);
        auto *tab = openHistory(f);
        QVERIFY(tab);
        QVERIFY(waitUntil([&] { return tab->rows().size() == 1; }));
        QString prefilled;
        // Set before the click that opens the dialog. The typed text is copied in, while the
        // prefilled one is written back by reference for the checks below. A dialog of another
        // kind is rejected, which leaves that text empty and fails the test.
        f.answerNextDialog([&prefilled, typed](QDialog *d) {
            auto *entry = qobject_cast<kit::TextEntryDialog *>(d);
            if (!entry)
                return d->reject();
            prefilled = entry->field()->text();
            if (typed == QLatin1String("<cancel>"))
                return entry->cancelButton()->click();
            if (typed == QLatin1String("<escape>"))
                return QTest::keyClick(entry->field(), Qt::Key_Escape);
            // Replaces the whole prefilled text; typing would mix with it.
            entry->field()->setText(typed);
            QTest::keyClick(entry->field(), Qt::Key_Return);
        });
        // Counted before saving, so that the read caused by the save can be told from those made
        // on opening.
        const int readsBefore = f.count("GET", QStringLiteral("/search/history"));
        tab->rows().first()->saveButton()->click();
        const QString savePath = QStringLiteral("/search/queries/") + queryId + QStringLiteral("/save");
        if (sent.isEmpty()) {
            // A prefilled text proves that the dialog opened and was answered; without this, a
            // dialog that never came would also send nothing and pass.
            QVERIFY(waitUntil([&] { return !prefilled.isEmpty(); }));
            // There is no event to wait for when nothing should happen, so a wrong request gets
            // 200 ms to show up.
            QTest::qWait(200);
            QCOMPARE(f.count("PUT", savePath), 0);
            return;
        }
        QVERIFY(waitUntil([&] { return f.count("PUT", savePath) == 1; }));
        // A search not yet saved offers its own sentence as the name.
        QCOMPARE(prefilled, f.store().findRun(f.store().lastRunId())->text);
        // Comparing the whole body as text also shows that no other key is sent.
        QCOMPARE(json::serialize(f.received("PUT", savePath).first().json()),
                 json::serialize(json::object{{"name", sent.toStdString()}}));
        // The list is read again and shows the name; Stop saving sends null without asking.
        QVERIFY(waitUntil([&] { return f.count("GET", QStringLiteral("/search/history")) > readsBefore && tab->rows().size() == 1
                                       && tab->rows().first()->titleLabel()->text() == sent; }));
        // The row is asked for again because the list was read anew; its save button now stops
        // saving.
        tab->rows().first()->saveButton()->click();
        QVERIFY(waitUntil([&] { return f.count("PUT", savePath) == 2; }));
        QCOMPARE(json::serialize(f.received("PUT", savePath).last().json()), std::string(R"({"name":null})"));
        QVERIFY(waitUntil([&] { return tab->rows().size() == 1 && !tab->rows().first()->entry().isSaved; }));
    }

    void failedSaveIsTold()
    {
        SearchFixture f;
        runTwice(f);
        auto *tab = openHistory(f);
        QVERIFY(tab);
        QVERIFY(waitUntil([&] { return tab->rows().size() == 1; }));
        // Here the path carries its API prefix and an {id} placeholder, whereas the counts use the
        // short path with the real id.
        testing::failNext(*f.server, QStringLiteral("PUT"), QStringLiteral("/api/v1/search/queries/{id}/save"), 500,
                          QStringLiteral("internal_error"));
        // Accepting keeps the prefilled sentence as the name, so the request does go out and meets
        // the failure.
        f.answerNextDialog(QDialog::Accepted);
        tab->rows().first()->saveButton()->click();
        QVERIFY(waitUntil([&] { return kit::Snackbar::shownIn(tab) && kit::Snackbar::shownIn(tab)->kind() == kit::Snackbar::Kind::Error; }));
    }

    void clearHistory_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("fails");
        QTest::newRow("confirmed") << true << false;
        QTest::newRow("cancelled") << false << false;
        // A failure needs the confirmation too, since a cancelled clear sends no request that
        // could fail.
        QTest::newRow("failed") << true << true;
    }
    void clearHistory()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, fails);
        SearchFixture f;
        runTwice(f);
        auto *tab = openHistory(f);
        QVERIFY(tab);
        // The clear button is missing until entries have been read, as it is in an empty history.
        QVERIFY(waitUntil([&] { return tab->clearButton() != nullptr; }));
        if (fails)
            testing::failNext(*f.server, QStringLiteral("DELETE"), QStringLiteral("/api/v1/search/history"), 500,
                              QStringLiteral("internal_error"));
        f.answerNextDialog(confirm ? QDialog::Accepted : QDialog::Rejected);
        tab->clearButton()->click();
        if (!confirm) {
            QTest::qWait(200);
            QCOMPARE(f.count("DELETE", QStringLiteral("/search/history")), 0);
            return;
        }
        QVERIFY(waitUntil([&] { return f.count("DELETE", QStringLiteral("/search/history")) == 1; }));
        if (fails) {
            QVERIFY(waitUntil([&] { return kit::Snackbar::shownIn(tab) && kit::Snackbar::shownIn(tab)->kind() == kit::Snackbar::Kind::Error; }));
            // The entry stays in the list when the server refuses to clear it.
            QCOMPARE(tab->rows().size(), 1);
        } else {
            QVERIFY(waitUntil([&] { return qobject_cast<kit::EmptyState *>(tab->content()) != nullptr; }));
        }
    }

    void viewResultsAndRunAgain()
    {
        SearchFixture f;
        const QString queryId = runTwice(f);
        const QString lastRun = f.store().lastRunId();
        // Empties the state that runTwice left. The run id and the finished stage seen after the
        // click can then come from nothing but viewing the results.
        f.controller()->resetSearch();
        auto *tab = openHistory(f);
        QVERIFY(tab);
        auto *screen = f.page<SearchScreen>();
        QVERIFY(waitUntil([&] { return tab->rows().size() == 1; }));
        tab->rows().first()->viewResultsButton()->click();
        QVERIFY(waitUntil([&] { return screen->currentTab() == SearchScreen::searchTab && searchRunId(f.searchState()) == lastRun
                                       && f.searchState().stage == SearchStage::done; }));
        // Going to the search tab destroys the history page, so the tab pointer must not be used
        // after this; the lines below ask the screen for the new page.
        QVERIFY(waitUntil([&] { return !screen->historyPage(); }));

        screen->selectTab(SearchScreen::historyTab);
        QVERIFY(waitUntil([&] { return screen->historyPage() && screen->historyPage()->rows().size() == 1; }));
        screen->historyPage()->rows().first()->runAgainButton()->click();
        // Two: one from runTwice and one from this click.
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/search/queries/") + queryId + QStringLiteral("/rerun")) == 2; }));
        QCOMPARE(screen->currentTab(), int(SearchScreen::searchTab));
    }

    void compare_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("headers"); // empty: the no-difference text
        QTest::addColumn<QStringList>("rows");
        // Lists missing from the answer count as zero, and a missing title gives an empty row
        // name. The slash in the first id is there for the path check at the end of the test.
        QTest::newRow("two new") << R"({"new":[{"id":"o/1","title":"Bourse A"},{"id":"o2"}]})"
                                 << QStringList{"New (2)", "Modified (0)", "Gone (0)"} << QStringList{"Bourse A", ""};
        QTest::newRow("none") << R"({"new":[],"modified":[],"disappeared":[]})" << QStringList{} << QStringList{};
    }
    void compare()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, rows);
        SearchFixture f;
        runTwice(f);
        // The store's answer is set before the dialog opens, as the dialog asks for it at once.
        f.store().setComparison(json::parse(answer.toStdString()).as_object());
        auto *tab = openHistory(f);
        QVERIFY(tab);
        // The Compare button needs a previous run, which the second run of runTwice provides.
        QVERIFY(waitUntil([&] { return tab->rows().size() == 1 && tab->rows().first()->compareButton(); }));
        tab->rows().first()->compareButton()->click();
        QVERIFY(waitUntil([] { return comparisonDialog() != nullptr; }));
        auto *dialog = comparisonDialog();
        QVERIFY(waitUntil([&] { return f.count("GET", QStringLiteral("/search/runs/compare")) == 1; }));
        const auto asked = f.received("GET", QStringLiteral("/search/runs/compare"));
        // The latest run goes in as "b", the second side of the comparison.
        QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("b")), f.store().lastRunId());
        if (headers.isEmpty()) {
            // With no differences the content is a single label in place of the three groups.
            QVERIFY(waitUntil([&] { return dialog->content()->objectName() == QLatin1String("noDifference"); }));
            QCOMPARE(qobject_cast<QLabel *>(dialog->content())->text(), QStringLiteral("No difference between the two runs."));
            dialog->closeButton()->click();
            return;
        }
        QVERIFY(waitUntil([&] { return dialog->headers() == headers; }));
        QStringList shown;
        // The rows of all groups come in one list, and a row without a title still takes its place
        // as an empty string.
        for (auto *row : dialog->itemRows())
            shown << row->accessibleName();
        QCOMPARE(shown, rows);
        // A row closes the dialog and opens the opportunity, its id encoded in the path.
        dialog->itemRows().first()->click();
        // Unencoded, o/1 would read as two path segments; encoded, it stays one, o%2F1.
        QVERIFY(waitUntil([&] { return !comparisonDialog() && f.location() == QLatin1String("/opportunities/o%2F1"); }));
    }

    void failedComparison()
    {
        SearchFixture f;
        runTwice(f);
        testing::failNext(*f.server, QStringLiteral("GET"), QStringLiteral("/api/v1/search/runs/compare"), 500,
                          QStringLiteral("internal_error"));
        auto *tab = openHistory(f);
        QVERIFY(tab);
        QVERIFY(waitUntil([&] { return tab->rows().size() == 1; }));
        tab->rows().first()->compareButton()->click();
        QVERIFY(waitUntil([] { return comparisonDialog() != nullptr; }));
        auto *dialog = comparisonDialog();
        QVERIFY(waitUntil([&] { return qobject_cast<kit::ErrorState *>(dialog->content()) != nullptr; }));
        // This error panel offers no Retry; the person closes the dialog and may compare again
        // from the list.
        QVERIFY(!qobject_cast<kit::ErrorState *>(dialog->content())->retryButton());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(waitUntil([] { return !comparisonDialog(); }));
    }
};

QTEST_MAIN(TestSearchHistory)
#include "tst_search_history.moc"
