// Pictures of the saved screen, light and dark: the list, the board while a card is held
// over a column, and the calendar of a month. With TSY_SCREENSHOT_DIR set (under Xvfb for
// real fonts) the pictures go there, for the documentation; otherwise into a temporary folder.
#include "saved_fixture.h"

#include "kit/theme/theme.h"

#include <QTabBar>
#include <QtTest>

#include <boost/json.hpp>

using namespace tsy;
using namespace tsy::tracking;
using namespace tsy::testing;

namespace json = boost::json;

namespace {

// Shared starting data for both picture tests, called before the screen is shown. Setting app-1 to
// "ready" puts saved-1 in the board's ready column, where the drag case looks for its card.
void prepare(SavedFixture &f)
{
    auto &t = f.tracking();
    t.addGeneratedItems(14);
    t.setApplicationKeys(QStringLiteral("app-1"), json::object{{"status", "ready"}});
}

} // namespace

class TestSavedScreenshots : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void tabs_data()
    {
        // The number goes to showSaved and also picks the branch in tabs(): 0 is the list, 1 the
        // board, 2 the calendar. Each row's name becomes its picture's name, so the names must
        // stay distinct.
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("dark");
        QTest::newRow("saved-list") << 0 << false;
        QTest::newRow("saved-list-dark") << 0 << true;
        QTest::newRow("saved-board-drag") << 1 << false;
        QTest::newRow("saved-board-drag-dark") << 1 << true;
        QTest::newRow("saved-calendar") << 2 << false;
        QTest::newRow("saved-calendar-dark") << 2 << true;
    }
    void tabs()
    {
        QFETCH(int, tab);
        QFETCH(bool, dark);
        kit::ThemeManager::instance().apply(dark);
        SavedFixture f;
        // The dark rows are also the French ones, so each tab is pictured in both languages
        // without extra rows.
        text::Localization::instance().setLanguage(dark ? text::Language::French : text::Language::English);
        prepare(f);
        if (tab == 2) {
            const QDate month = initApplicationsCalendarState();
            // Counts from 1: day(1) is `month` itself and day(5) is four days later. The ISO text
            // is a std::string so that a time can be appended for the timed entries.
            const auto day = [&](int d) { return month.addDays(d - 1).toString(Qt::ISODate).toStdString(); };
            json::array items{
                json::object{{"type", "deadline"}, {"title", "Programme officer, regional office"}, {"date", day(5)}, {"saved_id", "saved-1"}},
                json::object{{"type", "interview"}, {"title", "Interview with the panel"}, {"date", day(9) + "T09:30:00Z"}, {"saved_id", "saved-1"}},
                json::object{{"type", "personal_deadline"}, {"title", "Send the references"}, {"date", day(12)}, {"saved_id", "saved-4"}},
                json::object{{"type", "call"}, {"title", "Call with the recruiter"}, {"date", day(18) + "T14:00:00Z"}, {"saved_id", "saved-5"}},
                json::object{{"type", "deadline"}, {"title", "Research grant, second call"}, {"date", day(25)}, {"saved_id", "saved-6"}}};
            // Set before showSaved, so that the calendar finds these entries when it loads. The
            // handler copies `items` because it runs after this block, and the local array, are
            // gone.
            f.server->route("GET", QStringLiteral("/api/v1/applications/calendar"), [items](const enginedouble::Request &) {
                return enginedouble::Response::json(json::object{{"items", items}});
            });
        }
        QVERIFY(f.showSaved(tab));
        f.window->resize(1280, 860);
        if (tab == 0) {
            QVERIFY(f.waitForList());
        } else if (tab == 1) {
            auto *board = f.waitForBoard();
            QVERIFY(board);
            // A "ready" card held over the submitted column, its place left faded.
            const BoardItem item = *board->data().find(QStringLiteral("saved-1"));
            // The card enters the column but is never dropped, so the picture holds the middle of
            // a drag and saved-1 stays "ready".
            QVERIFY(SavedFixture::dragEnter(board->column(QStringLiteral("submitted")), item));
            QTRY_VERIFY_WITH_TIMEOUT(!board->column(QStringLiteral("ready"))->cards().isEmpty(), 10000);
            // dragEnter is given only the target column and the item, so the card in the source
            // column is faded by hand, matched by id.
            for (BoardCard *card : board->column(QStringLiteral("ready"))->cards())
                if (card->item().id == item.id)
                    card->setLeftBehind(true);
        } else {
            // One row for each of the five entries served above.
            QTRY_VERIFY_WITH_TIMEOUT(f.calendar()->entryRows().size() == 5, 10000);
        }
        // Lets the event loop run so that pending layout and painting are done before the picture
        // is taken.
        QTest::qWait(150);
        QVERIFY(!savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
    }

    // The board at the window's smallest size in French: every tab of the page whole.
    void boardAtTheSmallestSize_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("saved-board-960-fr") << false;
        QTest::newRow("saved-board-960-fr-dark") << true;
    }
    void boardAtTheSmallestSize()
    {
        QFETCH(bool, dark);
        kit::ThemeManager::instance().apply(dark);
        SavedFixture f;
        text::Localization::instance().setLanguage(text::Language::French);
        prepare(f);
        QVERIFY(f.showSaved(1));
        f.window->resize(960, 640);
        QVERIFY(f.waitForBoard());
        QTest::qWait(150);
        for (auto *tabs : f.window->findChildren<QTabBar *>()) {
            if (!tabs->isVisible())
                continue;
            // A tab is whole when it ends inside the bar and is at least as wide as its text.
            // QRect::right() is left + width - 1, so a 100-pixel tab starting at 0 ends at 99 and
            // fits a bar 100 wide, hence the strict comparison.
            for (int i = 0; i < tabs->count(); ++i)
                QVERIFY2(tabs->tabRect(i).right() < tabs->width()
                             && tabs->tabRect(i).width() >= tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)),
                         qPrintable(tabs->tabText(i)));
        }
        QVERIFY(!savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        // The language belongs to a process-wide instance that outlives the fixture, so it is put
        // back for whatever runs next.
        text::Localization::instance().setLanguage(text::Language::English);
    }
};

QTEST_MAIN(TestSavedScreenshots)
#include "tst_saved_screenshots.moc"
