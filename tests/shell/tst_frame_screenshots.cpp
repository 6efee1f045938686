// Pictures of the frame for the documentation: run with TSY_SCREENSHOT_DIR set (under
// Xvfb for real fonts and windows); without it there is nothing to do.
#include "frame_fixture.h"

#include "shell/palette/command_palette.h"
#include "kit/theme/theme.h"

#include <QDir>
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
        const QString out = qEnvironmentVariable("TSY_SCREENSHOT_DIR");
        if (out.isEmpty())
            QSKIP("TSY_SCREENSHOT_DIR is not set");
        QFETCH(bool, dark);
        QFETCH(bool, collapsed);
        QFETCH(bool, palette);
        kit::ThemeManager::instance().apply(dark);
        FrameFixture f;
        f.signInAndShow(QStringLiteral("/search"), 1280);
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
        QDir().mkpath(out);
        QVERIFY(f.window->grab().save(QDir(out).filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"))));
    }
};

QTEST_MAIN(TestFrameScreenshots)
#include "tst_frame_screenshots.moc"
