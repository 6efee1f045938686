// The monitors screen as a screen reader and a keyboard meet it, on its Monitors and
// Notifications tabs: named, with the focus where the user arrives and a heading per monitor;
// Tab through every control and icon button (the focus ring on each); switches named by
// their monitor, repeated buttons named apart; Return on the header's, a card's and a row's
// buttons, the focus kept where it was once the list is read again.
#include "a11y_walk.h"
#include "frame_fixture.h"

#include "kit/navigation/locations.h"
#include "monitors/monitor_card.h"
#include "monitors/monitors_screen.h"
#include "monitors/monitors_tab.h"
#include "monitors/notification_row.h"
#include "monitors/notifications_tab.h"
#include "shell/frame/app_frame.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { monitors, notifications };

// The monitors screen on its Monitors or Notifications tab, once its list is shown. The
// Notifications tab is reached as a keyboard user does: the tab bar, then the arrow.
QWidget *reach(Stop stop, FrameFixture &f)
{
    f.signInAndShow(kit::locations::monitors());
    if (!activate(f.window))
        return nullptr;
    auto *screen = f.page<monitors::MonitorsScreen>();
    if (!screen || !waitUntil([&] {
            auto *tab = f.page<monitors::MonitorsTab>();
            return tab && !tab->cards().isEmpty();
        }, 10000))
        return nullptr;
    if (stop == Stop::notifications) {
        screen->tabBar()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(screen->tabBar(), Qt::Key_Right);
        if (!waitUntil([&] {
                auto *tab = f.page<monitors::NotificationsTab>();
                return tab && !tab->rows().isEmpty();
            }, 10000))
            return nullptr;
    }
    return f.window;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestMonitorsAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Both tabs: nothing that takes the focus is nameless, the focus is where the user
    // arrives, and the page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("monitors") << Stop::monitors << "Monitors" << "History";
        QTest::newRow("notifications") << Stop::notifications << "Monitors" << "Notifications";
    }
    void roadScreens() { roadScreenCase(reach); }

    // On both tabs, Tab reaches every control of the page, one after the other, and comes back
    // to where it began.
    void tabReachesEveryControl_data()
    {
        stopColumn<Stop>();
        QTest::newRow("monitors") << Stop::monitors;
        QTest::newRow("notifications") << Stop::notifications;
    }
    void tabReachesEveryControl() { tabReachesEveryControlCase(reach); }

    // Each monitor's switch is a check box named "Turn on or off: " and the monitor's name.
    void switchesAreNamed_data()
    {
        stopColumn<Stop>();
        QTest::newRow("monitors") << Stop::monitors;
    }
    void switchesAreNamed()
    {
        switchesCase(reach, [](FrameFixture &f) {
            QStringList names;
            for (auto *card : f.page<monitors::MonitorsTab>()->cards())
                names << QStringLiteral("Turn on or off: ") + card->monitor().name;
            return names;
        });
    }

    // Return presses the focused button: the header's buttons, a card's buttons and switch,
    // Mark all as read, a notification's row.
    void enterPressesTheScreensButtons_data()
    {
        stopColumn<Stop>();
        QTest::newRow("monitors") << Stop::monitors;
    }
    void enterPressesTheScreensButtons()
    {
        QFETCH(Stop, stop);
        FrameFixture f;
        QVERIFY(reach(stop, f));
        auto *screen = f.page<monitors::MonitorsScreen>();
        f.answerNextDialog(QDialog::Rejected);
        pressEnter(screen->newMonitorButton());
        QTRY_COMPARE(f.dialogs.answered(), QStringList{QStringLiteral("tsy::monitors::MonitorEditorDialog")});
        f.answerNextDialog(QDialog::Rejected);
        pressEnter(screen->historyButton());
        QTRY_COMPARE(f.dialogs.answered().size(), 2);
        QCOMPARE(f.dialogs.answered().back(), QStringLiteral("tsy::monitors::MonitorRunHistoryDialog"));
        auto *card = f.page<monitors::MonitorsTab>()->cards().front();
        const QString id = card->monitor().id;
        pressEnter(card->runNowButton());
        QTRY_COMPARE(f.count("POST", QStringLiteral("/monitors/") + id + QStringLiteral("/run")), 1);
        // Once the run's call has ended and the list has been read again, the card's buttons work.
        QTRY_VERIFY(f.count("GET", QStringLiteral("/monitors")) >= 2 && f.page<monitors::MonitorsTab>()->card(id)
                    && f.page<monitors::MonitorsTab>()->card(id)->enabledSwitch()->isEnabled());
        const int reads = f.count("GET", QStringLiteral("/monitors"));
        pressEnter(f.page<monitors::MonitorsTab>()->card(id)->enabledSwitch());
        QTRY_COMPARE(f.count("PATCH", QStringLiteral("/monitors/") + id), 1);
        // Read again, the card keeps the focus on its switch.
        QTRY_VERIFY(f.count("GET", QStringLiteral("/monitors")) > reads && f.page<monitors::MonitorsTab>()->card(id)
                    && f.page<monitors::MonitorsTab>()->card(id)->enabledSwitch()->isEnabled());
        QVERIFY(QApplication::focusWidget() == f.page<monitors::MonitorsTab>()->card(id)->enabledSwitch());
        // The Notifications tab's Mark all as read.
        screen->tabBar()->setCurrentIndex(1);
        QTRY_VERIFY(f.page<monitors::NotificationsTab>() && f.page<monitors::NotificationsTab>()->markAllButton());
        pressEnter(f.page<monitors::NotificationsTab>()->markAllButton());
        QTRY_COMPARE(f.count("POST", QStringLiteral("/notifications/read")), 1);
        // A notification that leads nowhere keeps the focus on its row once the list is read again.
        const auto rowOf = [&](const QString &notification) -> monitors::NotificationRow * {
            for (auto *r : f.page<monitors::NotificationsTab>()->rows())
                if (r->item().id == notification)
                    return r;
            return nullptr;
        };
        QTRY_VERIFY(rowOf(QStringLiteral("n5")));
        QPointer<monitors::NotificationRow> before = rowOf(QStringLiteral("n5"));
        const int listed = f.count("GET", QStringLiteral("/notifications"));
        pressEnter(before);
        QTRY_VERIFY(f.count("GET", QStringLiteral("/notifications")) > listed && rowOf(QStringLiteral("n5"))
                    && rowOf(QStringLiteral("n5")) != before.data() && QApplication::focusWidget() == rowOf(QStringLiteral("n5")));
        QCOMPARE(f.location(), kit::locations::monitors());
    }

    // A card repeats its buttons: each button's name says its monitor, so no two controls a
    // reader reaches are called the same.
    void sameButtonsSayTheirObject_data()
    {
        sameButtonsColumns<Stop>();
        QTest::newRow("monitors") << Stop::monitors << false;
        QTest::newRow("monitors, French") << Stop::monitors << true;
    }
    void sameButtonsSayTheirObject() { sameButtonsCase(reach); }

    // Each monitor's title is a heading, so that a reader moving by headings finds every part
    // of the page.
    void sectionTitlesAreHeadings_data()
    {
        sectionTitlesColumns<Stop>();
        QTest::newRow("monitors") << Stop::monitors << QStringList{"Monitors", "Stages à Douala", "Bourses de master"};
    }
    void sectionTitlesAreHeadings() { sectionTitlesCase(reach); }

    // The icon buttons of the screen and the sidebar's: each has a plain name a reader says,
    // Tab reaches it, and it shows the focus ring while it has the keyboard focus and only
    // then. Return, Enter and Space press one.
    void iconButtonsOnTheScreens_data()
    {
        stopColumn<Stop>();
        QTest::newRow("monitors") << Stop::monitors;
    }
    void iconButtonsOnTheScreens() { iconButtonsCase(reach); }
};

QTEST_MAIN(TestMonitorsAccessibility)
#include "tst_monitors_accessibility.moc"
