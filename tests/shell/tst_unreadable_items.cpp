// Every list of engine items against the double with one item it cannot read: that item's
// row says it could not be read, the items around it are shown, the screen is not replaced
// by an error. One row per list; the double spoils one item of the real answer.
#include "double_seeds.h"
#include "frame_fixture.h"
#include "shown_widgets.h"
#include "cv_store.h"
#include "dashboard_store.h"
#include "drafts_store.h"
#include "search_store.h"
#include "support_store.h"
#include "tracking_store.h"
#include "workspaces_store.h"

#include "kit/navigation/locations.h"
#include "kit/widgets/clamped_text.h"
#include "kit/widgets/unreadable_row.h"
#include "monitors/monitors_screen.h"
#include "search/search_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTabBar>
#include <QtTest>

#include <functional>

using namespace tsy;
using namespace tsy::testing;

namespace json = boost::json;

namespace {

using Step = std::function<void(ScreenFixture &)>;

// Where the list is shown and how its answer carries it.
struct ListCase {
    // Several lists can share one page, as those of the dashboard do; the path and the pointer
    // tell them apart.
    QString location;
    QString path;         // the route pattern below /api/v1 that answers the list
    std::string list;     // the JSON pointer of the list in that answer
    std::string title;    // the JSON pointer, in an item, of a text its row shows ("" when none)
    // Decides which items stay readable: with keys set, the first real item is lost, while with
    // none, all the real items remain behind the added one.
    json::object set = {}; // the keys that spoil the first item; empty: an item of another shape is put first
    Step arrive = {};     // what the user does once the page is shown to reach the list
    // Runs before the page is opened, so what it adds is already in the first answer.
    Step seed = {};       // items to read around the bad one, where the double has none
};

} // namespace

// Needed to pass a ListCase through a QTest column. The macro must stand at global scope and after
// the complete type, which is why the unnamed namespace is closed before it and opened again
// below.
Q_DECLARE_METATYPE(ListCase)

namespace {

// Looks for a part of a text, not the whole of it, because a row may put its title in a label
// together with other words.
bool showsText(const QStringList &texts, const QString &wanted)
{
    for (const QString &t : texts)
        if (t.contains(wanted))
            return true;
    return false;
}

// The overload with an error code does not throw on a missing path. A missing or non-string value
// comes back as an empty string, which the test takes as nothing to look for.
QString textAt(const json::value &item, const std::string &pointer)
{
    boost::system::error_code error;
    const json::value *v = item.find_pointer(pointer, error);
    return v && v->is_string() ? QString::fromStdString(std::string(v->get_string())) : QString();
}

// Gives the dashboard seeding the signature of a Step, so the dashboard rows that need extra items
// can name it directly.
void seedTwoItemDashboard(ScreenFixture &f) { testing::seedDashboard(*f.server); }

// Serves two different screens: page() yields null for the one that is not open, so only the
// matching branch acts. With neither open nothing is selected, and the test then fails while
// waiting for the unreadable row.
Step clickTab(int index)
{
    return [index](ScreenFixture &f) {
        if (auto *screen = f.page<monitors::MonitorsScreen>())
            screen->tabBar()->setCurrentIndex(index);
        if (auto *screen = f.page<search::SearchScreen>())
            screen->selectTab(index);
    };
}

} // namespace

class TestUnreadableItems : public QObject {
    Q_OBJECT

private slots:
    // Each row damages one list in one of two ways. The sources row keeps its first item but sends
    // reliability_score as the text NaN; the monitors row has no keys, so a plain string is put in
    // front of the real items.
    void oneBadItemIsOneRow_data()
    {
        QTest::addColumn<ListCase>("list");
        // The lists on the saved item's sheet come from several requests: checklist, documents,
        // events and history share the application's answer, while notes and drafts each have
        // their own.
        const QString sheet = *kit::locations::savedItem(QStringLiteral("saved-1"));
        const QString app = QStringLiteral("/applications/{id}");
        QTest::newRow("sources") << ListCase{kit::locations::sources(), QStringLiteral("/sources"), "/items", "/name",
                                             {{"reliability_score", "NaN"}}};
        QTest::newRow("monitors") << ListCase{kit::locations::monitors(), QStringLiteral("/monitors"), "/items", "/name"};
        // Notifications are on the second tab of the monitors page, so opening the page alone
        // would not show the bad row.
        QTest::newRow("notifications") << ListCase{kit::locations::monitors(), QStringLiteral("/notifications"), "/items",
                                                   "/title", {}, clickTab(1)};
        QTest::newRow("monitor runs") << ListCase{kit::locations::monitors(), QStringLiteral("/monitors/history"), "/items",
                                                  "/name", {}, [](ScreenFixture &f) {
                                                      f.page<monitors::MonitorsScreen>()->openHistory();
                                                  }};
        QTest::newRow("saved list") << ListCase{kit::locations::saved(0), QStringLiteral("/saved"), "/items",
                                                "/opportunity/title", {{"opportunity", 5}}};
        QTest::newRow("tags") << ListCase{kit::locations::saved(0), QStringLiteral("/tags"), "/items", "/name"};
        // The pointer goes through an array index: only the items of the third column are spoiled,
        // and the other columns arrive intact.
        QTest::newRow("board column") << ListCase{kit::locations::saved(1), QStringLiteral("/applications/board"),
                                                  "/columns/2/items", "/opportunity/title"};
        QTest::newRow("calendar") << ListCase{kit::locations::saved(2), QStringLiteral("/applications/calendar"), "/items",
                                              "/title"};
        QTest::newRow("checklist") << ListCase{sheet, app, "/checklist", "/label", {{"label", 5}}};
        QTest::newRow("documents") << ListCase{sheet, app, "/documents", "/label"};
        QTest::newRow("events") << ListCase{sheet, app, "/events", "/title"};
        // There is no title pointer here, so this row checks the single unreadable row and that
        // the answer had items, but not their texts.
        QTest::newRow("history") << ListCase{sheet, app, "/history", ""};
        QTest::newRow("notes") << ListCase{sheet, QStringLiteral("/saved/{id}/notes"), "/items", "/body"};
        // Drafts belong to a saved item, so tracking is filled before any is created for saved-1.
        // Two types are made so that the list has more than one real item.
        QTest::newRow("drafts") << ListCase{sheet, QStringLiteral("/saved/{id}/generated"), "/items", "/title", {}, {},
                                            [](ScreenFixture &f) {
                                                auto &search = f.server->data<enginedouble::SearchDouble>();
                                                auto &tracking = f.server->data<enginedouble::TrackingDouble>();
                                                tracking.seedFrom(search);
                                                for (const char *type : {"cover_letter", "cv_summary"})
                                                    f.server->data<enginedouble::DraftsDouble>().create(
                                                        tracking, QStringLiteral("saved-1"),
                                                        json::object{{"doc_type", type}, {"language", "en"}, {"use_ai", false}},
                                                        enginedouble::DraftsDouble::AiConsent{true, QStringLiteral("cloud"),
                                                                                              QStringLiteral("Nuage IA")});
                                            }};
        // The title itself is the damaged value, a number where text belongs. The first deadline
        // is therefore left out of the text check, and the second one has to be shown.
        QTest::newRow("deadlines") << ListCase{kit::locations::dashboard(), QStringLiteral("/dashboard"),
                                               "/deadlines/items", "/title", {{"title", 12}}, {}, seedTwoItemDashboard};
        QTest::newRow("recommendations") << ListCase{kit::locations::dashboard(), QStringLiteral("/dashboard"),
                                                     "/recommendations", "/title", {{"score", "high"}}};
        QTest::newRow("recent activity") << ListCase{kit::locations::dashboard(), QStringLiteral("/dashboard"), "/activity",
                                                     "/raw_text", {}, {}, seedTwoItemDashboard};
        QTest::newRow("source health") << ListCase{kit::locations::dashboard(), QStringLiteral("/dashboard"),
                                                   "/sources/failing", "/name", {{"consecutive_failures", "many"}}, {},
                                                   seedTwoItemDashboard};
        QTest::newRow("follow-ups") << ListCase{kit::locations::dashboard(), QStringLiteral("/dashboard"),
                                                "/applications/follow_ups", "/title", {}, {}, seedTwoItemDashboard};
        // The history is on the second tab of the search page. Each entry uses its text as its id
        // as well, which keeps the two apart without inventing further ids.
        QTest::newRow("search history") << ListCase{kit::locations::search(), QStringLiteral("/search/history"), "/items",
                                                    "/raw_text", {}, clickTab(1), [](ScreenFixture &f) {
                                                        auto &search = f.server->data<enginedouble::SearchDouble>();
                                                        for (const char *text : {"grants for research", "design jobs in Lyon"})
                                                            search.addHistoryEntry(json::object{
                                                                {"id", text}, {"raw_text", text}, {"is_saved", false}});
                                                    }};
        QTest::newRow("support requests") << ListCase{kit::locations::help(), QStringLiteral("/support/requests"), "/items",
                                                      "/subject", {}, {}, [](ScreenFixture &f) { seedSupportRequests(*f.server); }};
        QTest::newRow("backups") << ListCase{kit::locations::settings(5), QStringLiteral("/backups"), "/items", "/id",
                                             {{"size_bytes", "large"}}};
        // A number sent as the text "NaN" in one item replaced these whole screens by an error.
        QTest::newRow("workspaces") << ListCase{kit::locations::workspaces(), QStringLiteral("/workspaces"), "/items", "/name",
                                                {{"counts", json::object{{"queries", "NaN"}}}}};
        QTest::newRow("workspace notes") << ListCase{*kit::locations::workspace(QStringLiteral("ws-1")),
                                                     QStringLiteral("/workspaces/{id}"), "/notes", "/body", {{"created_at", 5}}, {},
                                                     [](ScreenFixture &f) {
                                                         auto *ws = f.server->data<enginedouble::WorkspacesDouble>().find(
                                                             QStringLiteral("ws-1"));
                                                         // Inside this lambda a failed check leaves only the
                                                         // lambda, but that is enough to keep the loop below
                                                         // from using a null workspace.
                                                         QVERIFY(ws);
                                                         // Two notes are added because created_at is spoiled
                                                         // in the first item, and another has to remain whose
                                                         // body can be looked for.
                                                         for (const char *body : {"Call Orange on Monday", "Send the CV"})
                                                             ws->notes.push_back(json::object{
                                                                 {"id", body}, {"body", body}, {"created_at", "2026-04-30T08:00:00Z"}});
                                                     }};
        QTest::newRow("local AI catalogue") << ListCase{kit::locations::localAi(), QStringLiteral("/ai/local/status"), "/catalog",
                                                        "/name", {{"ram_gb", "NaN"}}};
        QTest::newRow("CVs") << ListCase{kit::locations::cvDocuments(), QStringLiteral("/cv/documents"), "/items", "/title",
                                         {{"updated_at", 5}}, {}, [](ScreenFixture &f) { seedCvs(*f.server); }};
    }

    // Spoils the answer first, then opens the page, waits for the one unreadable row and compares
    // the screen with the answer as it was before the damage.
    void oneBadItemIsOneRow()
    {
        QFETCH(ListCase, list);
        FrameFixture f;
        f.signIn();
        // Comes before the row's own seed, which may build on saved items such as saved-1.
        f.server->data<enginedouble::TrackingDouble>().seedFrom(f.server->data<enginedouble::SearchDouble>());
        if (list.seed)
            list.seed(f);
        // Shared with the spoil, which stores the undamaged answer in it when the request is
        // served. The test learns from it which items should be on the screen, so no titles are
        // repeated in the table.
        auto original = std::make_shared<json::value>();
        enginedouble::Spoil spoil{.list = list.list, .count = 1000, .original = original};
        if (list.set.empty())
            spoil.insert = json::value("not an item");
        else
            spoil.set = list.set;
        // Registered under the route pattern, with {id} left as it is, and before the page opens,
        // so the very first answer is already damaged.
        f.server->setSpoil("GET", QLatin1String(enginedouble::kApiPrefix) + list.path, spoil);

        QVERIFY(f.show(list.location));
        // Has to follow show(), because these steps look up the open screen to switch its tab or
        // open its history.
        if (list.arrive)
            list.arrive(f);
        QTRY_COMPARE_WITH_TIMEOUT(unreadableRows(), 1, 10000);
        // Still null would mean that the spoiled route was never answered, and the row just
        // counted would have come from somewhere else.
        QVERIFY(!original->is_null());

        // Every other item of the answer is shown.
        boost::system::error_code error;
        const json::value *items = original->find_pointer(list.list, error);
        QVERIFY(items && items->is_array());
        const json::array &all = items->get_array();
        // Guards against a check that passes on nothing. An inserted item leaves all the real
        // ones, so one is enough; a damaged first item uses one up, so at least two are needed.
        QVERIFY(all.size() > (list.set.empty() ? 0u : 1u)); // items around the bad one
        const QStringList texts = shownTexts();
        // For an answer of two items, a row with keys checks only index 1, since index 0 was
        // damaged. A row without keys checks both, as the bad item was an extra one.
        for (std::size_t i = list.set.empty() ? 0 : 1; i < all.size(); ++i) {
            const QString title = textAt(all[i], list.title);
            // An item without a text at the pointer is passed over, because there is nothing
            // definite to search for.
            if (!list.title.empty() && !title.isEmpty())
                QVERIFY2(showsText(texts, title), qPrintable(QStringLiteral("not shown: ") + title));
        }
        // The earlier wait ends the moment the count reaches 1. Counting again after the texts
        // were checked catches a further unreadable row, or one that has vanished.
        QCOMPARE(unreadableRows(), 1);
    }
};

QTEST_MAIN(TestUnreadableItems)
#include "tst_unreadable_items.moc"
