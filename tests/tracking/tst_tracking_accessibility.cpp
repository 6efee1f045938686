// The tracking screens as a screen reader and a keyboard meet them: the sheet, the saved list
// and board, the application packet (reached by the router and opened over another page),
// named, with the focus where the user arrives and a heading per section; the sheet's repeated
// buttons named apart and its icon buttons reached with their focus ring; chips no key reaches
// that are no press targets; the icons in the list's field.
#include "a11y_walk.h"
#include "frame_fixture.h"

#include "kit/navigation/locations.h"
#include "kit/navigation/push_over.h"
#include "kit/widgets/chip.h"
#include "shell/frame/app_frame.h"
#include "tracking/application_board.h"
#include "tracking/application_packet_screen.h"
#include "tracking/saved_list_tab.h"
#include "tracking/tracking_sheet_view.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { trackingSheet, savedScreen, savedBoard, packet, pushedSheet, pushedPacket };

// The sheet over the saved list, and the packet over the sheet, each with its Back button.
QWidget *reachPushed(Stop stop, FrameFixture &f)
{
    f.signInAndShow(kit::locations::saved());
    if (!activate(f.window))
        return nullptr;
    kit::pushOver(*f.container, kit::locations::savedItem(QStringLiteral("saved-1")));
    if (!waitUntil([&] { return f.page<tracking::TrackingSheetView>() != nullptr && backShown(f); }, 10000))
        return nullptr;
    if (stop == Stop::pushedSheet)
        return f.window;
    f.page<tracking::TrackingSheetView>()->packetButton()->click();
    const bool shown = waitUntil([&] { return f.page<tracking::ApplicationPacketView>() != nullptr && backShown(f); }, 10000);
    return shown ? f.window : nullptr;
}

// Brings the fixture to `stop`; the widget whose tree a reader walks there.
QWidget *reach(Stop stop, FrameFixture &f)
{
    switch (stop) {
    case Stop::trackingSheet:
        f.signInAndShow(*kit::locations::savedItem(QStringLiteral("saved-1")));
        // The sheet takes the focus on the turn after it replaces its loading state.
        if (!activate(f.window) || !waitUntil([&] {
                auto *sheet = f.page<tracking::TrackingSheetView>();
                return sheet && sheet->isAncestorOf(QApplication::focusWidget());
            }, 10000))
            return nullptr;
        return f.window;
    case Stop::savedScreen:
        f.signInAndShow(kit::locations::saved());
        if (!activate(f.window) || !waitUntil([&] {
                auto *tab = f.page<tracking::SavedListTab>();
                return tab && tab->listView();
            }, 10000))
            return nullptr;
        return f.window;
    case Stop::savedBoard:
        f.signInAndShow(kit::locations::saved(1));
        if (!activate(f.window) || !waitUntil([&] {
                auto *board = f.page<tracking::ApplicationBoard>();
                return board && board->boardView() && !board->boardView()->column(QStringLiteral("preparing"))->cards().isEmpty();
            }, 10000))
            return nullptr;
        return f.window;
    case Stop::packet:
        f.signInAndShow(*kit::locations::packet(QStringLiteral("saved-1")));
        if (!activate(f.window) || !waitUntil([&] { return f.page<tracking::ApplicationPacketView>() != nullptr; }, 10000))
            return nullptr;
        return f.window;
    case Stop::pushedSheet:
    case Stop::pushedPacket:
        return reachPushed(stop, f);
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestTrackingAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Every tracking screen: nothing that takes the focus is nameless, the focus is where the
    // user arrives, and the page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("tracking sheet") << Stop::trackingSheet << "Tracking" << "Prepare the packet";
        QTest::newRow("saved screen") << Stop::savedScreen << "Saved" << "List";
        QTest::newRow("saved board") << Stop::savedBoard << "Saved" << "Board";
        QTest::newRow("application packet") << Stop::packet << "Assisted Application Packet" << "Assisted Application Packet";
        // Back comes first on a pushed page, but the arrival starts on the page's own first control.
        QTest::newRow("tracking sheet pushed") << Stop::pushedSheet << "Tracking" << "Prepare the packet";
        QTest::newRow("application packet pushed") << Stop::pushedPacket << "Assisted Application Packet"
                                                   << "Assisted Application Packet";
    }
    void roadScreens()
    {
        roadScreenCase(reach, [](Stop stop, FrameFixture &f, QWidget *) {
            if (stop == Stop::pushedSheet || stop == Stop::pushedPacket)
                verifyBackIsNamed(f);
        });
    }

    // Where a row repeats its buttons, each button's name says its object, so no two controls
    // a reader reaches are called the same.
    void sameButtonsSayTheirObject_data()
    {
        sameButtonsColumns<Stop>();
        QTest::newRow("tracking sheet") << Stop::trackingSheet << false;
        QTest::newRow("tracking sheet, French") << Stop::trackingSheet << true;
    }
    void sameButtonsSayTheirObject() { sameButtonsCase(reach); }

    // Each visible section title is a heading, so that a reader moving by headings finds every
    // part of the page: the board's columns.
    void sectionTitlesAreHeadings_data()
    {
        sectionTitlesColumns<Stop>();
        QTest::newRow("saved board") << Stop::savedBoard << QStringList{"Saved", "Discovered", "Preparing", "Interview"};
    }
    void sectionTitlesAreHeadings() { sectionTitlesCase(reach); }

    // A chip no key reaches is no press target: the saved list's status chip lets a press
    // through to its row, which opens the sheet as Enter on the row does; neither it nor the
    // sheet's current status shows the pointer of an action.
    void chipsNoKeyReachesAreNoPressTargets()
    {
        FrameFixture f;
        QVERIFY(reach(Stop::savedScreen, f));
        kit::Chip *status = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((status = f.window->findChild<kit::Chip *>(QStringLiteral("savedRowStatus"))) != nullptr, 10000);
        QCOMPARE(status->focusPolicy(), Qt::NoFocus);
        QVERIFY(!status->pressable());
        const QString before = f.location();
        QTest::mouseMove(status, status->rect().center());
        QCOMPARE(status->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(status, Qt::LeftButton, {}, status->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(f.location() != before && f.location().startsWith(QLatin1String("/saved/")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.page<tracking::TrackingSheetView>(), 10000);
        auto *current = f.page<tracking::TrackingSheetView>()->findChild<kit::Chip *>(QStringLiteral("currentStatus"));
        QVERIFY(current);
        QVERIFY(!current->pressable());
    }

    // The icons inside line edits are no press targets a key cannot reach: each is a named
    // Tab stop or lets a press through to its field.
    void lineEditIconsAreReachableOrInert_data()
    {
        stopColumn<Stop>();
        QTest::newRow("saved list") << Stop::savedScreen;
    }
    void lineEditIconsAreReachableOrInert() { lineEditIconsCase(reach); }

    // The icon buttons of the sheet and the sidebar's: each has a plain name a reader says,
    // Tab reaches it, and it shows the focus ring while it has the keyboard focus and only
    // then. Return, Enter and Space press one.
    void iconButtonsOnTheScreens_data()
    {
        stopColumn<Stop>();
        QTest::newRow("tracking sheet") << Stop::trackingSheet;
    }
    void iconButtonsOnTheScreens() { iconButtonsCase(reach); }
};

QTEST_MAIN(TestTrackingAccessibility)
#include "tst_tracking_accessibility.moc"
