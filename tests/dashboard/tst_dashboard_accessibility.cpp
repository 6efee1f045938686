// The dashboard as a screen reader and a keyboard meet it: named, with the focus on Retry where
// the user arrives and a heading per card; Tab through every control and icon button (the
// focus ring on each), and Return on its buttons.
#include "a11y_walk.h"
#include "frame_fixture.h"

#include "dashboard/dashboard_page.h"
#include "kit/navigation/locations.h"
#include "shell/frame/app_frame.h"

#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { dashboard };

// The dashboard, signed in; the widget whose tree a reader walks there.
QWidget *reach(Stop, FrameFixture &f)
{
    f.signInAndShow();
    return activate(f.window) ? f.window : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestDashboardAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Nothing that takes the focus is nameless, the focus is where the user arrives, and the
    // page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("dashboard") << Stop::dashboard << "Hello Ada" << "Retry";
    }
    void roadScreens() { roadScreenCase(reach); }

    // Tab reaches every control of the page, one after the other, and comes back to where it began.
    void tabReachesEveryControl_data()
    {
        stopColumn<Stop>();
        QTest::newRow("dashboard") << Stop::dashboard;
    }
    void tabReachesEveryControl()
    {
        tabReachesEveryControlCase(reach, [](Stop) { return QStringLiteral("Retry"); });
    }

    // Return presses the focused button: Retry reads the dashboard again, New search opens the search.
    void enterPressesTheScreensButtons_data()
    {
        stopColumn<Stop>();
        QTest::newRow("dashboard") << Stop::dashboard;
    }
    void enterPressesTheScreensButtons()
    {
        QFETCH(Stop, stop);
        FrameFixture f;
        QVERIFY(reach(stop, f));
        QTRY_VERIFY_WITH_TIMEOUT(f.page<dashboard::DashboardPage>(), 10000);
        const int before = f.count("GET", QStringLiteral("/dashboard"));
        pressEnter(f.page<dashboard::DashboardPage>()->retryButton());
        QTRY_COMPARE(f.count("GET", QStringLiteral("/dashboard")), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(f.page<dashboard::DashboardPage>(), 10000);
        pressEnter(f.page<dashboard::DashboardPage>()->newSearchButton());
        QTRY_COMPARE(f.location(), kit::locations::search());
    }

    // Each card's title is a heading, so that a reader moving by headings finds every part of the page.
    void sectionTitlesAreHeadings_data()
    {
        sectionTitlesColumns<Stop>();
        QTest::newRow("dashboard") << Stop::dashboard << QStringList{"Hello Ada", "Getting started", "Upcoming deadlines",
                                                             "Recommendations", "Applications by status",
                                                             "Recent activity", "Source health", "Personal statistics"};
    }
    // The dashboard's cards come in as their reads answer.
    void sectionTitlesAreHeadings() { sectionTitlesCase(reach); }

    // The icon buttons of the dashboard and the sidebar's: each has a plain name a reader says,
    // Tab reaches it, and it shows the focus ring while it has the keyboard focus and only
    // then. Return, Enter and Space press one.
    void iconButtonsOnTheScreens_data()
    {
        stopColumn<Stop>();
        QTest::newRow("dashboard") << Stop::dashboard;
    }
    void iconButtonsOnTheScreens() { iconButtonsCase(reach, QStringLiteral("Retry")); }
};

QTEST_MAIN(TestDashboardAccessibility)
#include "tst_dashboard_accessibility.moc"
