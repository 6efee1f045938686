// The notifications tab against the double: the rows as the engine sends them, what
// opening one sends and where it leads, Mark all as read, a refused mark-read, and the
// refresh on the engine's "notification" event.
#include "monitors/monitors_api.h"
#include "monitors/notification_row.h"
#include "monitors/notifications_tab.h"

#include "kit/format/formatters.h"
#include "kit/pageparts/async_view.h"
#include "kit/theme/icons.h"
#include "kit/theme/theme.h"
#include "kit/widgets/expandable_text.h"
#include "shell/tray/tray_controller.h"

#include "event_store.h"
#include "monitors_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::monitors;
using tsy::testing::MonitorsFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {

// Notifications are followed from raw payload to target location, from list item to drawn row, and
// from a click to the request sent and the page reached. The target tests call the parser directly
// and the long body test builds a row alone; the others open the second tab of a fixture with its
// own engine double. Most of those start with this helper, which waits until rows are there and
// returns null if the page is missing or stays empty. Rows are then found by id, and request
// counts are taken before an action to tell its reads from earlier ones.
NotificationsTab *notificationsTab(MonitorsFixture &f)
{
    auto *tab = f.page<NotificationsTab>();
    if (!tab || !waitUntil([tab] { return !tab->rows().isEmpty(); }))
        return nullptr;
    return tab;
}

// Ids are compared as text, so the item whose id is the number 7 is found with "7". Returns null
// when no row has the id; the pointer is good only until the list is rebuilt.
NotificationRow *rowOf(NotificationsTab *tab, const QString &id)
{
    for (NotificationRow *row : tab->rows())
        if (row->item().id == id)
            return row;
    return nullptr;
}

} // namespace

class TestNotifications : public QObject {
    Q_OBJECT

private slots:
    void targets_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("location"); // "" for none
        QTest::addColumn<bool>("pushed");
        // With both ids present the saved search wins over the run. The slash in a/b is encoded as
        // %2F, so it stays one path segment and does not split into two.
        QTest::newRow("saved before run, encoded") << R"({"saved_id":"a/b","run_id":"r1"})" << "/saved/a%2Fb" << true;
        // A saved_id that is a number does not count, so the run is used instead; its space
        // becomes %20. Run locations are not pushed, unlike the saved search and the opportunity.
        QTest::newRow("numeric saved id skipped") << R"({"saved_id":12,"run_id":"r 2"})" << "/search?run=r%202" << false;
        // A run id of ".." would be read as a step up in a path, so it is passed over and the
        // opportunity is next in line. Its question mark is encoded, or it would start a query.
        QTest::newRow("run id that names nothing") << R"({"run_id":"..","opportunity_id":"o?x"})" << "/opportunities/o%3Fx" << true;
        QTest::newRow("only monitor id") << R"({"monitor_id":"m1"})" << "" << false;
        QTest::newRow("null ids") << R"({"saved_id":null,"opportunity_id":null})" << "" << false;
        // A payload that is an array instead of an object must give no target and must not throw.
        QTest::newRow("no object") << R"([1,2])" << "" << false;
    }
    void targets()
    {
        QFETCH(QString, payload);
        QFETCH(QString, location);
        QFETCH(bool, pushed);
        const auto target = notificationTarget(json::parse(payload.toStdString()));
        // An empty expected location stands for no target, so presence is compared first and the
        // target is read only when there is one.
        QCOMPARE(target.has_value(), !location.isEmpty());
        if (!target)
            return;
        QCOMPARE(target->location, location);
        QCOMPARE(target->how == NotificationTarget::How::push, pushed);
    }

    // A notification body of a hundred thousand characters made its row several screens high,
    // and a right-to-left override in it reversed the date drawn after it.
    void aLongOrReversingBodyStaysInItsPlace()
    {
        QString body;
        // The sentence has 45 characters, so the loop stops after 2223 rounds at 100035
        // characters, the first length not below the limit.
        while (body.size() < 100000)
            body += QStringLiteral("Nouvelle offre correspondant à votre veille. ");
        // The override U+202E is never closed inside the body, so without isolation it would go on
        // to reverse whatever text follows.
        body += QChar(0x202E) + QStringLiteral("tfel");
        NotificationItem item;
        item.id = QStringLiteral("long");
        item.title = QStringLiteral("Long");
        item.body = body;
        item.createdAt = QStringLiteral("2026-12-16T09:15:00Z");
        NotificationRow row(item);
        // heightForWidth gives a value of zero or less when the height does not depend on the
        // width; the size hint is used then.
        row.resize(500, row.heightForWidth(500) > 0 ? row.heightForWidth(500) : row.sizeHint().height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QVERIFY(row.body());
        // The bound is ten lines of the small body font, measured with the current font so that it
        // holds whatever font is installed.
        QVERIFY(row.sizeHint().height() < 10 * QFontMetrics(kit::textStylesOf().bodySmall).lineSpacing());
        // A visible toggle shows that the text was cut and can still be opened in full. It is
        // waited for, as it may appear only after the layout.
        QVERIFY(waitUntil([&] { return row.body()->toggle()->isVisible(); }));
        const QString description = row.accessibleDescription();
        // Each part sits between U+2068 and U+2069, the marks that open and close a directional
        // isolate. Closing the isolate also ends the override left open in the body, so the
        // separator and the date keep their direction.
        QVERIFY(description.endsWith(QChar(0x2069) + QStringLiteral(" · ") + QChar(0x2068)
                                     + kit::formatDateTime(text::current(), item.createdAt) + QChar(0x2069)));
    }

    void rowsShowTheList()
    {
        MonitorsFixture f;
        QVERIFY(f.open(1));
        auto *tab = notificationsTab(f);
        QVERIFY(tab);
        QCOMPARE(tab->rows().size(), 7);
        const auto l = text::current();
        auto *unread = rowOf(tab, QStringLiteral("n1"));
        // The expected date goes through the same formatter and language as the row, so the test
        // does not depend on one written form.
        const QString when = kit::formatDateTime(l, QStringLiteral("2026-12-16T09:15:00Z"));
        QCOMPARE(unread->subtitleLabel()->text(), when);
        QVERIFY(unread->body());
        QCOMPARE(unread->body()->text(), QStringLiteral("Bourse Eiffel"));
        // What bold shows, the reader says: the state comes first in the description.
        QCOMPARE(testing::shownText(unread->accessibleDescription()), QStringLiteral("Unread · Bourse Eiffel · ") + when);
        QCOMPARE(unread->titleLabel()->font().weight(), QFont::DemiBold);
        // Unread is shown in two ways, the heavier title and the primary colour of the icon; the
        // read row below must have neither.
        QCOMPARE(unread->icon()->color(), kit::currentTheme().scheme.primary);
        auto *read = rowOf(tab, QStringLiteral("n2"));
        QCOMPARE(read->titleLabel()->font().weight(), QFont::Normal);
        QVERIFY(read->icon()->color() != kit::currentTheme().scheme.primary);
        QVERIFY2(testing::shownText(read->accessibleDescription()).startsWith(QStringLiteral("Read · ")),
                 qPrintable(read->accessibleDescription()));
        // No body: the date alone; neither body nor date: "—".
        QCOMPARE(rowOf(tab, QStringLiteral("7"))->subtitleLabel()->text(), kit::formatDateTime(l, QStringLiteral("2026-12-15T18:00:00Z")));
        // A dash is no date to read out: the line is not shown and the description leaves it out.
        QVERIFY(!rowOf(tab, QStringLiteral("n7"))->subtitleLabel()->isVisible());
        QVERIFY2(!rowOf(tab, QStringLiteral("n7"))->accessibleDescription().contains(QStringLiteral("—")),
                 qPrintable(rowOf(tab, QStringLiteral("n7"))->accessibleDescription()));
        // The two failure kinds share an icon; an unknown kind has another.
        QVERIFY(rowOf(tab, QStringLiteral("n4"))->icon()->icon() == rowOf(tab, QStringLiteral("n5"))->icon()->icon());
        QVERIFY(!(rowOf(tab, QStringLiteral("n6"))->icon()->icon() == rowOf(tab, QStringLiteral("n5"))->icon()->icon()));
    }

    void opening_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("location");
        QTest::newRow("saved id a/b, pushed") << "n1" << R"({"ids":["n1"]})" << "/saved/a%2Fb";
        QTest::newRow("already read, a run") << "n2" << R"({"ids":["n2"]})" << "/search?run=run-42";
        // The id was a number in the engine's list and must go back as the number 7, not as the
        // string "7", although the row holds it as text.
        QTest::newRow("numeric id, an opportunity") << "7" << R"({"ids":[7]})" << "/opportunities/opp-1";
        // A notification that names only a monitor has no target, so it is marked as read and the
        // location stays where it was.
        QTest::newRow("only a monitor: stays") << "n5" << R"({"ids":["n5"]})" << "/monitors";
        QTest::newRow("numeric saved id, a run") << "n6" << R"({"ids":["n6"]})" << "/search?run=run-12";
    }
    void opening()
    {
        QFETCH(QString, id);
        QFETCH(QString, sent);
        QFETCH(QString, location);
        MonitorsFixture f;
        QVERIFY(f.open(1));
        auto *tab = notificationsTab(f);
        QVERIFY(tab);
        // Opening must also make the list be read again, so the reads so far are counted before
        // the key press.
        const int reads = f.count("GET", QStringLiteral("/notifications"));
        auto *row = rowOf(tab, id);
        QVERIFY(row);
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/notifications/read")) == 1; }));
        QCOMPARE(f.bodies("POST", QStringLiteral("/notifications/read")).front(), json::parse(sent.toStdString()));
        QVERIFY(waitUntil([&] { return f.location() == location && f.count("GET", QStringLiteral("/notifications")) > reads; }));
        // The location could match too early, above all in the row that expects to stay on
        // /monitors, where it is right from the start. A short wait and a second look catch a late
        // navigation.
        QTest::qWait(50);
        QCOMPARE(f.location(), location);
    }

    void refusedMarkReadStays()
    {
        MonitorsFixture f;
        QVERIFY(f.open(1));
        auto *tab = notificationsTab(f);
        QVERIFY(tab);
        // The fault takes the full path with the /api/v1 prefix, while the fixture's count and
        // bodies take the path without it.
        f.server->setFault("POST", QStringLiteral("/api/v1/notifications/read"), testing::serverError());
        // n2 normally leads to its run, as the opening test shows, so staying on /monitors here
        // proves that navigation depends on the mark-read being accepted.
        QTest::mouseClick(rowOf(tab, QStringLiteral("n2")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !f.snackbar().isEmpty(); }));
        QTest::qWait(50);
        QCOMPARE(f.location(), QStringLiteral("/monitors"));
    }

    void markAllSendsAnEmptyObject()
    {
        MonitorsFixture f;
        QVERIFY(f.open(1));
        auto *tab = notificationsTab(f);
        QVERIFY(tab);
        tab->markAllButton()->click();
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/notifications/read")) == 1; }));
        // No ids are listed: an empty object marks the whole list, where opening one row sends an
        // "ids" array.
        QCOMPARE(f.bodies("POST", QStringLiteral("/notifications/read")).front(), json::value(json::object{}));
        QVERIFY(waitUntil([&] {
            auto *shown = f.page<NotificationsTab>();
            // n1 starts out unread, so the normal weight can only be seen after the list has been
            // refreshed. Page and row are looked up again at each poll because the refresh may
            // replace them.
            auto *row = shown ? rowOf(shown, QStringLiteral("n1")) : nullptr;
            return row && row->titleLabel()->font().weight() == QFont::Normal;
        }));
    }

    void emptyList()
    {
        MonitorsFixture f;
        // The list is emptied before the screen opens, so the very first read finds nothing. The
        // helper that waits for rows would fail here, hence the direct page lookup.
        f.store().setNotifications({});
        QVERIFY(f.open(1));
        auto *tab = f.page<NotificationsTab>();
        QVERIFY(waitUntil([&] { return tab->view()->shown() == kit::AsyncView::Shown::Empty; }));
    }

    void aNotificationEventRefetches()
    {
        MonitorsFixture f;
        auto tray = tsy::testing::run(shell::startTrayController(*f.container));
        QVERIFY(tray);
        QVERIFY(f.open(1));
        auto *tab = notificationsTab(f);
        QVERIFY(tab);
        // The event must not be pushed before a connection is open, or nothing would receive it
        // and the refetch would never come.
        QVERIFY(waitUntil([&] { return enginedouble::eventHub(*f.server).openCount() >= 1; }));
        const int reads = f.count("GET", QStringLiteral("/notifications"));
        auto items = f.store().notificationItems();
        // The item is put straight into the double's store, with no request from the application,
        // so the event is what tells the tab about it. It goes in front and has neither body nor
        // date.
        items.insert(items.begin(), json::object{{"id", "fresh"}, {"kind", "deadline"}, {"title", "Fresh"}});
        f.store().setNotifications(items);
        enginedouble::eventHub(*f.server).push(QStringLiteral("notification"), json::object{{"native", false}});
        QVERIFY(waitUntil([&] {
            auto *shown = f.page<NotificationsTab>();
            // One event should cost one read: the condition needs the count to be exactly one
            // higher and the new row to be there at the same time.
            return f.count("GET", QStringLiteral("/notifications")) == reads + 1 && shown && rowOf(shown, QStringLiteral("fresh"));
        }));
    }
};

QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
