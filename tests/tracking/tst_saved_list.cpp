// The saved screen and its List tab against the double: the tab the route opens, the
// filters and the queries they send, the filter value as a cell key, the rows and the
// empty state, and the list kept for a return.
#include "failed_calls.h"
#include "saved_fixture.h"

#include "kit/pageparts/async_view.h"
#include "kit/pageparts/states.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/item_list_view.h"
#include "opportunities/opportunity_card.h"
#include "tracking/saved_lists_api.h"
#include "tracking/tracking_api.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include <boost/json.hpp>

using namespace tsy;
using namespace tsy::tracking;
using tsy::testing::SavedFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {

// The query of an untouched filter. Archived and sort are sent even at their defaults, while q,
// status, priority and tag are left out as long as they are unset.
const QString kFirstQuery = QStringLiteral("archived=false&sort=deadline");

// Cards exist only for rows near the visible part, so the row is scrolled into view and laid out
// before its widget is asked for. Null when no item has this id, or when the row's widget is not a
// card.
opportunities::OpportunityCard *cardOf(SavedListView *list, const QString &savedId)
{
    for (int row = 0; row < list->model().rowCount(); ++row)
        if (const auto *item = list->model().item(row); item && item->id == savedId) {
            list->view()->scrollToRow(row);
            list->view()->layoutNow();
            return qobject_cast<opportunities::OpportunityCard *>(list->view()->rowWidget(row));
        }
    return nullptr;
}

// QComboBox emits activated() for a choice made by the user, not for setCurrentIndex(). It is
// therefore sent by hand, after the index is set, so that a handler reading the box sees the new
// choice.
void choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

class TestSavedList : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void tabFromRoute_data()
    {
        // A number outside 0 to 2 is moved to the nearest tab: 7 gives 2 and -3 gives 0. Text that
        // is no number, or no parameter at all, gives the first tab.
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("tab");
        QTest::newRow("7 is the last") << "/saved?tab=7" << 2;
        QTest::newRow("1 is the board") << "/saved?tab=1" << 1;
        QTest::newRow("-3 is the first") << "/saved?tab=-3" << 0;
        QTest::newRow("x is the first") << "/saved?tab=x" << 0;
        QTest::newRow("none") << "/saved" << 0;
    }
    void tabFromRoute()
    {
        QFETCH(QString, location);
        QFETCH(int, tab);
        SavedFixture f;
        auto *screen = f.showSavedAt(location);
        QVERIFY(screen);
        QCOMPARE(screen->currentTab(), tab);
        // Indexed by tab number, so the order has to match that of the tab bar. The meta-object
        // reports the class name with its namespace, hence the prefix below.
        const char *shown[] = {"SavedListTab", "ApplicationBoard", "ApplicationCalendar"};
        QCOMPARE(QByteArray(screen->currentPage()->metaObject()->className()), QByteArray("tsy::tracking::") + shown[tab]);
        QCOMPARE(screen->tabBar()->tabText(0), QStringLiteral("List"));
        QCOMPARE(screen->tabBar()->tabText(1), QStringLiteral("Board"));
        QCOMPARE(screen->tabBar()->tabText(2), QStringLiteral("Calendar"));
        // Another tab chosen later leaves the route as it is.
        screen->tabBar()->setCurrentIndex((tab + 1) % 3);
        QCOMPARE(f.location(), location);
    }

    // Typing waits for a pause: "ab" then "abc" asks once, for abc; an emptied field asks without q.
    void queryIsDebounced()
    {
        SavedFixture f;
        QVERIFY(f.showSaved());
        QVERIFY(f.waitForSavedQueries(1));
        QCOMPARE(f.savedQueries().first(), kFirstQuery);
        auto *field = f.listTab()->queryField();
        field->setFocus();
        // The two calls follow each other without a pause, so the second restarts the wait begun
        // by the first. If "ab" were asked as well, it would take index 1 and the comparison below
        // would fail.
        QTest::keyClicks(field, QStringLiteral("ab"));
        QTest::keyClicks(field, QStringLiteral("c"));
        QVERIFY(f.waitForSavedQueries(2));
        QCOMPARE(f.savedQueries().at(1), QStringLiteral("q=abc&archived=false&sort=deadline"));
        QCOMPARE(f.listTab()->filter().query, std::optional<QString>(QStringLiteral("abc")));
        field->selectAll();
        // Erasing the selected text leaves an empty field. The query then equals the first one: q
        // is dropped, not sent with an empty value.
        QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY(f.waitForSavedQueries(3));
        QCOMPARE(f.savedQueries().at(2), kFirstQuery);
        // The total rules out an extra query for a half-typed text.
        QCOMPARE(f.savedQueries().size(), 3);
    }

    void dropDownsAndChip()
    {
        SavedFixture f;
        QVERIFY(f.showSaved());
        QVERIFY(f.waitForSavedQueries(1));
        auto *tab = f.listTab();
        QCOMPARE(tab->statusBox()->itemText(0), QStringLiteral("All statuses"));
        // Eleven statuses and, at index 0, the entry that stands for no filter.
        QCOMPARE(tab->statusBox()->count(), 12);
        // The label is for the reader. The value sent to the engine is the item's data, here
        // "ready".
        QCOMPARE(tab->statusBox()->itemData(4).toString(), QStringLiteral("ready"));
        choose(tab->statusBox(), 4);
        QVERIFY(f.waitForSavedQueries(2));
        QCOMPARE(f.savedQueries().at(1), QStringLiteral("status=ready&archived=false&sort=deadline"));
        // Filters add up: choosing a priority keeps the status chosen before.
        choose(tab->priorityBox(), 1);
        QVERIFY(f.waitForSavedQueries(3));
        QCOMPARE(f.savedQueries().at(2), QStringLiteral("status=ready&priority=high&archived=false&sort=deadline"));
        // Index 0 takes the status out of the query and leaves the priority alone.
        choose(tab->statusBox(), 0);
        QVERIFY(f.waitForSavedQueries(4));
        QCOMPARE(f.savedQueries().at(3), QStringLiteral("priority=high&archived=false&sort=deadline"));
        // The chip changes the value of archived from false to true. The key stays in the query
        // either way.
        tab->archivedChip()->click();
        QVERIFY(f.waitForSavedQueries(5));
        QCOMPARE(f.savedQueries().at(4), QStringLiteral("priority=high&archived=true&sort=deadline"));
        QVERIFY(tab->archivedChip()->isChecked());
        // Each change leaves the other controls as they were, so what the boxes show still agrees
        // with the query.
        QCOMPARE(tab->priorityBox()->currentIndex(), 1);
    }

    void filterValue()
    {
        const SavedListFilter initial;
        QCOMPARE(initial.sort, QStringLiteral("deadline"));
        SavedListFilter odd = initial;
        odd.sort = QStringLiteral("title");
        // A copy puts the sort back; equality and order leave it out.
        QCOMPARE(odd.copyWith({.query = QStringLiteral("x")}).sort, QStringLiteral("deadline"));
        QVERIFY(odd == initial);
        // Neither is less than the other, so an ordered container treats them as the same key.
        // Ordering and equality have to ignore the same field, or lookups would depend on the kind
        // of container.
        QVERIFY(!(odd < initial) && !(initial < odd));
        // A clear flag wins over a new value.
        const auto withStatus = initial.copyWith({.status = QStringLiteral("ready"), .priority = QStringLiteral("low"),
                                                   .tag = QStringLiteral("remote")});
        // Status and priority are given both a new value and a clear flag, while the tag has the
        // flag alone. All three must end up unset, and archived is still taken over.
        const auto cleared = withStatus.copyWith({.status = QStringLiteral("submitted"), .clearStatus = true,
                                                  .priority = QStringLiteral("high"), .clearPriority = true,
                                                  .clearTag = true, .archived = true});
        QVERIFY(!cleared.status && !cleared.priority && !cleared.tag);
        QVERIFY(cleared.archived);
        // A field not named in the call keeps its value, so the status survives a change of the
        // query.
        QCOMPARE(withStatus.copyWith({.query = QStringLiteral("a")}).status, std::optional<QString>(QStringLiteral("ready")));
        // Equal filters share one cell and one hash; a different one has its own.
        const auto a = initial.copyWith({.query = QStringLiteral("abc")});
        // Naming archived with its default value makes no difference: the result is the same key
        // as `a`.
        const auto b = SavedListFilter{}.copyWith({.query = QStringLiteral("abc"), .archived = false});
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        // The addresses are compared, since the provider hands out one cell per filter. Equal
        // filters built separately must lead to the same cell, otherwise the same list would be
        // fetched and kept twice.
        QCOMPARE(&savedListProvider(a), &savedListProvider(b));
        QVERIFY(&savedListProvider(a) != &savedListProvider(initial));
        // An empty query that is set is not the same as no query. It has a cell of its own, so
        // code that empties the field has to unset the query to get back to the first list.
        QVERIFY(&savedListProvider(initial.copyWith({.query = QString()})) != &savedListProvider(initial));
    }

    void tagDropDownOnlyWithTags()
    {
        {
            // The inner block destroys the first fixture before the second one is built.
            SavedFixture f;
            QVERIFY(f.showSaved());
            QVERIFY(f.waitForList());
            auto *tab = f.listTab();
            // Five controls with the Tag drop-down, four without it. The list shrinks instead of
            // holding a hidden or disabled box.
            QTRY_COMPARE_WITH_TIMEOUT(tab->filterItems().size(), 5, 10000);
            QCOMPARE(tab->tagBox()->itemText(0), QStringLiteral("All tags"));
            QCOMPARE(tab->tagBox()->itemData(1).toString(), QStringLiteral("remote"));
            // Index 0 is "All tags", so the first real tag is at index 1.
            choose(tab->tagBox(), 1);
            QVERIFY(f.waitForSavedQueries(2));
            QCOMPARE(f.savedQueries().at(1), QStringLiteral("tag=remote&archived=false&sort=deadline"));
        }
        SavedFixture f;
        // Once every saved item has lost its tags, there is nothing left to offer as a choice.
        for (const QString &id : f.tracking().savedIdsInOrder())
            f.tracking().setSavedKeys(id, json::object{{"tags", json::array{}}});
        QVERIFY(f.showSaved());
        QVERIFY(f.waitForList());
        // Four controls are also what the tab has before the tags are answered. The test therefore
        // waits for the request and a moment longer, so that it judges the state after the answer.
        QVERIFY(waitUntil([&] { return f.count("GET", QStringLiteral("/tags")) > 0; }));
        QTest::qWait(50);
        auto *tab = f.listTab();
        const QList<QWidget *> items = tab->filterItems();
        QCOMPARE(items.size(), 4);
        // QCOMPARE needs both sides to have the same type, hence the casts to QWidget.
        QCOMPARE(items.at(0), static_cast<QWidget *>(tab->queryField()));
        QCOMPARE(items.at(3), static_cast<QWidget *>(tab->archivedChip()));
    }

    // The tag choices are a background read: when it fails the list stays usable without the
    // Tag drop-down, nothing is told, and the choices come once the tags are read again.
    void failedTagsReadLeavesTheListUsable()
    {
        SavedFixture f;
        // The fault hits one read. The tags asked for again after invalidate() below are answered
        // normally.
        tsy::testing::failOnce(*f.server, QStringLiteral("GET"), QStringLiteral("/tags"), tsy::testing::Fault::internal);
        QVERIFY(f.showSaved());
        QVERIFY(f.waitForList());
        QVERIFY(waitUntil([&] { return f.count("GET", QStringLiteral("/tags")) > 0; }));
        auto *tab = f.listTab();
        QTRY_COMPARE_WITH_TIMEOUT(tab->filterItems().size(), 4, 10000);
        QVERIFY(!tab->filterItems().contains(tab->tagBox()));
        // No message, no engine text and no error panel: the failure stays unseen, and the
        // remaining filters still work.
        QVERIFY(f.snackbar().isEmpty());
        QVERIFY(!tsy::testing::engineWordsShownRaw(f.window));
        QVERIFY(!tsy::testing::shownErrorState(tab));
        QVERIFY(tab->queryField()->isEnabled() && tab->archivedChip()->isEnabled());
        // Dropping the cached result makes the tags be read again while the tab is on screen, and
        // the drop-down joins the other controls without the page being reopened.
        f.container->invalidate(tagsProvider);
        QTRY_COMPARE_WITH_TIMEOUT(tab->filterItems().size(), 5, 10000);
        QCOMPARE(tab->tagBox()->itemData(1).toString(), QStringLiteral("remote"));
    }

    // The row's trailing: the status chip and, under it, the checklist's progress.
    void rowTrailing()
    {
        SavedFixture f;
        json::array checklist;
        // Steps 0 and 1 of the five are done, which gives "2/5" below.
        for (int i = 0; i < 5; ++i)
            checklist.push_back(json::object{{"id", 100 + i}, {"label", "Step"}, {"is_done", i < 2}});
        f.tracking().setApplicationKeys(QStringLiteral("app-1"), json::object{{"checklist", checklist}});
        QVERIFY(f.showSaved());
        auto *list = f.waitForList();
        QVERIFY(list);
        auto *card = cardOf(list, QStringLiteral("saved-1"));
        QVERIFY(card);
        auto *chip = card->findChild<kit::Chip *>(QStringLiteral("savedRowStatus"));
        auto *progress = card->findChild<QLabel *>(QStringLiteral("savedRowProgress"));
        QVERIFY(chip && progress);
        QCOMPARE(chip->label(), QStringLiteral("Preparing"));
        QCOMPARE(progress->text(), QStringLiteral("2/5"));
        // Positions are relative to a widget's own parent, so both are converted to the card's
        // coordinates before they are compared.
        QVERIFY(progress->mapTo(card, QPoint()).y() > chip->mapTo(card, QPoint()).y());
        // A saved item without an application has no status: no chip, not an empty one.
        auto *without = cardOf(list, QStringLiteral("saved-3"));
        QVERIFY(without);
        QVERIFY(!without->findChild<kit::Chip *>(QStringLiteral("savedRowStatus")));
        // A press opens the sheet over the list.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(200, 20));
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), QStringLiteral("/saved/saved-1"), 10000);
    }

    // A progress without one of its numbers (or none at all) shows nothing.
    void progressWithoutNumbers_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("shown");
        // A fraction is cut, not rounded: 2.7 is shown as 2. In the rows below, a missing total, a
        // number sent as text and a missing object each give no text.
        QTest::newRow("both") << R"({"id":"s","checklist_progress":{"done":2.7,"total":5}})" << "2/5";
        QTest::newRow("no total") << R"({"id":"s","checklist_progress":{"done":2}})" << "";
        QTest::newRow("a text") << R"({"id":"s","checklist_progress":{"done":"2","total":5}})" << "";
        QTest::newRow("none") << R"({"id":"s"})" << "";
    }
    void progressWithoutNumbers()
    {
        QFETCH(QString, item);
        QFETCH(QString, shown);
        const json::object answer{{"items", json::array{json::parse(item.toStdString())}}};
        const SavedList list = readSavedList(answer);
        QCOMPARE(list.size(), std::size_t(1));
        // An entry of the list can hold something other than a SavedListItem, and get_if returns
        // null for it. An odd progress must not cost the item itself: it is still read as a whole
        // one.
        const auto *read = std::get_if<SavedListItem>(&list.front());
        QVERIFY(read);
        QCOMPARE(checklistProgressText(*read).value_or(QString()), shown);
        // The widget is made without a parent, so the test owns it and has to delete it.
        std::unique_ptr<QWidget> trailing(savedRowTrailing(*read));
        auto *progress = trailing->findChild<QLabel *>(QStringLiteral("savedRowProgress"));
        // Without a text there is no label at all, not an empty one that would take up space in
        // the row.
        QCOMPARE(progress != nullptr, !shown.isEmpty());
    }

    void emptyAnswer()
    {
        SavedFixture f;
        QVERIFY(f.showSaved());
        QVERIFY(f.waitForList());
        // The filter is set directly, so this test does not depend on the typing pause. The list
        // is loaded first, which makes the empty state the result of the filter.
        f.listTab()->setFilter(f.listTab()->filter().copyWith({.query = QStringLiteral("no such thing at all")}));
        QTRY_COMPARE_WITH_TIMEOUT(f.listTab()->results()->shown(), kit::AsyncView::Shown::Empty, 10000);
        auto *empty = f.listTab()->results()->findChild<kit::EmptyState *>();
        QVERIFY(empty);
        QStringList texts;
        for (auto *label : empty->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("No tracked opportunities")));
        QVERIFY(texts.contains(QStringLiteral("Save opportunities from search results to track them here.")));
        auto *search = empty->findChild<QPushButton *>(QStringLiteral("savedEmptySearch"));
        QVERIFY(search);
        QCOMPARE(search->text(), QStringLiteral("Search"));
        // The button leads out of the empty state to the search page, where items can be saved.
        search->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), QStringLiteral("/search"), 10000);
    }

    void failedFetchShowsRetry()
    {
        SavedFixture f;
        // One answer fails, so the click on Retry below gets the real list.
        tsy::testing::failNext(*f.server, QStringLiteral("GET"), QStringLiteral("/api/v1/saved"), 500, QStringLiteral("boom"));
        QVERIFY(f.showSaved());
        QTRY_COMPARE_WITH_TIMEOUT(f.listTab()->results()->shown(), kit::AsyncView::Shown::Error, 10000);
        auto *error = f.listTab()->results()->findChild<kit::ErrorState *>();
        QVERIFY(error && error->retryButton());
        // An error in the results leaves the filters usable, so the user can also move on by
        // changing them.
        QVERIFY(f.listTab()->queryField()->isEnabled());
        error->retryButton()->click();
        QVERIFY(f.waitForList());
    }

    // A return within the keep delay shows the page as it was left, its list at once, and
    // reads the list again in place; once the delay has passed with the screen away, the
    // page and then its cell are gone and the list loads from scratch.
    void returnShowsTheKeptListAndReadsItAgainInPlace()
    {
        using namespace std::chrono_literals;
        SavedFixture f;
        QVERIFY(f.showSaved());
        auto *list = f.waitForList();
        QVERIFY(list);
        const int rows = list->model().rowCount();
        // Taken while the tab exists, because the filter goes away with the page. The cell is then
        // used to ask the container whether it still holds a state for it.
        const auto &cell = savedListProvider(f.listTab()->filter());
        // Looked up afresh at each call, since the last part of the test runs on a new page with a
        // results view of its own.
        auto results = [&f] { return f.listTab()->findChild<kit::AsyncView *>(QStringLiteral("savedResults")); };

        QPointer<SavedScreen> left = f.page<SavedScreen>();
        QVERIFY(f.show(kit::locations::dashboard()));
        // Lets work queued by the change of page run first, so the checks below see the page as it
        // is left, hidden but alive.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(left);
        QVERIFY(!left->isVisible());
        QCOMPARE(f.router()->keptPageCount(), 1);
        QVERIFY(f.container->exists(cell));

        // One more item on the server tells the two lists apart: `rows` is the kept one, `rows +
        // 1` the new answer.
        f.tracking().addGeneratedItems(1);
        // Long enough for the checks on the kept list to run before the answer. It stays in force
        // to the end of the test, which also makes the loading state visible after the last
        // return.
        f.server->setDelay("GET", QStringLiteral("/api/v1/saved"), 3000ms);
        QVERIFY(f.showSaved());
        QCOMPARE(f.page<SavedScreen>(), left.data());
        QCOMPARE(results()->shown(), kit::AsyncView::Shown::Data);
        auto *shown = f.listTab()->listView();
        QCOMPARE(shown, list);
        QVERIFY(f.waitForSavedQueries(2));
        QCOMPARE(shown->model().rowCount(), rows); // the answer is held: what was kept
        QCOMPARE(results()->shown(), kit::AsyncView::Shown::Data);
        QVERIFY(waitUntil([&] { return shown->model().rowCount() == rows + 1; }, 10000));
        QCOMPARE(f.listTab()->listView(), shown);
        // The return costs one request: the kept list is shown without asking, then read again
        // once.
        QCOMPARE(f.savedQueries().size(), 2);

        // A short keep delay makes the page and its cell expire within the test. It is set before
        // leaving, so that it applies to this absence.
        f.container->setKeepUnwatchedFor(10ms);
        QVERIFY(f.show(kit::locations::dashboard()));
        QVERIFY(waitUntil([&] { return !left && !f.container->exists(cell); }));
        QCOMPARE(f.router()->keptPageCount(), 0);
        QVERIFY(f.showSaved());
        // With the cell gone there is no old list to show, so loading appears where the first
        // return had data at once.
        QCOMPARE(results()->shown(), kit::AsyncView::Shown::Loading);
        QVERIFY(f.waitForList());
        QCOMPARE(f.listTab()->listView()->model().rowCount(), rows + 1);
    }

    // Many items: cards are built for the rows in sight only.
    void buildsRowsInSight()
    {
        SavedFixture f;
        f.tracking().addGeneratedItems(300);
        QVERIFY(f.showSaved());
        auto *list = f.waitForList();
        QVERIFY(list);
        // The generated items are added to those the double already has, hence more than 300.
        QVERIFY(list->model().rowCount() > 300);
        list->view()->layoutNow();
        const auto built = list->view()->builtRows();
        // Without this check, a view that had built nothing would pass the upper bound below.
        QVERIFY(!built.empty());
        // The bound is a loose one: the number of rows in sight depends on the window and font,
        // but it must stay far below the 300 and more in the model.
        QVERIFY2(built.size() < 60, qPrintable(QString::number(built.size())));
    }
};

QTEST_MAIN(TestSavedList)
#include "tst_saved_list.moc"
