// The results panel through its widgets against the double: the count, the stored-results
// view, the relevance filter, saving a result, opening one and exporting the list.
#include "search_fixture.h"

#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"
#include "kit/widgets/item_list_view.h"
#include "opportunities/opportunity_card.h"
#include "search/search_api.h"
#include "search/search_results_panel.h"
#include "kit/pageparts/states.h"

#include "a11y_probe.h"
#include "double_control.h"
#include "failed_calls.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tsy;
using namespace tsy::search;
using tsy::testing::SearchFixture;
using tsy::testing::run;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {

// A shown panel that follows the search state, as the search screen places it.
struct ResultsHost {
    // The panel starts from the state as it is now, and the watch then passes it each later one,
    // so a test can act through the controller or the widgets and read the result in the panel.
    explicit ResultsHost(SearchFixture &f)
    {
        window.resize(1000, 900);
        auto *layout = new QVBoxLayout(&window);
        panel = new SearchResultsPanel(*f.container, f.searchState());
        layout->addWidget(panel);
        cells::watch(&window, *f.container, searchRunProvider, [this](const SearchState &s) { panel->setState(s); });
        window.show();
    }
    // Null while the row has no widget yet, which is why tests wait on card(0) before using it.
    // They ask again each time instead of keeping the pointer, as a row's widget may be replaced
    // when the state changes.
    opportunities::OpportunityCard *card(int row)
    {
        return qobject_cast<opportunities::OpportunityCard *>(panel->cardList()->rowWidget(row));
    }

    QWidget window;
    SearchResultsPanel *panel = nullptr;
};

// Gives an empty string when no snackbar is up, so it can be polled safely before one appears.
QString snackbarText(QWidget *w)
{
    auto *bar = kit::Snackbar::shownIn(w);
    return bar ? bar->text() : QString();
}

// Imitates a user's choice: setCurrentIndex does not emit activated, which Qt keeps for user
// interaction, so the signal is sent by hand. The index is set first so that slots find the box
// already on the new entry.
void choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

class TestResultsPanel : public QObject {
    Q_OBJECT

private slots:
    void countText_data()
    {
        // The columns fr and en hold the whole label, because the languages differ in more than
        // the number: zero is singular "Aucun résultat" in French but plural "No results" in
        // English.
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("fr");
        QTest::addColumn<QString>("en");
        QTest::newRow("none") << 0 << "Aucun résultat" << "No results";
        QTest::newRow("one") << 1 << "1 résultat" << "1 result";
        QTest::newRow("two") << 2 << "2 résultats" << "2 results";
    }
    void countText()
    {
        QFETCH(int, total);
        SearchFixture f;
        // The state is filled by hand, so the count is tested without any run on the double.
        SearchState state;
        state.stage = SearchStage::done;
        state.total = total;
        SearchResultsPanel panel(*f.container, state);
        // Localization is one instance for the whole process. The same panel is read in both
        // languages, so its label must follow a change while it exists; English comes last because
        // the other tests compare English text.
        text::Localization::instance().setLanguage(text::Language::French);
        QTEST(panel.countLabel()->text(), "fr");
        text::Localization::instance().setLanguage(text::Language::English);
        QTEST(panel.countLabel()->text(), "en");
        // The panel is never shown, so isVisible() would be false throughout; isVisibleTo asks
        // whether the child would appear with it. The empty state follows the items, not the
        // total: in row "two" the total is 2 but items is empty, and it still appears.
        QVERIFY(panel.emptyState()->isVisibleTo(&panel));
        QVERIFY(!panel.showMoreButton()->isVisibleTo(&panel));
    }

    void storedResultsView()
    {
        SearchFixture f;
        run(f.controller()->interpretQuery(QStringLiteral("stage bourse emploi")));
        run(f.controller()->searchStoredResults());
        // Both are needed further on: localResults for the banner and the hidden controls,
        // nextCursor for the Show more button.
        QVERIFY(f.searchState().localResults && f.searchState().nextCursor);
        ResultsHost host(f);
        auto *panel = host.panel;
        QVERIFY(panel->storedBanner()->isVisible());
        QCOMPARE(panel->retryButton()->text(), QStringLiteral("Retry"));
        // The casts give the list a single element type. Sorting, filtering and export are hidden
        // while stored results are shown; the count stays.
        for (QWidget *w : {static_cast<QWidget *>(panel->sortBox()), static_cast<QWidget *>(panel->minScoreBox()),
                           static_cast<QWidget *>(panel->flagBox()), static_cast<QWidget *>(panel->exportButton())})
            QVERIFY(!w->isVisible());
        QVERIFY(panel->countLabel()->isVisible());
        QVERIFY(waitUntil([&] { return host.card(0) != nullptr; }));
        QVERIFY(panel->showMoreButton()->isVisible());
        // Show more reads the next stored page; Retry starts a run from the criteria.
        panel->showMoreButton()->click();
        // Two reads: the one made by searchStoredResults and the one from Show more. Waiting for
        // loadingMore to end as well keeps Retry from being pressed in the middle of a read.
        QVERIFY(waitUntil([&] { return f.count("GET", QStringLiteral("/search/local")) == 2 && !f.searchState().loadingMore; }));
        panel->retryButton()->click();
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/search/runs")) == 1; }));
    }

    void showMoreDisabledWhileLoading()
    {
        SearchFixture f;
        SearchState state;
        state.stage = SearchStage::done;
        // One item out of 31 with a cursor set means there is more to read, so the button is
        // shown; loadingMore only disables it.
        state.items = {readSearchResult(json::object{{"id", "opp-1"}, {"title", "Stage"}})};
        state.total = 31;
        state.nextCursor = QStringLiteral("p30");
        state.loadingMore = true;
        SearchResultsPanel panel(*f.container, state);
        QVERIFY(panel.showMoreButton()->isVisibleTo(&panel));
        QVERIFY(!panel.showMoreButton()->isEnabled());
        state.loadingMore = false;
        panel.setState(state);
        QVERIFY(panel.showMoreButton()->isEnabled());
    }

    void anyRelevanceDropsTheMinimum()
    {
        SearchFixture f;
        // Set before startRun, so that the new run is already complete and its results can be
        // read.
        f.store().setNewRunStatus(QStringLiteral("completed"));
        const QString id = f.startRun();
        ResultsHost host(f);
        auto *box = host.panel->minScoreBox();
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->placeholderText(), QStringLiteral("Minimum relevance"));
        QCOMPARE(box->itemText(2), QStringLiteral("≥ 60"));
        // "Any relevance" with no minimum set: the placeholder at once, not "Any relevance".
        choose(box, 0);
        // choose() has just moved the box to entry 0 and no filter has changed, so the panel has
        // to put it back to -1 itself. There is no wait: it must happen within the signal.
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->currentText(), QString());
        choose(host.panel->flagBox(), 0); // "All flags"
        QCOMPARE(host.panel->flagBox()->currentIndex(), -1);
        choose(box, 2);
        // The first read came with the run, the second comes from this choice. Entry 2 is "≥ 60",
        // so the state must hold the number 60.
        QVERIFY(waitUntil([&] { return f.resultReads(id) == 2 && f.searchState().minScore == 60; }));
        QCOMPARE(f.received("GET", QStringLiteral("/search/runs/") + id + QStringLiteral("/results")).last().query
                     .queryItemValue(QStringLiteral("min_score")),
                 QStringLiteral("60"));
        choose(box, 0); // "Any relevance"
        QVERIFY(waitUntil([&] { return f.resultReads(id) == 3 && !f.searchState().minScore; }));
        // Without a minimum the parameter is left out altogether, not sent empty or as 0.
        QVERIFY(!f.received("GET", QStringLiteral("/search/runs/") + id + QStringLiteral("/results")).last().query
                     .hasQueryItem(QStringLiteral("min_score")));
        QCOMPARE(box->currentIndex(), -1); // the placeholder again
        QCOMPARE(host.panel->sortBox()->currentText(), QStringLiteral("Relevance"));

        // The flag filter: its placeholder while none, the chosen flag sent as "badge".
        auto *flag = host.panel->flagBox();
        QCOMPARE(flag->currentIndex(), -1);
        QCOMPARE(flag->placeholderText(), QStringLiteral("Flag"));
        // Entry 2 is "Verified"; the choice causes the fourth read of the results.
        choose(flag, 2);
        QVERIFY(waitUntil([&] { return f.resultReads(id) == 4 && f.searchState().badge == QStringLiteral("verified"); }));
        QCOMPARE(flag->currentText(), QStringLiteral("Verified"));
        QCOMPARE(f.received("GET", QStringLiteral("/search/runs/") + id + QStringLiteral("/results")).last().query
                     .queryItemValue(QStringLiteral("badge")),
                 QStringLiteral("verified"));
    }

    void savingChangesTheCardOnly()
    {
        SearchFixture f;
        f.store().setNewRunStatus(QStringLiteral("completed"));
        const QString id = f.startRun();
        ResultsHost host(f);
        QVERIFY(waitUntil([&] { return host.card(0) != nullptr; }));
        QCOMPARE(host.card(0)->saveButton()->toolTip(), QStringLiteral("Save"));
        host.card(0)->saveButton()->click();
        QVERIFY(waitUntil([&] { return snackbarText(host.panel) == QLatin1String("Opportunity saved"); }));
        // The card is fetched anew on each try and checked for null, since saving changes the
        // state and the row may be made again.
        QVERIFY(waitUntil([&] { return host.card(0) && host.card(0)->saveButton()->toolTip() == QLatin1String("Saved"); }));
        QVERIFY(!host.card(0)->saveButton()->isEnabled());
        // The single read is the one made when the run started, so the card changed from the state
        // alone.
        QCOMPARE(f.resultReads(id), 1); // no refetch
        QCOMPARE(f.count("POST", QStringLiteral("/saved")), 1);
    }

    // A refused save says the catalogue's text, never "saved", and the card can be saved again.
    void refusedSaveLeavesTheCardUnsaved()
    {
        using tsy::testing::Fault;
        SearchFixture f;
        f.store().setNewRunStatus(QStringLiteral("completed"));
        f.startRun();
        ResultsHost host(f);
        QVERIFY(waitUntil([&] { return host.card(0) != nullptr; }));
        // Copied before the save, so the item can be found in the state afterwards without relying
        // on the card.
        const auto id = host.card(0)->opportunity().id;
        // The fault is armed before the click and spent on one request only.
        tsy::testing::failOnce(*f.server, QStringLiteral("POST"), QStringLiteral("/saved"), Fault::busy);
        host.card(0)->saveButton()->click();
        // Waits for the kind of the bar, not its text, so a wrong message is reported by the
        // comparison below with both texts.
        QVERIFY2(waitUntil([&] {
                     auto *bar = kit::Snackbar::shownIn(host.panel);
                     return bar && bar->kind() == kit::Snackbar::Kind::Error;
                 }),
                 qPrintable(snackbarText(host.panel)));
        QCOMPARE(snackbarText(host.panel), QStringLiteral("The local engine is busy. Try again in a moment."));
        QVERIFY(!tsy::testing::engineWordsShownRaw(&host.window));
        // The button has to become usable again, otherwise the user could not repeat the save.
        QVERIFY(waitUntil([&] { return host.card(0) && host.card(0)->saveButton()->isEnabled(); }));
        QCOMPARE(host.card(0)->saveButton()->toolTip(), QStringLiteral("Save"));
        // Checks the state as well as the card: the item itself must not count as saved after the
        // refusal.
        for (const SearchResult &item : f.searchState().items)
            if (item.id == id)
                QVERIFY(!item.saved());
    }

    void openingEncodesTheId()
    {
        SearchFixture f;
        // Starts from another page, so that the location compared at the end can only come from
        // the click.
        QVERIFY(f.show(kit::locations::dashboard()));
        // Added before the run starts so that the run can find it; the check on row 0 below
        // confirms that it is listed first.
        f.store().addOpportunity(json::object{{"id", "a/b"}, {"title", "Stage a/b"}, {"score", 100}});
        f.store().setNewRunStatus(QStringLiteral("completed"));
        f.startRun();
        ResultsHost host(f);
        QVERIFY(waitUntil([&] { return host.card(0) != nullptr; }));
        QCOMPARE(host.card(0)->opportunity().id, std::optional<QString>(QStringLiteral("a/b")));
        // The point is relative to the card's top left corner and has to fall on the card itself,
        // not on one of its buttons.
        QTest::mouseClick(host.card(0), Qt::LeftButton, {}, QPoint(200, 20));
        // The slash in the id becomes %2F; left as it is, "a/b" would read as two path segments.
        QVERIFY(waitUntil([&] { return f.location() == QLatin1String("/opportunities/a%2Fb"); }));
    }

    // A new sort whose results cannot be read: the list read before (sorted otherwise) goes, and
    // the error with Retry takes its place, said to a reader, never "No matching opportunity" nor a
    // count of none. Retry from the keyboard reads the page again and gives the focus to the list.
    void unreadResultsShowTheErrorWithRetry_data()
    {
        // Each value is a piece of a JSON object without its braces, spliced into the fault
        // request below.
        QTest::addColumn<QByteArray>("fault");
        QTest::newRow("a 500") << QByteArray(R"("status":500,"code":"internal_error")");
        // The status says success but the body cannot be parsed, so the panel must treat
        // unreadable content like a failed call.
        QTest::newRow("not JSON") << QByteArray(R"("status":200,"raw_body":"<html>Service Unavailable</html>")");
    }
    void unreadResultsShowTheErrorWithRetry()
    {
        QFETCH(QByteArray, fault);
        SearchFixture f;
        f.store().setNewRunStatus(QStringLiteral("completed"));
        const QString id = f.startRun();
        ResultsHost host(f);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        // The first page must have arrived before the fault is set; otherwise that read could use
        // up the fault instead of the new sort.
        QVERIFY(waitUntil([&] { return host.card(0) != nullptr; }));
        auto *panel = host.panel;
        const QByteArray path = "/api/v1/search/runs/" + id.toUtf8() + "/results";
        // A count of 1 makes only the next read of this run's results fail, so Retry can succeed.
        // The path is written in full here, with /api/v1, unlike the short paths given to
        // received().
        run(testing::doubleControlTask(f.server->port(), f.server->token(), QStringLiteral("fault"),
                                       R"({"method":"GET","path":")" + path + R"(","count":1,)" + fault + "}"));
        // Created before the sort is changed, so that the announcement of the error is recorded.
        testing::A11yEvents events;
        // The entry is found by its data, which is also the value sent to the engine, not by its
        // label or position.
        choose(panel->sortBox(), panel->sortBox()->findData(QStringLiteral("deadline")));
        QVERIFY(waitUntil([&] { return panel->failure() != nullptr; }));
        QVERIFY(panel->failure()->isVisible());
        QVERIFY(!panel->cardList()->isVisible());
        QVERIFY(!panel->emptyState()->isVisible());
        QVERIFY(!panel->countLabel()->isVisible());
        // The box keeps the new sort although its read failed, and Retry asks for that same sort.
        QCOMPARE(panel->sortBox()->currentText(), QStringLiteral("Deadline"));
        QVERIFY(waitUntil([&] { return events.announcements().contains(panel->failure()->message()); }));

        QPushButton *retry = panel->failure()->retryButton();
        QVERIFY(retry);
        retry->setFocus();
        // Space presses a focused button in Qt, so this takes the keyboard's way rather than
        // calling click().
        QTest::keyClick(retry, Qt::Key_Space);
        // Three reads in all: the run's first page, the failed one, which counts too, and the
        // retry.
        QVERIFY(waitUntil([&] { return f.resultReads(id) == 3 && host.card(0) != nullptr; }));
        QVERIFY(waitUntil([&] { return panel->failure() == nullptr; }));
        QVERIFY(panel->cardList()->isVisible());
        QVERIFY(panel->countLabel()->isVisible());
        QCOMPARE(f.received("GET", QStringLiteral("/search/runs/") + id + QStringLiteral("/results")).last().query
                     .queryItemValue(QStringLiteral("sort")),
                 QStringLiteral("deadline"));
        // The Retry button goes away with the error while it has the focus. The focus may land on
        // the list itself or on a widget inside it.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus == panel->cardList() || panel->cardList()->isAncestorOf(focus));
    }

    void exportWritesTheEnginesBytes()
    {
        SearchFixture f;
        f.store().setNewRunStatus(QStringLiteral("completed"));
        const QString id = f.startRun();
        ResultsHost host(f);
        QMenu *menu = host.panel->exportButton()->menu();
        QStringList formats;
        for (QAction *a : menu->actions())
            formats << a->text();
        // The order matters to the rest of the test, which triggers the entries by index: 0 is
        // CSV, 1 XLSX and 2 PDF.
        QCOMPARE(formats, (QStringList{"CSV", "XLSX", "PDF", "JSON"}));
        QCOMPARE(host.panel->exportButton()->toolTip(), QStringLiteral("Export"));

        f.chooseNextFile(std::nullopt); // cancelled: nothing is asked of the engine
        menu->actions().at(0)->trigger();
        // The recorded request proves that the file dialog was asked for; the short wait after it
        // gives an unwanted export call time to show up.
        QVERIFY(waitUntil([&] { return f.fileRequests().size() == 1; }));
        QTest::qWait(50);
        QCOMPARE(f.count("POST", QStringLiteral("/exports")), 0);
        QCOMPARE(f.fileRequests().back().suggestedName, QStringLiteral("tessaryn-resultats.csv"));
        QVERIFY(f.fileRequests().back().mode == kit::FileDialogRequest::Mode::save);

        const QString path = f.dir.filePath(QStringLiteral("out/results.pdf"));
        f.chooseNextFile(path);
        menu->actions().at(2)->trigger();
        QVERIFY(waitUntil([&] { return snackbarText(host.panel) == QLatin1String("Export saved"); }));
        const auto posts = f.received("POST", QStringLiteral("/exports"));
        QCOMPARE(posts.size(), 1);
        // The whole body is compared, so an extra or absent field fails as well. The scope
        // "filtered_results" goes together with the id of the run.
        QCOMPARE(json::parse(posts.first().body.toStdString()).as_object(),
                 (json::object{{"format", "pdf"}, {"scope", "filtered_results"}, {"run_id", id.toStdString()}}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY(written.startsWith("%PDF-"));
        // The header check above only shows the format; this one requires the file to match the
        // double's export byte for byte, with no text conversion on the way.
        QCOMPARE(written, f.store().lastExport());

        // A format the engine refuses shows its error and writes nothing.
        const QString refused = f.dir.filePath(QStringLiteral("results.xlsx"));
        f.chooseNextFile(refused);
        menu->actions().at(1)->trigger();
        // The "Export saved" bar may still be up from the previous step, so the kind is checked
        // and not just that a bar exists.
        QVERIFY(waitUntil([&] { return kit::Snackbar::shownIn(host.panel)
                                       && kit::Snackbar::shownIn(host.panel)->kind() == kit::Snackbar::Kind::Error; }));
        // The path was chosen before the refusal came, so this shows that not even an empty file
        // is left there.
        QVERIFY(!QFile::exists(refused));
    }
};

QTEST_MAIN(TestResultsPanel)
#include "tst_results_panel.moc"
