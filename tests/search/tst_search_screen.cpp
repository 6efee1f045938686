// The search screen on "/search" against the double over loopback HTTP: what opening it
// with "q" and "run" does, Start during an analysis, the progress of a run and its
// sources to check by hand, the AI consent question, the connection-required flow, and
// where the focus goes and what readers are told as a run starts and ends.
#include "search_fixture.h"
#include "search_test_page.h"

#include "search/natural_query_field.h"
#include "search/search_criteria_panel.h"
#include "search/search_results_panel.h"
#include "search/search_run_progress_panel.h"
#include "search/search_screen.h"
#include "search/search_suggestions_panel.h"

#include "ai/ai_consent.h"
#include "connection/connection_required_dialog.h"
#include "double_control.h"
#include "failed_calls.h"
#include "engine_connection/connectivity_required.h"
#include "kit/dialogs/dialogs.h"
#include "kit/widgets/buttons.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/states.h"
#include "kit/widgets/chip.h"
#include "kit/theme/contrast.h"
#include "kit/theme/theme.h"
#include "kit/widgets/collapsible_section.h"
#include "kit/widgets/item_list_view.h"
#include "opportunities/badge_chip.h"
#include "opportunities/opportunity_card.h"
#include "shell/frame/app_frame.h"
#include "search/run_comparison_dialog.h"
#include "search/search_history_tab.h"

#include "a11y_probe.h"
#include "ai_store.h"
#include "kit/forms/unsent_texts.h"

#include <QApplication>
#include <QComboBox>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <QScrollBar>
#include <QtTest>

using namespace tsy;
using namespace tsy::search;
using tsy::testing::SearchFixture;
using tsy::testing::chipLabels;
using tsy::testing::run;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {

// Null means the location could not be shown, so the callers check the result before they use it.
// Tests that leave the search page and return take the pointer anew from here instead of keeping
// the old one.
SearchScreen *openScreen(SearchFixture &f, const QString &location)
{
    if (!f.show(location))
        return nullptr;
    return f.page<SearchScreen>();
}

// Reads again what the double has received so far, in the order of arrival, so a wait that polls
// this sees each new analysis. Index 0 is the first try and index 1 the one sent after a refusal.
// A body that is not a JSON object throws here.
QList<json::object> interpretBodies(SearchFixture &f)
{
    QList<json::object> out;
    for (const auto &r : f.received("POST", QStringLiteral("/search/interpret")))
        out << r.json().as_object();
    return out;
}

// The key must be there and hold a boolean: at() and as_bool() throw otherwise, so a request that
// leaves "use_ai" out ends the test and is not mistaken for false.
bool useAiOf(const json::object &body) { return body.at("use_ai").as_bool(); }

// Looks through the top-level widgets afresh at each call, so it can be polled in a wait. A closed
// dialog can stay among them until it is deleted, hence the test on isVisible().
connection::ConnectionRequiredDialog *connectionDialog()
{
    for (auto *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<connection::ConnectionRequiredDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// The label is compared with the button's text as shown, so the language must be English. QFAIL
// marks the test as failed but returns from this function only: the caller goes on to its next
// check. The dialog must not be null, so callers wait for connectionDialog() first.
void press(connection::ConnectionRequiredDialog *dialog, const QString &label)
{
    for (auto *b : dialog->buttons())
        if (b->text() == label)
            return b->click();
    QFAIL(qPrintable(QStringLiteral("no button ") + label));
}

// setText replaces whatever the field held in one step, which lets a second call analyse another
// sentence without clearing first. The key is sent straight to the field, so neither the focus nor
// an active window is needed.
void typeAndAnalyse(SearchScreen *screen, const QString &sentence)
{
    screen->queryEdit()->setText(sentence);
    QTest::keyClick(screen->queryEdit(), Qt::Key_Return);
}

// Presses Tab until `target` has the focus; false when it never comes.
bool tabTo(QWidget *target, int most = 400)
{
    // Each key goes to the widget that has the focus at that moment, or to the target's window
    // while nothing has it. The limit ends the loop when the target is not on the Tab round, which
    // would otherwise go round for ever.
    for (int i = 0; i < most && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target->window(), Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

// The controls under `root` that take a Tab stop but that one round of Tab, from the
// focus back to it, does not reach ("Class#name 'accessible name'").
// A list builds the widgets of its rows as they come into sight and makes them again when they
// come back: a control of a row is known by its list, its row and its place in the row.
QString rowPlace(QWidget *w)
{
    // Climbs from the widget to the nearest list that has it in a built row, and names it by list,
    // row and index among the row's descendants: the third descendant of row 4 ends in "/4/2". The
    // row widget itself is not its own descendant and gets -1. A null widget, or one outside a
    // list, gives an empty string.
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *list = qobject_cast<kit::ItemListView *>(p))
            for (const int row : list->builtRows())
                if (QWidget *rowWidget = list->rowWidget(row); rowWidget == w || rowWidget->isAncestorOf(w))
                    return QStringLiteral("%1/%2/%3").arg(quintptr(list)).arg(row).arg(rowWidget->findChildren<QWidget *>().indexOf(w));
    return {};
}

// Walks the Tab round first and compares afterwards. It needs a focus to start from: with none the
// loop is skipped and each Tab stop under the root is reported as missed, so callers put the focus
// in the window first.
QStringList missedByTab(QWidget *root, int most = 600)
{
    // These pointers are only compared, never followed, because a row's widgets may be deleted
    // while the round goes on.
    QSet<QWidget *> reached;
    QSet<QString> reachedPlaces;
    QWidget *start = QApplication::focusWidget();
    for (int i = 0; i < most && start; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
        // The place is noted while the widget still has the focus. Once Tab has moved on, the list
        // may have dropped that row and its place could no longer be worked out.
        if (const QString place = rowPlace(QApplication::focusWidget()); !place.isEmpty())
            reachedPlaces.insert(place);
        // Coming back to the start closes the round. Without this the loop would go on to its
        // limit, pressing Tab over controls already noted.
        if (QApplication::focusWidget() == start)
            break;
    }
    QStringList missed;
    // A control counts as missed only if it is visible, enabled and accepts Tab, and neither its
    // pointer nor its place in a row was met. Scroll areas are left out. Only non-empty places are
    // noted above, so a control outside a list, whose place is empty, is judged by its pointer
    // alone.
    for (auto *w : root->findChildren<QWidget *>())
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QScrollArea *>(w)
            && !reached.contains(w) && !reachedPlaces.contains(rowPlace(w)))
            missed << QStringLiteral("%1#%2 '%3'").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                                      w->accessibleName());
    return missed;
}

// The details sent along with a "connection_required" refusal. failedWayOutKeepsTheSearch writes
// its own text instead, with "queueable":true, because it also presses "Run when back online".
const char *kConnectionRequired = R"({"feature":"search","fallback":"saved_results"})";

// Null while row 0 has no widget yet or holds something other than a card, which makes it a handy
// sign in waits that the results are really drawn. Ask for it again after a new read or a scroll,
// since the list makes its row widgets anew.
opportunities::OpportunityCard *firstCard(SearchResultsPanel *results)
{
    return qobject_cast<opportunities::OpportunityCard *>(results->cardList()->rowWidget(0));
}

// A person's click: the page scrolled until the control is in sight, then the mouse on it.
void clickInSight(QWidget *control)
{
    // Goes through every scroll area around the control, from the innermost outwards, because a
    // control can be in sight within an inner area that is itself scrolled out of the page.
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            area->ensureWidgetVisible(control);
    QTest::mouseClick(control, Qt::LeftButton);
}

// Serves both ways: a test waits for it to become non-null when the comparison opens, and for null
// again once it is closed.
RunComparisonDialog *shownComparison()
{
    for (auto *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<RunComparisonDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// A search state holding the run record `input` (JSON text).
SearchState withRun(const QString &input)
{
    // The record is read by readSearchRunRecord and not filled in by hand, so the data rows also
    // show how absent keys are taken: many leave out the totals or the sources. The rest of the
    // state keeps its defaults.
    SearchState state;
    state.run = readSearchRunRecord(json::parse(input.toStdString()).as_object());
    return state;
}

// The screen in the signed-in frame, beside the sidebar, in an active window (the focus
// moves only there), with the criteria of a sentence and Start shown.
SearchScreen *openReadyToStart(SearchFixture &f)
{
    // The cast checks that the page really stands in the signed-in frame: without the sidebar the
    // focus would have nowhere wrong to go, and the focus tests would prove little.
    if (!f.show(kit::locations::search(QStringLiteral("stage en informatique à Douala")), 1280)
        || !qobject_cast<shell::AppFrame *>(f.router()->shellFrame()))
        return nullptr;
    auto *screen = f.page<SearchScreen>();
    f.window->activateWindow();
    // Start shows only once the analysis of the sentence has come back, hence the wait. A null
    // from any of these steps stops the caller at its QVERIFY.
    if (!screen || !QTest::qWaitForWindowActive(f.window) || !waitUntil([&] { return screen->startButton()->isVisible(); }))
        return nullptr;
    return screen;
}

// isAncestorOf does not count a widget as its own ancestor, so the region itself is compared
// separately. With no focus at all the answer is false, which is how a lost focus is caught.
bool focusIn(QWidget *region)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == region || region->isAncestorOf(focus));
}

// "Class#name" of the control with the focus, for messages.
QByteArray focusName()
{
    // Returned as bytes because QVERIFY2 takes its message as a char pointer; callers pass
    // constData() directly.
    QWidget *focus = QApplication::focusWidget();
    return focus ? QStringLiteral("%1#%2").arg(QString::fromLatin1(focus->metaObject()->className()), focus->objectName()).toUtf8()
                 : QByteArray("nothing");
}

} // namespace

// A test that talks to the double or shows a widget builds its own SearchFixture, so server, store
// and window start afresh for each data row. What outlives a test is process-wide: the dialog
// throttle and the snackbar duration, which init() sets each time, and the theme and language,
// which a test that changes them sets back itself.
class TestSearchScreen : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before each of its data rows.
    void init()
    {
        // The throttle is one object for the whole process. Forgetting "search" keeps a connection
        // dialog shown in an earlier test from holding back the one this test waits for.
        engine::ConnectivityDialogThrottle::instance().forget(QStringLiteral("search"));
        // A minute is longer than the waits here, so a short message cannot vanish before it is
        // looked at. It also gives weight to the check in repeatedPollFailureAddsNothing that none
        // is shown: one that had appeared would still be there.
        kit::Snackbar::setDuration(std::chrono::milliseconds(60000));
    }

    // A run in the location wins over a sentence: both rows with a run expect its results and no
    // analysis, and only "q" alone sends one.
    void opening_data()
    {
        QTest::addColumn<bool>("withQ");
        QTest::addColumn<bool>("withRun");
        QTest::newRow("run") << false << true;
        QTest::newRow("q and run") << true << true;
        QTest::newRow("q") << true << false;
    }
    void opening()
    {
        QFETCH(bool, withQ);
        QFETCH(bool, withRun);
        SearchFixture f;
        // Runs made from here on are born completed, so their results can be read at once without
        // stepping the sources.
        f.store().setNewRunStatus(QStringLiteral("completed"));
        const QString runId = f.startRun(json::object{{"keywords", json::array{"data"}}});
        // Starting the run left it in the search state. Clearing it means that what the screen
        // shows afterwards must come from the location.
        f.controller()->resetSearch();
        // The count is taken after the preparation, so the checks below measure only what opening
        // the page sends.
        const int interpretsBefore = f.count("POST", QStringLiteral("/search/interpret"));
        const QString q = QStringLiteral("stage en informatique à Douala");
        auto *screen = openScreen(f, kit::locations::search(withQ ? std::optional(q) : std::nullopt,
                                                            withRun ? std::optional(runId) : std::nullopt));
        QVERIFY(screen);
        QCOMPARE(screen->currentTab(), int(SearchScreen::searchTab));
        if (withRun) {
            QVERIFY(waitUntil([&] { return f.searchState().stage == SearchStage::done && screen->resultsPanel()->isVisible(); }));
            QCOMPARE(searchRunId(f.searchState()), std::optional<QString>(runId));
            QCOMPARE(f.count("POST", QStringLiteral("/search/interpret")), interpretsBefore);
            // The run's sentence fills the empty field; a field given "q" keeps it.
            QCOMPARE(screen->queryEdit()->text(), withQ ? q : f.store().findRun(runId)->text);
            QVERIFY(screen->progressPanel()->isVisible());
            QVERIFY(screen->disclaimer()->isVisible());
        } else {
            QVERIFY(waitUntil([&] { return f.searchState().stage == SearchStage::editing; }));
            QCOMPARE(f.count("POST", QStringLiteral("/search/interpret")), interpretsBefore + 1);
            // The first try asks for AI. Only a refusal or an answer to the consent question makes
            // a later request go without it, as consent() shows.
            QVERIFY(useAiOf(interpretBodies(f).last()));
            QVERIFY(screen->criteriaPanel()->isVisible());
            QVERIFY(screen->startButton()->isVisible());
            QVERIFY(!screen->suggestionsPanel()->isVisible());
        }
    }

    // At the window's smallest size in French, the results scroll with the page (one scroll
    // bar, the wheel never caught by an inner list), and Export stands beside the drop-downs
    // as tall as they are.
    void resultsScrollWithThePage_data()
    {
        // The row names are also the names of the pictures saved at the end, so renaming a row
        // renames its picture.
        QTest::addColumn<bool>("dark");
        QTest::newRow("results-960-fr") << false;
        QTest::newRow("results-960-fr-dark") << true;
    }
    void resultsScrollWithThePage()
    {
        QFETCH(bool, dark);
        kit::ThemeManager::instance().apply(dark);
        SearchFixture f;
        text::Localization::instance().setLanguage(text::Language::French);
        f.store().setNewRunStatus(QStringLiteral("completed"));
        const QString runId = f.startRun(json::object{{"keywords", json::array{"data"}}});
        f.controller()->resetSearch();
        QVERIFY(f.show(kit::locations::search(std::nullopt, runId), 960));
        f.window->resize(960, 640);
        auto *screen = f.page<SearchScreen>();
        QVERIFY(screen);
        auto *results = screen->resultsPanel();
        QVERIFY(waitUntil([&] { return results->isVisible() && firstCard(results); }));
        // Gives the layout a moment to settle after the first card appears, since the scroll
        // ranges and positions are measured next.
        QTest::qWait(50);
        auto *page = screen->findChild<QScrollArea *>(QStringLiteral("searchPage"));
        QVERIFY(page);
        // The page must really overflow at 960 by 640. If everything fitted, the check that no
        // inner area scrolls would prove nothing and the wheel would have nothing to move.
        QVERIFY(page->verticalScrollBar()->maximum() > 0);
        // findChildren leaves out the page itself, so this covers only the areas inside it. One
        // with a range above 0 would be a second scroll bar; hidden ones are passed over.
        for (auto *area : page->findChildren<QAbstractScrollArea *>())
            QVERIFY2(!area->isVisible() || area->verticalScrollBar()->maximum() == 0,
                     qPrintable(QString::fromLatin1(area->metaObject()->className()) + QLatin1Char('#') + area->objectName()));
        // The wheel over a card moves the page.
        const int before = page->verticalScrollBar()->value();
        testing::wheelDown(firstCard(results));
        QVERIFY(page->verticalScrollBar()->value() > before);

        QToolButton *exportButton = results->exportButton();
        QComboBox *sort = results->sortBox();
        QCOMPARE(exportButton->height(), sort->height());
        // Both positions are mapped to the results panel, because y() alone is relative to each
        // widget's own parent and the two need not share one.
        QCOMPARE(exportButton->mapTo(results, QPoint(0, 0)).y(), sort->mapTo(results, QPoint(0, 0)).y());
        // Each drop-down's arrow is a mark on the field's surface, with no bevelled edge around it.
        const QColor surface = kit::currentTheme().scheme.surface;
        for (QComboBox *box : {sort, results->minScoreBox(), results->flagBox()}) {
            const QImage image = box->grab().toImage();
            // Two measures over the last 30 columns of the box. `arrow` keeps the strongest
            // contrast with the surface and starts at 1, the ratio of two equal colours. `marked`
            // counts the pixels that stand out by more than 1.5 from both surface and outline.
            int marked = 0;
            double arrow = 1;
            // Pixels that are neither the field nor its outline: the arrow, and any edge or bevel.
            const QColor outline = kit::currentTheme().scheme.outline;
            for (int y = 0; y < image.height(); ++y)
                for (int x = image.width() - 30; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    const double ratio = kit::contrastRatio(pixel, surface);
                    arrow = std::max(arrow, ratio);
                    marked += ratio > 1.5 && kit::contrastRatio(pixel, outline) > 1.5 ? 1 : 0;
                }
            // The arrow must reach 3:1 to be seen, and the marks must stay under 60. A bevel line
            // along the top and the bottom of the 30 columns would by itself count 60 and fail.
            QVERIFY2(arrow >= 3.0 && marked < 60, qPrintable(QStringLiteral("%1 marked, arrow %2:1").arg(marked).arg(arrow)));
        }
        // The wheel moved the page, so it goes back to the top before the picture is taken.
        page->verticalScrollBar()->setValue(0);
        QTest::qWait(50);
        QVERIFY(!testing::savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        // Theme and language belong to the process, so they go back to light and English for the
        // tests that follow.
        kit::ThemeManager::instance().apply(false);
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // The engine restarts under a search being edited: once the same account is signed in
    // again, the search page offers the sentence and the criteria again, and says so once.
    void searchComesBackAfterAnEngineRestart()
    {
        SearchFixture f;
        const QString sentence = QStringLiteral("stage en informatique à Douala");
        auto *screen = openScreen(f, kit::locations::search());
        QVERIFY(screen);
        typeAndAnalyse(screen, sentence);
        QVERIFY(waitUntil([&] { return f.searchState().stage == SearchStage::editing; }));
        // A copy, not a reference: the state it comes from is emptied and filled again during the
        // restart, and the comparison needs the criteria as they were before it.
        const SearchFilters criteria = *f.searchState().filters;
        QVERIFY(screen->restoredNotice()->isHidden());

        f.engineGone();
        // Losing the engine sends the window to the startup page. Waiting for that makes sure the
        // loss was noticed before the engine comes back.
        QVERIFY(waitUntil([&] { return f.location() == kit::locations::startup(); }));
        f.engineBackAndSignIn();
        QCOMPARE(f.searchState().queryText, sentence);
        QVERIFY(f.searchState().filters && *f.searchState().filters == criteria);
        QVERIFY(f.searchState().stage == SearchStage::editing);
        // Only the sentence and the criteria return, at the editing stage. No run is brought back,
        // so the person decides whether to press Start.
        QVERIFY(!f.searchState().run);

        // The window went through the startup page in between, so the screen is fetched again and
        // the earlier pointer is not used.
        screen = openScreen(f, kit::locations::search());
        QVERIFY(screen);
        QCOMPARE(screen->queryEdit()->text(), sentence);
        QVERIFY(screen->criteriaPanel()->isVisible());
        QVERIFY(screen->startButton()->isVisible());
        QVERIFY(screen->restoredNotice()->isVisible());
        QCOMPARE(screen->restoredNotice()->text(), QStringLiteral("Your last search was restored."));
        // Said once: the next visit shows the search without the notice.
        QVERIFY(waitUntil([&] { return !f.searchState().restored; }));
        // Going by way of the dashboard makes the next opening a new visit to the search page.
        QVERIFY(f.show(kit::locations::dashboard()));
        screen = openScreen(f, kit::locations::search());
        QVERIFY(screen);
        QCOMPARE(screen->queryEdit()->text(), sentence);
        QVERIFY(screen->restoredNotice()->isHidden());
        // Discard starts afresh.
        f.engineGone();
        f.engineBackAndSignIn();
        screen = openScreen(f, kit::locations::search());
        QVERIFY(screen && screen->restoredNotice()->isVisible());
        // Discard has to clear both sides: the text in the field, and the sentence and criteria in
        // the state. If only the field were emptied, the next visit would bring the search back.
        screen->restoredNotice()->discardButton()->click();
        QVERIFY(screen->queryEdit()->text().isEmpty());
        QVERIFY(f.searchState().queryText.isEmpty() && !f.searchState().filters);
    }

    // The second location differs from the first only in its run id, and the search page is
    // already open with a finished run. The state must still follow the location from `a` to `b`.
    void goingToAnotherRunOpensIt()
    {
        SearchFixture f;
        f.store().setNewRunStatus(QStringLiteral("completed"));
        const QString a = f.startRun(json::object{{"keywords", json::array{"data"}}});
        const QString b = f.startRun(json::object{{"keywords", json::array{"health"}}});
        QVERIFY(openScreen(f, kit::locations::search(std::nullopt, a)));
        QVERIFY(waitUntil([&] { return searchRunId(f.searchState()) == a && f.searchState().stage == SearchStage::done; }));
        auto *screen = openScreen(f, kit::locations::search(std::nullopt, b));
        QVERIFY(screen);
        QVERIFY(waitUntil([&] { return searchRunId(f.searchState()) == b && f.searchState().stage == SearchStage::done; }));
    }

    void startDuringAnalysis()
    {
        SearchFixture f;
        auto *screen = openScreen(f, kit::locations::search());
        QVERIFY(screen);
        QVERIFY(screen->suggestionsPanel()->isVisible());
        typeAndAnalyse(screen, QStringLiteral("stage en informatique à Douala"));
        QVERIFY(waitUntil([&] { return screen->startButton()->isVisible(); }));
        // Set only now, so the first analysis came back at normal speed and left criteria to start
        // from. The second is held for 600 ms, which leaves time to press Start before its answer;
        // the 800 ms wait further down outlasts it.
        f.server->setDelay("POST", QStringLiteral("/api/v1/search/interpret"), std::chrono::milliseconds(600));
        typeAndAnalyse(screen, QStringLiteral("bourse de master en France"));
        QVERIFY(waitUntil([&] { return f.searchState().stage == SearchStage::interpreting; }));
        // The criteria of the analysis before stay with Start, which is not disabled.
        QVERIFY(screen->criteriaPanel()->isVisible());
        QVERIFY(screen->startButton()->isEnabled());
        QVERIFY(!screen->queryField()->analyseButton()->isEnabled());
        // Copied before Start is pressed. The run must be sent with these criteria, those of the
        // first sentence, although the field already holds the second.
        const auto criteria = *f.searchState().filters;
        screen->startButton()->click();
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/search/runs")) == 1; }));
        QCOMPARE(f.received("POST", QStringLiteral("/search/runs")).first().json().as_object().at("filters").as_object(), criteria);
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/search/interpret")) == 2 && f.searchState().run; }));
        QTest::qWait(800); // the late analysis has come back by now
        // The late answer must change nothing: taking the stage back to editing or replacing the
        // criteria would make the screen disagree with the run the engine is working on.
        QVERIFY(f.searchState().stage == SearchStage::running);
        QCOMPARE(*f.searchState().filters, criteria);
        // Enter during a run analyses the field's text; an empty field sends nothing.
        const int before = f.count("POST", QStringLiteral("/search/interpret"));
        screen->queryEdit()->clear();
        QTest::keyClick(screen->queryEdit(), Qt::Key_Return);
        QCOMPARE(f.count("POST", QStringLiteral("/search/interpret")), before);
    }

    // The label, the bar and the two buttons follow from the run's status and counts. Cancel goes
    // with the queued and running rows, Resume with the cancelled row alone, and the ended or
    // unknown rows have no bar.
    void progress_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::addColumn<int>("barMaximum"); // -1: no bar
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("resume");
        QTest::newRow("running") << R"({"run":{"status":"running","sources_total":5,"sources_done":2},"sources":[]})"
                                 << "Searching: 2 of 5 source(s)" << "Recherche en cours : 2 source(s) sur 5" << 5 << true
                                 << false;
        // With no total in the run, the number of sources listed stands in for it, here 3. The
        // number done is not worked out the same way: source A is "ok", yet the label says 0,
        // because the run gives no count of its own.
        QTest::newRow("no total counts the sources")
            << R"({"run":{"status":"queued"},"sources":[{"name":"A","status":"ok"},{"name":"B","status":"queued"},{"name":"C"}]})"
            << "Searching: 0 of 3 source(s)" << "Recherche en cours : 0 source(s) sur 3" << 3 << true << false;
        // A QProgressBar whose minimum and maximum are both 0 shows a moving, indeterminate bar,
        // so a total of 0 still shows activity.
        QTest::newRow("total 0: indeterminate") << R"({"run":{"status":"running","sources_total":0}})"
                                                << "Searching: 0 of 0 source(s)" << "Recherche en cours : 0 source(s) sur 0"
                                                << 0 << true << false;
        QTest::newRow("completed") << R"({"run":{"status":"completed","sources_total":2,"sources_done":2}})"
                                   << "Search complete" << "Recherche terminée" << -1 << false << false;
        QTest::newRow("partial") << R"({"run":{"status":"partial"}})" << "Search partly complete"
                                 << "Recherche terminée partiellement" << -1 << false << false;
        QTest::newRow("failed") << R"({"run":{"status":"failed"}})" << "Search failed" << "Recherche échouée" << -1 << false
                                << false;
        QTest::newRow("cancelled") << R"({"run":{"status":"cancelled"}})" << "Search cancelled" << "Recherche annulée" << -1
                                   << false << true;
        // A status the screen has no words for is shown as it came, "paused" in both languages,
        // and offers neither Cancel nor Resume.
        QTest::newRow("unknown") << R"({"run":{"status":"paused"}})" << "Search paused" << "Recherche paused" << -1 << false
                                 << false;
    }
    void progress()
    {
        QFETCH(QString, input);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QFETCH(int, barMaximum);
        QFETCH(bool, cancel);
        QFETCH(bool, resume);
        SearchFixture f;
        // The panel is built alone from a ready-made state, so no run is started and no polling
        // can change what is checked.
        SearchRunProgressPanel panel(*f.container, withRun(input));
        panel.show();
        QCOMPARE(panel.statusLabel()->text(), english);
        QCOMPARE(panel.progressBar()->isVisible(), barMaximum >= 0);
        if (barMaximum >= 0)
            QCOMPARE(panel.progressBar()->maximum(), barMaximum);
        QCOMPARE(panel.cancelButton()->isVisible(), cancel);
        QCOMPARE(panel.resumeButton()->isVisible(), resume);
        // The language changes while the panel is on show: its label must put itself into French
        // without being built again.
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(panel.statusLabel()->text(), french);
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // Failed and blocked sources count, and so do official links, but links alone bring no section
    // until the run has ended. The section opens by itself when a source failed or was blocked and
    // stays folded for links alone. A chip needs a web address, so the count can exceed the number
    // of chips.
    void manualCheck_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("title"); // "": no section
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("failed without address")
            << R"({"run":{"status":"running"},"sources":[{"name":"A","status":"failed"},{"name":"B","status":"ok"}],)"
               R"("official_links":[]})"
            << "1 source to check manually" << true << QStringList{};
        // Two blocked sources and one link make 3. B has no address and so no chip, which leaves A
        // and L.
        QTest::newRow("two blocked and a link while running")
            << R"({"run":{"status":"running"},"sources":[{"name":"A","status":"blocked","official_search_url":"https://a.example/s"},)"
               R"({"name":"B","status":"blocked"}],"official_links":[{"name":"L","official_search_url":"https://l.example/"}]})"
            << "3 sources to check manually" << true << QStringList{"A", "L"};
        QTest::newRow("links alone while running")
            << R"({"run":{"status":"running"},"sources":[{"name":"A","status":"ok"}],)"
               R"("official_links":[{"name":"L","official_search_url":"https://l.example/"}]})"
            << "" << false << QStringList{};
        QTest::newRow("links alone once ended")
            << R"({"run":{"status":"completed"},"sources":[{"name":"A","status":"ok"}],)"
               R"("official_links":[{"name":"L","official_search_url":"https://l.example/"}]})"
            << "1 source to check manually" << false << QStringList{"L"};
        // Both entries still count towards the title, as they remain to be checked, but neither
        // address is a web one and so neither may be opened from a chip. The second piece uses the
        // delimiter R"x( because its text contains a closing bracket followed by a quote, which
        // would end a plain raw string.
        QTest::newRow("a file address gets no chip")
            << R"({"run":{"status":"completed"},"sources":[{"name":"A","status":"failed","official_search_url":"file:///etc/passwd"}],)"
               R"x("official_links":[{"name":"L","official_search_url":"javascript:alert(1)"}]})x"
            << "2 sources to check manually" << true << QStringList{};
    }
    void manualCheck()
    {
        QFETCH(QString, input);
        QFETCH(QString, title);
        QFETCH(bool, expanded);
        QFETCH(QStringList, chips);
        SearchFixture f;
        SearchRunProgressPanel panel(*f.container, withRun(input));
        panel.show();
        QCOMPARE(panel.manualSection()->isVisible(), !title.isEmpty());
        // Without a section there is no title, fold or chip to compare.
        if (title.isEmpty())
            return;
        QCOMPARE(panel.manualSection()->title(), title);
        QCOMPARE(panel.manualSection()->isExpanded(), expanded);
        QCOMPARE(chipLabels(panel.manualChips()), chips);
        // The fixture's opener records the address, so the click can be checked by what was handed
        // over. One click must give exactly one address.
        if (!chips.isEmpty()) {
            panel.manualChips().first()->click();
            QCOMPARE(f.urlOpener->opened.size(), 1);
            QCOMPARE(f.urlOpener->opened.first().scheme(), QStringLiteral("https"));
        }
    }

    void cancelAndResume()
    {
        SearchFixture f;
        auto *screen = openScreen(f, kit::locations::search(QStringLiteral("stage en informatique à Douala")));
        QVERIFY(screen);
        QVERIFY(waitUntil([&] { return screen->startButton()->isVisible(); }));
        screen->startButton()->click();
        auto *progress = screen->progressPanel();
        QVERIFY(waitUntil([&] { return progress->isVisible() && progress->cancelButton()->isVisible(); }));
        // The panel must list each source the double gave the run, so the expected number is read
        // from the store and not written here.
        QCOMPARE(progress->sourceNames().size(), int(f.store().findRun(f.store().lastRunId())->sources.size()));
        QVERIFY(!screen->queryField()->analyseButton()->isEnabled());

        // A failed Cancel is told.
        testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/search/runs/{id}/cancel"), 500,
                          QStringLiteral("internal_error"));
        progress->cancelButton()->click();
        QVERIFY(waitUntil([&] { return kit::Snackbar::shownIn(screen) && kit::Snackbar::shownIn(screen)->kind() == kit::Snackbar::Kind::Error; }));
        // After the refused Cancel the run must still count as active. Showing it as cancelled
        // would hide a run that goes on in the engine.
        QVERIFY(isSearchRunActive(f.searchState()));

        // The button is off while a Cancel is under way, and click() on a disabled button does
        // nothing, so the second press waits for it.
        QVERIFY(waitUntil([&] { return progress->cancelButton()->isEnabled(); }));
        progress->cancelButton()->click();
        QVERIFY(waitUntil([&] { return searchRunStatus(f.searchState()) == QLatin1String("cancelled") && progress->resumeButton()->isVisible(); }));
        QVERIFY(!progress->cancelButton()->isVisible());
        // The Cancel action ends (its buttons enabled again) a turn after the state says cancelled.
        QVERIFY(waitUntil([&] { return progress->resumeButton()->isEnabled(); }, 15000));
        progress->resumeButton()->click();
        // Resumed: no longer cancelled (on a busy machine it may already have run to its end).
        QVERIFY(waitUntil([&] { return searchRunStatus(f.searchState()) != QLatin1String("cancelled"); }, 15000));
        // The path carries the run's id, so this shows that the same run was resumed, and by one
        // request only.
        QCOMPARE(f.count("POST", QStringLiteral("/search/runs/") + f.store().lastRunId() + QStringLiteral("/resume")), 1);
    }

    // Start goes where it is pressed: the focus it held moves to the run's progress, not to
    // the sidebar; Cancel's, once the run has ended, to the results.
    void startHandsTheFocusToTheRun()
    {
        SearchFixture f;
        auto *screen = openReadyToStart(f);
        QVERIFY(screen);
        // The focus must be on Start before the key is pressed, because the test is about where a
        // focus held by Start goes.
        screen->startButton()->setFocus();
        QTest::keyClick(screen->startButton(), Qt::Key_Return);
        auto *progress = screen->progressPanel();
        // Checked without a wait: the focus must already be in the progress panel when the key
        // press returns. A later move would leave a moment in which readers announce some other
        // control.
        QVERIFY2(focusIn(progress), focusName().constData());
        QVERIFY(waitUntil([&] { return progress->cancelButton()->isVisible(); }));
        QTest::qWait(100); // the arrival's own turns have passed
        QVERIFY2(QApplication::focusWidget() == progress->cancelButton() || QApplication::focusWidget() == progress->statusLabel(),
                 focusName().constData());

        // Cancel disappears when the run ends, and Qt hands the focus of a hidden widget to the
        // next one in the Tab chain, wherever that is. The screen has to choose the results
        // itself.
        progress->cancelButton()->setFocus();
        f.finishRun(f.store().lastRunId());
        QVERIFY(waitUntil([&] { return screen->resultsPanel()->isVisible() && !progress->cancelButton()->isVisible(); }));
        QTest::qWait(100);
        QVERIFY2(focusIn(screen->resultsPanel()), focusName().constData());
    }

    // Cancel pressed from the keyboard: the run stays where the focus is, not the sidebar.
    void cancelKeepsTheFocusOnThePage()
    {
        SearchFixture f;
        auto *screen = openReadyToStart(f);
        QVERIFY(screen);
        // How Start is pressed does not matter here; the focus is put on Cancel by hand below.
        screen->startButton()->click();
        auto *progress = screen->progressPanel();
        QVERIFY(waitUntil([&] { return progress->cancelButton()->isVisible(); }));
        progress->cancelButton()->setFocus();
        QTest::keyClick(progress->cancelButton(), Qt::Key_Return);
        // Waits until Resume is both shown and enabled, which is when the Cancel action is over.
        // Checking the focus earlier could catch it on its way.
        QVERIFY(waitUntil([&] { return progress->resumeButton()->isVisible() && progress->resumeButton()->isEnabled(); }, 15000));
        QTest::qWait(100);
        QVERIFY2(focusIn(screen), focusName().constData());
    }

    // How a run ended is said to readers, once: with its count when it completed, in the
    // language of the moment. "%1" is the count of results.
    void runEndIsSaid_data()
    {
        // The rows with an empty ending are stepped to their end, and the double's sources then
        // leave the run partial with 2 to check by hand. "completed" and "failed" are given to the
        // run at its start, so it has ended as soon as it exists.
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("ending"); // "": stepped to its end; "cancel": cancelled; else the status it starts with
        QTest::addColumn<QString>("said");
        QTest::newRow("partial") << false << "" << "Search partly complete: %1 results, 2 sources to check by hand";
        QTest::newRow("partial, French") << true << "" << "Recherche terminée en partie : %1 résultats, 2 sources à vérifier à la main";
        QTest::newRow("complete") << false << "completed" << "Search complete: %1 results";
        QTest::newRow("complete, French") << true << "completed" << "Recherche terminée : %1 résultats";
        QTest::newRow("failed") << false << "failed" << "Search failed";
        QTest::newRow("failed, French") << true << "failed" << "La recherche a échoué";
        QTest::newRow("cancelled") << false << "cancel" << "Search cancelled";
        QTest::newRow("cancelled, French") << true << "cancel" << "Recherche annulée";
    }
    void runEndIsSaid()
    {
        QFETCH(bool, french);
        QFETCH(QString, ending);
        QFETCH(QString, said);
        SearchFixture f;
        // Only a real status goes to the store: "cancel" is an action done below on a running run,
        // and the empty ending needs the normal, unfinished start.
        if (ending != QLatin1String("cancel") && !ending.isEmpty())
            f.store().setNewRunStatus(ending);
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        auto *screen = openScreen(f, kit::locations::search(QStringLiteral("stage en informatique à Douala")));
        QVERIFY(screen);
        QVERIFY(waitUntil([&] { return screen->startButton()->isVisible(); }));
        // Begins to listen after the analysis and before Start, so what the analysis said is not
        // among the announcements.
        testing::A11yEvents events;
        screen->startButton()->click();
        QVERIFY(waitUntil([&] { return f.searchState().run.has_value(); }));
        const QString runId = f.store().lastRunId();
        if (ending == QLatin1String("cancel")) {
            QVERIFY(waitUntil([&] { return screen->progressPanel()->cancelButton()->isVisible(); }));
            screen->progressPanel()->cancelButton()->click();
        } else if (ending.isEmpty()) {
            f.finishRun(runId);
        }
        // The stage alone is not enough. The announcement carries the number of results, so the
        // reading of the results must be over as well.
        QVERIFY(waitUntil([&] { return f.searchState().stage == SearchStage::done && !f.searchState().readingResults; }));
        QTest::qWait(50);
        // Put back before the checks that follow, since a failing one leaves the function at once
        // and the next test would run in French.
        text::Localization::instance().setLanguage(text::Language::English);
        if (said.contains(QLatin1String("%1"))) {
            // More than one result is needed for the plural in the expected words; the words for
            // one and for none are covered by runEndWords.
            QVERIFY(f.searchState().total > 1);
            said = said.arg(f.searchState().total);
        }
        // Comparing the whole list, not looking for one entry, is what proves it was said once: a
        // second announcement of the end would make the list longer. The filter keeps only those
        // that begin with the words of a search's end.
        QCOMPARE(events.announcements().filter(QRegularExpression(QStringLiteral("^(Search|Recherche|La recherche)"))),
                 QStringList{said});
    }

    // The words of the end for the counts that change them.
    void runEndWords_data()
    {
        // Zero and one result have words of their own, and a count that could not be read is left
        // out while the end is still told. A blocked source counts as one to check by hand.
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("results"); // -1: the count could not be read
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("one result") << R"({"run":{"status":"completed"}})" << 1 << "Search complete: 1 result"
                                    << "Recherche terminée : 1 résultat";
        QTest::newRow("none") << R"({"run":{"status":"completed"}})" << 0 << "Search complete: no results"
                              << "Recherche terminée : aucun résultat";
        QTest::newRow("one to check by hand")
            << R"({"run":{"status":"partial"},"sources":[{"name":"A","status":"blocked"}]})" << 12
            << "Search partly complete: 12 results, 1 source to check by hand"
            << "Recherche terminée en partie : 12 résultats, 1 source à vérifier à la main";
        QTest::newRow("partial, nothing to check") << R"({"run":{"status":"partial"}})" << 3
                                                   << "Search partly complete: 3 results" << "Recherche terminée en partie : 3 résultats";
        QTest::newRow("count unread") << R"({"run":{"status":"completed"}})" << -1 << "Search complete" << "Recherche terminée";
        // A run that has not ended gives an empty text, so there is nothing to say however many
        // results are known.
        QTest::newRow("still running") << R"({"run":{"status":"running"}})" << 4 << "" << "";
    }
    void runEndWords()
    {
        QFETCH(QString, input);
        QFETCH(int, results);
        QFETCH(QString, english);
        QFETCH(QString, french);
        const SearchRunRecord progress = *withRun(input).run;
        const std::optional<int> count = results < 0 ? std::nullopt : std::optional(results);
        // The function takes its language as an argument, so both are checked without a screen and
        // without touching the process-wide language.
        QCOMPARE(runEndAnnouncement(text::AppLocalizations{text::Language::English}, progress, count), english);
        QCOMPARE(runEndAnnouncement(text::AppLocalizations{text::Language::French}, progress, count), french);
    }

    // In each row the first analysis is refused and a second is sent. It asks for AI only after
    // Allow. Declining goes on without AI, and so does a refusal that gives no provider or no
    // purpose to ask about.
    void consent_data()
    {
        QTest::addColumn<QString>("answer"); // "allow", "decline", "" (no dialog expected)
        QTest::addColumn<QString>("extra");  // a refusal of our own; "" uses the double's consent
        QTest::addColumn<bool>("useAi");
        QTest::newRow("allow") << "allow" << "" << true;
        QTest::newRow("continue without AI") << "decline" << "" << false;
        QTest::newRow("no provider id") << "" << R"({"purposes":["query_interpretation"]})" << false;
        QTest::newRow("no purposes") << "" << R"({"provider_id":"p1","purposes":[]})" << false;
        QTest::newRow("empty provider id") << "" << R"({"provider_id":"","purposes":["query_interpretation"]})" << false;
    }
    void consent()
    {
        QFETCH(QString, answer);
        QFETCH(QString, extra);
        QFETCH(bool, useAi);
        SearchFixture f;
        f.server->data<enginedouble::AiStore>().setEnabled(true);
        // With no text of its own a row relies on the double, which refuses until consent is
        // given. The other rows arm a single refusal, so the second request gets through without
        // any consent.
        if (extra.isEmpty())
            f.store().setAiConsentRequired(true);
        else
            testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/search/interpret"), 403,
                              QStringLiteral("ai_consent_required"), 1, extra.toUtf8().constData());
        int dialogs = 0;
        if (!answer.isEmpty())
            f.answerNextDialog([&dialogs, answer](QDialog *d) {
                auto *consent = qobject_cast<ai::AiConsentDialog *>(d);
                ++dialogs;
                // A dialog of another kind is closed, so that the test reaches its checks and
                // fails there instead of being held up by an open dialog.
                if (!consent)
                    return d->reject();
                (answer == QLatin1String("allow") ? consent->allowButton() : consent->declineButton())->click();
            });
        auto *screen = openScreen(f, kit::locations::search());
        QVERIFY(screen);
        typeAndAnalyse(screen, QStringLiteral("stage en informatique à Douala"));
        QVERIFY(waitUntil([&] { return interpretBodies(f).size() == 2; }));
        QCOMPARE(useAiOf(interpretBodies(f).at(1)), useAi);
        QCOMPARE(f.searchState().queryText, QStringLiteral("stage en informatique à Douala"));
        // Rows without an answer expect no dialog at all, the others exactly one: the question
        // must not come again with the second analysis.
        QCOMPARE(dialogs, answer.isEmpty() ? 0 : 1);
        const int grants = f.count("POST", QStringLiteral("/ai/providers/cloud/consents"));
        QCOMPARE(grants, answer == QLatin1String("allow") ? 1 : 0);
        // The consent granted must name just the purpose the analysis asked for, so the whole body
        // is compared and an extra purpose would fail.
        if (grants)
            QCOMPARE(json::serialize(f.received("POST", QStringLiteral("/ai/providers/cloud/consents")).first().json()),
                     std::string(R"({"purposes":["query_interpretation"]})"));
        QVERIFY(waitUntil([&] { return f.searchState().stage == SearchStage::editing; }));
        QVERIFY(!f.searchState().consentRequest);
    }

    // The question is raised before there is a screen to ask it, by calling the controller
    // directly. The screen must find it waiting in the state when it opens. Closing the dialog
    // without an answer counts as going on without AI.
    void consentPendingAtOpening()
    {
        SearchFixture f;
        f.server->data<enginedouble::AiStore>().setEnabled(true);
        f.store().setAiConsentRequired(true);
        run(f.controller()->interpretQuery(QStringLiteral("stage en informatique à Douala")));
        QVERIFY(f.searchState().consentRequest);
        f.answerNextDialog(QDialog::Rejected);
        QVERIFY(openScreen(f, kit::locations::search()));
        QVERIFY(waitUntil([&] { return interpretBodies(f).size() == 2; }));
        QVERIFY(!useAiOf(interpretBodies(f).at(1)));
    }

    void connectionRequiredOnStart()
    {
        SearchFixture f;
        auto *screen = openScreen(f, kit::locations::search(QStringLiteral("stage en informatique à Douala")));
        QVERIFY(screen);
        QVERIFY(waitUntil([&] { return screen->startButton()->isVisible(); }));
        // Only the first request for a run is refused, so the retry at the end of this test can
        // get through.
        testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/search/runs"), 503,
                          QStringLiteral("connection_required"), 1, kConnectionRequired);
        screen->startButton()->click();
        QVERIFY(waitUntil([] { return connectionDialog() != nullptr; }));
        // A missing connection is told by the dialog alone; the same refusal must not show under
        // the query as well.
        QVERIFY(!screen->errorLine()->isVisible());
        press(connectionDialog(), QStringLiteral("Show stored results"));
        QVERIFY(waitUntil([&] { return f.searchState().localResults && screen->resultsPanel()->isVisible(); }));
        QVERIFY(f.count("GET", QStringLiteral("/search/local")) >= 1);

        // Retry on the stored-results banner searches online again, from the criteria kept.
        screen->resultsPanel()->retryButton()->click();
        // The total is 2 because the refused request was counted too: one from Start, one from the
        // banner.
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/search/runs")) == 2; }));
    }

    // The connection dialog's two ways out made to fail: the stored results' read and the
    // refresh kept for later. Each says the catalogue's text, shows no results nor
    // "scheduled", and leaves the sentence and the criteria as they were.
    void failedWayOutKeepsTheSearch_data()
    {
        // The method also chooses where the error is looked for: the failed read shows in the line
        // under the query, the failed request to run later in a short message.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("button");
        QTest::newRow("GET search local (stored results)") << "GET" << "/search/local" << "Show stored results";
        QTest::newRow("POST operations (when back online)") << "POST" << "/operations" << "Run when back online";
    }
    void failedWayOutKeepsTheSearch()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, button);
        const QString busy = QStringLiteral("The local engine is busy. Try again in a moment.");
        SearchFixture f;
        const QString sentence = QStringLiteral("stage en informatique à Douala");
        auto *screen = openScreen(f, kit::locations::search(sentence));
        QVERIFY(screen);
        QVERIFY(waitUntil([&] { return screen->startButton()->isVisible(); }));
        const auto filters = f.searchState().filters;
        QVERIFY(filters);
        // Both failures are armed before Start is pressed. The first opens the dialog, with
        // "queueable" so that running later is offered; the second waits for the request that the
        // dialog's button sends.
        testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/search/runs"), 503,
                          QStringLiteral("connection_required"), 1,
                          R"({"feature":"search","fallback":"saved_results","queueable":true})");
        testing::failOnce(*f.server, method, path, testing::Fault::busy);
        screen->startButton()->click();
        QVERIFY(waitUntil([] { return connectionDialog() != nullptr; }));
        press(connectionDialog(), button);
        if (method == QLatin1String("GET")) {
            QVERIFY2(waitUntil([&] { return screen->errorLine()->isVisible() && screen->errorLine()->text() == busy; }),
                     qPrintable(screen->errorLine()->text()));
            QVERIFY(!f.searchState().localResults);
            QVERIFY(f.searchState().items.empty());
        } else {
            QVERIFY2(waitUntil([&] { return testing::snackbarSays(f.window, busy); }),
                     qPrintable(testing::snackbarText(f.window)));
            // One request only: a failed one must not be repeated behind the person's back.
            QCOMPARE(f.count("POST", QStringLiteral("/operations")), 1);
        }
        // The message must be the catalogue's sentence, with none of the engine's own wording in
        // the window.
        QVERIFY(!testing::engineWordsShownRaw(f.window));
        QCOMPARE(screen->queryEdit()->text(), sentence);
        QCOMPARE(f.searchState().queryText, sentence);
        QVERIFY(f.searchState().filters);
        QVERIFY(!isSearchRunActive(f.searchState()));
        // Start is visible and enabled again, so the way is open to try once more with the
        // criteria kept.
        QVERIFY(waitUntil([&] { return screen->startButton()->isVisible() && screen->startButton()->isEnabled(); }));
    }

    // Retry in the dialog must repeat the step that failed. Here that was the analysis, so a
    // second analysis is expected and no run.
    void retryRepeatsTheAnalysis()
    {
        SearchFixture f;
        auto *screen = openScreen(f, kit::locations::search());
        QVERIFY(screen);
        testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/search/interpret"), 503,
                          QStringLiteral("connection_required"), 1, kConnectionRequired);
        typeAndAnalyse(screen, QStringLiteral("stage en informatique à Douala"));
        QVERIFY(waitUntil([] { return connectionDialog() != nullptr; }));
        QVERIFY(!f.searchState().filters); // nothing to start a run from
        press(connectionDialog(), QStringLiteral("Retry"));
        QVERIFY(waitUntil([&] { return interpretBodies(f).size() == 2 && f.searchState().stage == SearchStage::editing; }));
        QCOMPARE(f.count("POST", QStringLiteral("/search/runs")), 0);
    }

    void repeatedPollFailureAddsNothing()
    {
        SearchFixture f;
        auto *screen = openScreen(f, kit::locations::search(QStringLiteral("stage en informatique à Douala")));
        QVERIFY(screen);
        QVERIFY(waitUntil([&] { return screen->startButton()->isVisible(); }));
        screen->startButton()->click();
        QVERIFY(waitUntil([&] { return isSearchRunActive(f.searchState()); }));
        int shown = 0;
        f.answerNextDialog([&shown](QDialog *d) {
            ++shown;
            d->reject();
        });
        // Two reads of the running run's state are refused one after the other. The first brings
        // the dialog, and the second is the repeat that must add nothing.
        testing::failNext(*f.server, QStringLiteral("GET"), QStringLiteral("/api/v1/search/runs/{id}"), 503,
                          QStringLiteral("connection_required"), 2, kConnectionRequired);
        QVERIFY(waitUntil([&] { return shown == 1; }));
        const auto first = f.searchState().error;
        // The second refusal leaves no sign of its own to wait for, so whichever comes first will
        // do: the error gone, another error, or the run read at least four times, which is past
        // both refusals.
        QVERIFY(waitUntil([&] { return !f.searchState().error || f.searchState().error != first || f.runReads(f.store().lastRunId()) >= 4; }));
        QTest::qWait(300);
        QCOMPARE(shown, 1);
        QVERIFY(!kit::Snackbar::shownIn(screen)); // no short message for the repeat either
    }

    // A failure that has nothing to do with the connection goes in the line under the query and
    // opens no dialog. The next analysis that succeeds must clear that line.
    void otherErrorsShowUnderTheQuery()
    {
        SearchFixture f;
        auto *screen = openScreen(f, kit::locations::search());
        QVERIFY(screen);
        testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/search/interpret"), 500,
                          QStringLiteral("internal_error"));
        typeAndAnalyse(screen, QStringLiteral("stage en informatique à Douala"));
        QVERIFY(waitUntil([&] { return screen->errorLine()->isVisible(); }));
        QVERIFY(!screen->errorLine()->text().isEmpty());
        QVERIFY(!connectionDialog());
        typeAndAnalyse(screen, QStringLiteral("stage en informatique à Douala"));
        QVERIFY(waitUntil([&] { return !screen->errorLine()->isVisible() && f.searchState().stage == SearchStage::editing; }));
    }

    // The keyboard alone: Tab reaches every control of the Search tab, its criteria and
    // results, and of History; Enter presses the focused button.
    void keyboard()
    {
        SearchFixture f;
        f.store().setNewRunStatus(QStringLiteral("completed"));
        auto *screen = openScreen(f, kit::locations::search());
        QVERIFY(screen);
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        screen->queryEdit()->setFocus();
        QTest::keyClicks(screen->queryEdit(), QStringLiteral("stage en informatique a Douala"));
        QVERIFY(tabTo(screen->queryField()->analyseButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return f.searchState().stage == SearchStage::editing && screen->startButton()->isVisible(); }));
        // At this point the criteria and Start are on show but no results. The round is walked
        // again after the run, because the cards and the result controls only exist then.
        QStringList missed = missedByTab(screen);
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));

        QVERIFY(tabTo(screen->startButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/search/runs")) == 1 && screen->resultsPanel()->isVisible()
                                       && firstCard(screen->resultsPanel()); }));
        missed = missedByTab(screen);
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));

        // History, with an arrow on the tab row.
        QVERIFY(tabTo(screen->tabBar()));
        // A tab bar is a single Tab stop, and its tabs are changed with the arrow keys, so Tab
        // alone would not reach History.
        QTest::keyClick(screen->tabBar(), Qt::Key_Right);
        QVERIFY(waitUntil([&] { return screen->historyPage() && screen->historyPage()->rows().size() == 1; }));
        missed = missedByTab(screen->historyPage());
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));
        // Running again goes by the id of the stored query, not of the run, so it is looked up
        // from the last run.
        const QString queryId = f.store().findRun(f.store().lastRunId())->queryId;
        QVERIFY(tabTo(screen->historyPage()->rows().first()->runAgainButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/search/queries/") + queryId + QStringLiteral("/rerun")) == 1
                                       && screen->currentTab() == SearchScreen::searchTab; }));
    }

    // A drop-down's list flashes the chosen row before it closes, and under X the Enter that
    // chose it reaches the list once more meanwhile: one choice is still one read, so that a
    // failed read shows its error with Retry rather than a second answer over it.
    void oneChoiceReadsOnce_data()
    {
        // `box` picks the drop-down from the list in the test (0 sort, 1 lowest score, 2 flag),
        // `entry` is the row to choose in it, and `query` is the parameter that the read must
        // carry.
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("query");
        QTest::newRow("sort") << 0 << 1 << QStringLiteral("sort=deadline");
        QTest::newRow("relevance") << 1 << 2 << QStringLiteral("min_score=60");
        QTest::newRow("flag") << 2 << 2 << QStringLiteral("badge=verified");
    }
    void oneChoiceReadsOnce()
    {
        QFETCH(int, box);
        QFETCH(int, entry);
        QFETCH(QString, query);
        SearchFixture f;
        f.store().setNewRunStatus(QStringLiteral("completed"));
        const QString runId = f.startRun(json::object{{"keywords", json::array{"data"}}});
        f.controller()->resetSearch();
        QVERIFY(f.show(kit::locations::search(std::nullopt, runId), 1280));
        auto *screen = f.page<SearchScreen>();
        QVERIFY(screen);
        auto *results = screen->resultsPanel();
        QVERIFY(waitUntil([&] { return results->isVisible() && firstCard(results); }));
        // Counted once the first results are drawn, so the reading done by the page's opening is
        // not taken for one caused by the choice.
        const int before = f.resultReads(runId);
        const QString resultsPath = QStringLiteral("/api/v1/search/runs/") + runId + QStringLiteral("/results");
        // Only the next read fails. A second read for the same choice would succeed and put
        // results over the error, so both the count and the error still on show give it away.
        testing::failNext(*f.server, QStringLiteral("GET"), resultsPath, 500, QStringLiteral("internal_error"));

        QComboBox *combo = QList<QComboBox *>{results->sortBox(), results->minScoreBox(), results->flagBox()}[box];
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView *list = combo->view();
        QVERIFY(waitUntil([list] { return list->isVisible(); }));
        // Starts from the row already chosen: from row 0 to entry 2 takes two presses of Down.
        for (int row = list->currentIndex().row(); row < entry; ++row)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        // Sent at once, while the list may still be closing, as a repeat of the Enter that made
        // the choice.
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(waitUntil([list] { return !list->isVisible(); }));

        QVERIFY(waitUntil([&] { return results->failure() && results->failure()->isVisible(); }));
        QTest::qWait(100);
        QCOMPARE(f.resultReads(runId), before + 1);
        QVERIFY(f.received("GET", QStringLiteral("/search/runs/") + runId + QStringLiteral("/results"))
                    .last().query.toString().contains(query));
        QVERIFY(results->failure() && results->failure()->isVisible());
        QVERIFY(!firstCard(results) || !results->cardList()->isVisible());
    }

    // The main road as a person takes it in the signed-in frame, with the pictures of the
    // documentation on the way (TSY_SCREENSHOT_DIR, under Xvfb for real fonts).
    void wholeRoad_data()
    {
        // The row names end the names of the pictures, so the light and the dark round do not
        // overwrite each other.
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void wholeRoad()
    {
        QFETCH(bool, dark);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        kit::ThemeManager::instance().apply(dark);
        SearchFixture f;
        f.server->data<enginedouble::AiStore>().setEnabled(true);
        f.store().setAiConsentRequired(true);
        QVERIFY(f.show(kit::locations::search(), 1280));
        f.window->resize(1280, 900);
        QVERIFY(qobject_cast<shell::AppFrame *>(f.router()->shellFrame()));
        auto *screen = f.page<SearchScreen>();
        QVERIFY(screen);

        // Type, Enter, Allow.
        bool consentShown = false;
        // QVERIFY inside this function leaves only this function, so `consentShown` is set before
        // the picture and checked again outside.
        f.answerNextDialog([&](QDialog *d) {
            auto *consent = qobject_cast<ai::AiConsentDialog *>(d);
            if (!consent)
                return d->reject();
            consentShown = true;
            QVERIFY(!testing::savePicture(consent, QStringLiteral("consent-") + tag).isEmpty());
            QTest::mouseClick(consent->allowButton(), Qt::LeftButton);
        });
        screen->queryEdit()->setFocus();
        QTest::keyClicks(screen->queryEdit(), QStringLiteral("stage en informatique a Douala, master"));
        QTest::keyClick(screen->queryEdit(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return screen->criteriaPanel()->isVisible() && f.searchState().interpretedByAi; }));
        QVERIFY(consentShown);
        QVERIFY(screen->aiBadge()->isVisible());

        // Remove a chip, Start.
        auto *education = screen->criteriaPanel()->educationField();
        QVERIFY(!education->chips().isEmpty());
        clickInSight(education->chips().first()->removeButton());
        // The field is asked for again at each turn, because removing a chip may change the
        // criteria panel under a pointer kept from before.
        QVERIFY(waitUntil([&] { return screen->criteriaPanel()->educationField()->chips().isEmpty(); }));
        clickInSight(screen->startButton());
        QVERIFY(waitUntil([&] { return isSearchRunActive(f.searchState()) && screen->progressPanel()->isVisible(); }));
        const QString firstRun = f.store().lastRunId();
        // The removed chip must be missing from what is sent, not only from the screen. An absent
        // key and a null both mean that no education is asked for.
        const auto filters = f.received("POST", QStringLiteral("/search/runs")).first().json().as_object().at("filters").as_object();
        QVERIFY(!filters.contains("education") || filters.at("education").is_null());
        // Three steps bring the double to 2 sources done out of 5, a run caught midway for the
        // picture.
        for (int i = 0; i < 3; ++i)
            enginedouble::stepSearchRuns(*f.server, firstRun);
        QVERIFY(waitUntil([&] { return screen->progressPanel()->sourceNames().size() == 5 && f.searchState().run
                                       && f.searchState().run->done == 2; }));
        QTest::qWait(100);
        QVERIFY(!testing::savePicture(f.window, QStringLiteral("screen-running-") + tag).isEmpty());

        // The sources end: the results.
        f.finishRun(firstRun);
        auto *results = screen->resultsPanel();
        QVERIFY(waitUntil([&] { return results->isVisible() && firstCard(results); }));
        // The number of reads so far depends on how the run was followed, so the sort is checked
        // against it and not against a fixed number.
        const int readsBefore = f.resultReads(firstRun);

        // Sort by deadline, chosen in the drop-down: the first page is read again in that order.
        QVERIFY(testing::chooseInComboBox(results->sortBox(), 1));
        QVERIFY(waitUntil([&] { return f.searchState().sort == QLatin1String("deadline") && f.resultReads(firstRun) == readsBefore + 1; }));
        QCOMPARE(f.received("GET", QStringLiteral("/search/runs/") + firstRun + QStringLiteral("/results")).last().query.queryItemValue(QStringLiteral("sort")),
                 QStringLiteral("deadline"));
        // The state may already be in the new order while the old card is still drawn. The first
        // card must match the first item before its id is noted, or the wrong result would be
        // saved.
        QVERIFY(waitUntil([&] {
            return firstCard(results) && firstCard(results)->opportunity().id == f.searchState().items.front().id;
        }));

        // Save the first result.
        const auto savedId = firstCard(results)->opportunity().id;
        clickInSight(firstCard(results)->saveButton());
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/saved")) == 1; }));
        QCOMPARE(QString::fromStdString(std::string(f.received("POST", QStringLiteral("/saved")).first().json().as_object().at("opportunity_id").as_string())),
                 savedId.value_or(QString()));
        QTest::qWait(100);
        QVERIFY(!testing::savePicture(f.window, QStringLiteral("screen-results-") + tag).isEmpty());

        // History: run the search again, so that there are two runs to compare.
        auto *tabs = screen->tabBar();
        // All tabs are drawn by one widget, so the click is aimed at the middle of the History
        // tab's own rectangle.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(SearchScreen::historyTab).center());
        QVERIFY(waitUntil([&] { return screen->historyPage() && screen->historyPage()->rows().size() == 1; }));
        clickInSight(screen->historyPage()->rows().first()->runAgainButton());
        // The new run's id and the return to the Search tab are both awaited: without the first,
        // lastRunId() could still give the old run.
        QVERIFY(waitUntil([&] { return f.store().lastRunId() != firstRun && screen->currentTab() == SearchScreen::searchTab; }));
        const QString lastRun = f.store().lastRunId();
        f.finishRun(lastRun);
        QVERIFY(waitUntil([&] { return searchRunId(f.searchState()) == lastRun && f.searchState().stage == SearchStage::done; }));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(SearchScreen::historyTab).center());
        // There is still one row, because both runs belong to the same stored query. Its Compare
        // button is what shows that the second run has been read.
        QVERIFY(waitUntil([&] { return screen->historyPage() && screen->historyPage()->rows().size() == 1
                                       && screen->historyPage()->rows().first()->compareButton(); }));
        QTest::qWait(100);
        QVERIFY(!testing::savePicture(f.window, QStringLiteral("history-") + tag).isEmpty());

        // Compare: the two runs, newest last; Close.
        clickInSight(screen->historyPage()->rows().first()->compareButton());
        QVERIFY(waitUntil([] { return shownComparison() != nullptr; }));
        auto *comparison = shownComparison();
        // The comparison has loaded when it has column headers or says that nothing differs;
        // either outcome is accepted, as the test is about which runs were asked for.
        QVERIFY(waitUntil([&] { return !comparison->headers().isEmpty() || comparison->content()->objectName() == QLatin1String("noDifference"); }));
        const auto compared = f.received("GET", QStringLiteral("/search/runs/compare"));
        QCOMPARE(compared.size(), 1);
        QCOMPARE(compared.first().query.queryItemValue(QStringLiteral("a")), firstRun);
        QCOMPARE(compared.first().query.queryItemValue(QStringLiteral("b")), lastRun);
        QTest::mouseClick(comparison->closeButton(), Qt::LeftButton);
        QVERIFY(waitUntil([] { return shownComparison() == nullptr; }));

        // View results: the Search tab with the last run's results.
        clickInSight(screen->historyPage()->rows().first()->viewResultsButton());
        // The last run is expected, not the first one or the one compared against it. The finished
        // stage and a drawn card show that its results were read again and not only its id set.
        QVERIFY(waitUntil([&] { return screen->currentTab() == SearchScreen::searchTab && f.searchState().stage == SearchStage::done
                                       && searchRunId(f.searchState()) == lastRun && results->isVisible() && firstCard(results); }));
        // The dark row must not leave its theme to the tests that follow.
        kit::ThemeManager::instance().apply(false);
    }
};

// Creates the application object and runs the private slots as tests. The .moc file is included
// below because a class with Q_OBJECT in a .cpp file needs its generated code in that same file.
QTEST_MAIN(TestSearchScreen)
#include "tst_search_screen.moc"
