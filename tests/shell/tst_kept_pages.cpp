// The destinations reached by a click only (My profile, Local AI, Help & services, Settings)
// and the settings' tabs are kept when left, as the nine of Ctrl+1…9 are: a return within the
// kept-data delay shows the very page, its data at once and read again in place; after the
// delay the page is gone and a return builds it anew.
#include "frame_fixture.h"

#include "kit/pageparts/async_view.h"
#include "kit/pageparts/states.h"
#include "settings/settings_screen.h"

#include <QPointer>
#include <QTabBar>
#include <QTest>

#include <chrono>

using namespace tsy;
using namespace tsy::testing;
using namespace std::chrono_literals;

namespace {

// Whether `page` shows its data: in sight, no loading state in sight, and every view in
// sight showing its data or its empty state.
bool showsData(QWidget *page)
{
    if (!page || !page->isVisible())
        return false;
    for (kit::LoadingState *loading : page->findChildren<kit::LoadingState *>())
        if (loading->isVisible())
            return false;
    for (kit::AsyncView *view : page->findChildren<kit::AsyncView *>())
        if (view->isVisible() && view->shown() != kit::AsyncView::Shown::Data && view->shown() != kit::AsyncView::Shown::Empty)
            return false;
    return true;
}

struct KeptFixture : FrameFixture {
    settings::SettingsScreen *settingsScreen() { return page<settings::SettingsScreen>(); }
    void chooseTab(int index)
    {
        QTabBar *bar = settingsScreen()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
};

} // namespace

class TestKeptPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clickOnlyDestinationsAreKeptForAWhile_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("tab");      // a settings tab chosen before leaving, or -1
        QTest::addColumn<QString>("read"); // a GET the page makes for its data
        QTest::newRow("my profile") << kit::locations::profile() << -1 << "/profile";
        QTest::newRow("local AI") << kit::locations::localAi() << -1 << "/ai/local/status";
        QTest::newRow("help") << kit::locations::help() << -1 << "/support/catalogue";
        QTest::newRow("settings") << kit::locations::settings() << 1 << "/notifications/preferences";
    }
    void clickOnlyDestinationsAreKeptForAWhile()
    {
        QFETCH(QString, location);
        QFETCH(int, tab);
        QFETCH(QString, read);
        KeptFixture f;
        f.signInAndShow();
        f.router()->go(location);
        if (tab >= 0) {
            QVERIFY(f.settingsScreen());
            f.chooseTab(tab);
        }
        QVERIFY(waitUntil([&] { return showsData(f.router()->currentPage()) && f.count("GET", read) == 1; }));
        QPointer<QWidget> left = f.router()->currentPage();

        f.router()->go(kit::locations::dashboard());
        QVERIFY(left);
        QVERIFY(left->isHidden());
        QCOMPARE(f.router()->keptPageCount(), 1);

        // Back within the delay: the same page with its data at once, read again in place.
        f.router()->go(location);
        QCOMPARE(f.router()->currentPage(), left.data());
        QVERIFY(showsData(left));
        if (tab >= 0)
            QCOMPARE(f.settingsScreen()->currentTab(), tab);
        QVERIFY(waitUntil([&] { return f.count("GET", read) == 2; }));
        QVERIFY(showsData(left));
        QCOMPARE(f.router()->currentPage(), left.data());

        // Once the delay is out with the page away, it is gone, then its cells; a return
        // builds it anew and reads again.
        f.container->setKeepUnwatchedFor(10ms);
        f.router()->go(kit::locations::dashboard());
        const auto cellsWithPage = f.container->cellCount();
        QVERIFY(waitUntil([&] { return left.isNull() && f.container->cellCount() < cellsWithPage; }));
        QCOMPARE(f.router()->keptPageCount(), 0);
        f.router()->go(location);
        QVERIFY(f.router()->currentPage());
        if (tab >= 0)
            f.chooseTab(tab);
        QVERIFY(waitUntil([&] { return showsData(f.router()->currentPage()) && f.count("GET", read) == 3; }));
    }

    void settingsTabsAreKeptForAWhile_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("read");
        QTest::newRow("preferences") << 1 << "/notifications/preferences";
        QTest::newRow("AI") << 3 << "/ai/settings";
        QTest::newRow("backups") << 5 << "/backups";
    }
    void settingsTabsAreKeptForAWhile()
    {
        QFETCH(int, tab);
        QFETCH(QString, read);
        KeptFixture f;
        f.signInAndShow(kit::locations::settings());
        QVERIFY(waitUntil([&] { return showsData(f.settingsScreen()->currentPage()); }));
        f.chooseTab(tab);
        QVERIFY(waitUntil([&] { return showsData(f.settingsScreen()->currentPage()) && f.count("GET", read) == 1; }));
        QPointer<QWidget> left = f.settingsScreen()->currentPage();

        f.chooseTab(0);
        QVERIFY(left);
        QVERIFY(!left->isVisible());
        QTest::qWait(20); // cells unwatched would go on the next turn: the kept tab still watches

        f.chooseTab(tab);
        QCOMPARE(f.settingsScreen()->currentPage(), left.data());
        QVERIFY(showsData(left));
        QVERIFY(waitUntil([&] { return f.count("GET", read) == 2; }));
        QVERIFY(showsData(left));
        QCOMPARE(f.settingsScreen()->currentPage(), left.data());

        f.container->setKeepUnwatchedFor(10ms);
        f.chooseTab(0);
        const auto cellsWithTab = f.container->cellCount();
        QVERIFY(waitUntil([&] { return left.isNull() && f.container->cellCount() < cellsWithTab; }));
        f.chooseTab(tab);
        QVERIFY(f.settingsScreen()->currentPage());
        QVERIFY(waitUntil([&] { return showsData(f.settingsScreen()->currentPage()) && f.count("GET", read) == 3; }));
    }
};

QTEST_MAIN(TestKeptPages)
#include "tst_kept_pages.moc"
