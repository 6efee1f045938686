// Pictures of the frame around the dashboard, where every sign-in lands. With
// TSY_SCREENSHOT_DIR set (under Xvfb for real fonts and windows) they go there, for the
// documentation; without it into a temporary folder, so the test run still takes and
// checks every one.
#include "frame_fixture.h"

#include "dashboard/dashboard_page.h"
#include "dashboard/market_statistics_card.h"

#include "shell/palette/command_palette.h"
#include "kit/theme/theme.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;

class TestFrameScreenshots : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<bool>("palette");
        QTest::newRow("frame-light-expanded") << false << false << false;
        QTest::newRow("frame-light-collapsed") << false << true << false;
        QTest::newRow("frame-dark-expanded") << true << false << false;
        QTest::newRow("frame-dark-collapsed") << true << true << false;
        QTest::newRow("frame-light-palette") << false << false << true;
        QTest::newRow("frame-dark-palette") << true << false << true;
    }
    void pictures()
    {
        QFETCH(bool, dark);
        QFETCH(bool, collapsed);
        QFETCH(bool, palette);
        kit::ThemeManager::instance().apply(dark);
        FrameFixture f;
        f.signInAndShow(kit::locations::dashboard(), 1280);
        // The dashboard with its data, the market card included, before the picture.
        QVERIFY(waitUntil([&] {
            auto *page = f.window->findChild<dashboard::DashboardPage *>();
            return page && page->market()->hasCard();
        }, 20000));
        if (collapsed)
            f.container->notifier(kit::settingsProvider)->toggleSidebarCollapsed();
        if (palette) {
            f.frame()->openPalette();
            QVERIFY(waitUntil([&] {
                auto *p = f.window->findChild<shell::CommandPalette *>();
                return p && p->isVisible();
            }));
            QTest::keyClicks(f.window->findChild<shell::CommandPalette *>()->field(), QStringLiteral("go"));
        }
        QTest::qWait(400);
        QCOMPARE(f.frame()->collapsed(), collapsed);
        QCOMPARE(f.frame()->sidebarWidth(), collapsed ? 72 : 248);
        auto *shownPalette = f.window->findChild<shell::CommandPalette *>();
        QCOMPARE(shownPalette != nullptr && shownPalette->isVisible(), palette);
        const QString file = savePicture(f.window, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(!file.isEmpty());
        const QImage saved(file);
        QCOMPARE(saved.size(), f.window->size() * f.window->devicePixelRatioF());
        // The page is drawn in the theme's colours (the palette's barrier dims it).
        if (!palette)
            QCOMPARE(saved.pixelColor(saved.width() - 4, saved.height() / 2).lightness() < 128, dark);
    }
};

QTEST_MAIN(TestFrameScreenshots)
#include "tst_frame_screenshots.moc"
