// Pictures of the settings tabs (Account & security, Preferences, Privacy, Backups,
// Maintenance) in the signed-in frame, light and dark, and the layout faults a picture shows: the list wider than its 900 or off
// centre, a row's control cut off at the right. With TSY_SCREENSHOT_DIR set (under Xvfb
// for real fonts) the pictures go there, for the documentation; otherwise into a
// temporary folder.
#include "settings/account_security_tab.h"
#include "settings/preferences_tab.h"
#include "settings/setting_row.h"
#include "settings/settings_screen.h"
#include "settings/settings_tab_layout.h"

#include "kit/navigation/locations.h"
#include "kit/pageparts/states.h"
#include "kit/theme/contrast.h"
#include "kit/theme/theme.h"

#include "settings_fixture.h"

#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QTest>

using namespace tsy;
using namespace tsy::settings;
using namespace tsy::testing;

namespace {
// Tall enough for the whole tab in one picture.
int pictureHeight(int tab)
{
    switch (tab) {
    case 0: return 1080;
    case 2: return 1400;
    case 5: return 1000;
    case 6: return 900;
    default: return 1560;
    }
}
} // namespace

class TestSettingsScreenshots : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void tabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("french");
        QTest::newRow("settings-account") << 0 << false << true;
        QTest::newRow("settings-account-dark") << 0 << true << false;
        QTest::newRow("settings-preferences") << 1 << false << false;
        QTest::newRow("settings-preferences-dark") << 1 << true << true;
        QTest::newRow("settings-privacy") << 2 << false << false;
        QTest::newRow("settings-privacy-dark") << 2 << true << true;
        QTest::newRow("settings-backups") << 5 << false << true;
        QTest::newRow("settings-backups-dark") << 5 << true << false;
        QTest::newRow("settings-maintenance") << 6 << false << false;
        QTest::newRow("settings-maintenance-dark") << 6 << true << true;
    }
    void tabs()
    {
        QFETCH(int, tab);
        QFETCH(bool, dark);
        QFETCH(bool, french);
        kit::ThemeManager::instance().apply(dark);
        SettingsFixture f;
        f.signIn();
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        QVERIFY(f.show(kit::locations::settings(tab), 1280));
        f.window->resize(1280, pictureHeight(tab));
        QWidget *page = f.page<SettingsScreen>()->currentPage();
        QVERIFY(page);
        if (auto *prefs = f.page<PreferencesTab>())
            QVERIFY(waitUntil([&] { return prefs->weightsEditor() && prefs->networkEditor(); }));
        // The tab's data has come: no loading state left.
        QVERIFY(waitUntil([&] { return page->findChildren<kit::LoadingState *>().isEmpty()
                                       && page->findChild<QWidget *>(QStringLiteral("settingsTabList")); }, 15000));
        QTest::qWait(150);

        auto *list = page->findChild<QWidget *>(QStringLiteral("settingsTabList"));
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("settingsTabScroll"));
        QVERIFY(list && scroll);
        QCOMPARE(list->width(), kSettingsTabMaxWidth);
        const int left = list->mapTo(scroll->viewport(), QPoint(0, 0)).x();
        const int right = scroll->viewport()->width() - (left + list->width());
        QVERIFY2(std::abs(left - right) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(left).arg(right)));
        // Every row's control lies inside its row, within the list.
        for (SettingRow *row : page->findChildren<SettingRow *>()) {
            if (!row->isVisibleTo(page))
                continue;
            const QRect inList(row->mapTo(list, QPoint(0, 0)), row->size());
            QVERIFY2(list->rect().contains(inList), qPrintable(row->title()));
        }
        QVERIFY(!savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
    }

    // At the usual window size the row is laid out at its real width on the first paint, also
    // when the window opens narrower and then reaches 1280 x 800 (the row was first laid out
    // with the narrow padding): every tab wide enough for its label and its padding, and a
    // click on a tab's middle chooses that tab.
    void tabRowWholeOnTheFirstPaint_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<int>("openedAt");
        QTest::newRow("english") << false << 1280;
        QTest::newRow("french") << true << 1280;
        QTest::newRow("english, window grown") << false << 900;
        QTest::newRow("french, window grown") << true << 900;
    }
    void tabRowWholeOnTheFirstPaint()
    {
        QFETCH(bool, french);
        QFETCH(int, openedAt);
        SettingsFixture f;
        f.signIn();
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        QVERIFY(f.show(kit::locations::settings(0), openedAt));
        auto *screen = f.page<SettingsScreen>();
        QVERIFY(screen);
        QTabBar *tabs = screen->tabBar();
        QVERIFY(waitUntil([&] { return tabs->isVisible() && tabs->width() > 0; }));
        f.window->resize(1280, 800);
        QFont font = tabs->font();
        font.setWeight(QFont::DemiBold);
        const QFontMetrics metrics(font);
        QString clipped;
        const auto whole = [&] {
            for (int i = 0; i < tabs->count(); ++i) {
                // What the tab draws: "&&" is one "&".
                const QString label = QString(tabs->tabText(i)).replace(QStringLiteral("&&"), QStringLiteral("&"));
                const int needed = metrics.horizontalAdvance(label) + 2 * 18 + (tabs->tabIcon(i).isNull() ? 0 : 18);
                if (tabs->tabRect(i).width() < needed) {
                    clipped = QStringLiteral("%1: %2 < %3").arg(label).arg(tabs->tabRect(i).width()).arg(needed);
                    return false;
                }
            }
            // The frame has settled at the new width: its whole sidebar stands beside the page.
            return screen->width() + 200 < f.window->width();
        };
        QVERIFY2(waitUntil(whole), qPrintable(clipped));
        for (int i = tabs->count() - 1; i >= 0; --i) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            QTRY_COMPARE(tabs->currentIndex(), i);
        }
    }

    // At the window's smallest size in French the tab row holds every tab whole, with a
    // narrower padding and no arrows; a row that must scroll (a larger text scale) does so with
    // arrows on the page's background, and each tab chosen stands whole in sight beside them.
    void tabRowAtTheSmallestSize_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("settings-960-fr") << false;
        QTest::newRow("settings-960-fr-dark") << true;
    }
    void tabRowAtTheSmallestSize()
    {
        QFETCH(bool, dark);
        kit::ThemeManager::instance().apply(dark);
        SettingsFixture f;
        f.signIn();
        text::Localization::instance().setLanguage(text::Language::French);
        QVERIFY(f.show(kit::locations::settings(0), 960));
        f.window->resize(960, 640);
        auto *screen = f.page<SettingsScreen>();
        QVERIFY(screen);
        QTabBar *tabs = screen->tabBar();
        QVERIFY(waitUntil([&] { return tabs->isVisible() && tabs->width() > 0; }));
        QTest::qWait(50);
        QVERIFY(tabs->mapTo(screen, QPoint(tabs->width(), 0)).x() <= screen->width());
        QList<QToolButton *> arrows;
        for (auto *button : tabs->findChildren<QToolButton *>())
            if (button->isVisible())
                arrows << button;
        int arrowsLeft = tabs->width();
        for (auto *arrow : arrows) {
            arrowsLeft = std::min(arrowsLeft, arrow->x());
            // Drawn on the page's background, not as a bevelled button of their own.
            const QImage image = arrow->grab().toImage();
            const QColor drawn = image.pixelColor(image.width() / 2, 2);
            QVERIFY2(kit::contrastRatio(drawn, kit::currentTheme().pageBackground()) < 1.05, qPrintable(drawn.name()));
        }
        QVERIFY(arrows.isEmpty());
        for (int i = 0; i < tabs->count(); ++i) {
            const QString label = tabs->tabText(i);
            const QRect tab = tabs->tabRect(i);
            QVERIFY2(tab.width() >= tabs->fontMetrics().horizontalAdvance(label) + 2 * 6, qPrintable(label));
            QVERIFY2(tab.left() >= 0 && tab.right() < tabs->width(), qPrintable(label));
        }
        QVERIFY(!savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        for (int i = tabs->count() - 1; i >= 0; --i) {
            tabs->setCurrentIndex(i);
            QTest::qWait(10);
            const QRect tab = tabs->tabRect(i);
            QVERIFY2(tab.left() >= 0 && tab.right() < (arrows.isEmpty() ? tabs->width() : arrowsLeft),
                     qPrintable(QStringLiteral("%1: %2..%3 beside arrows at %4").arg(tabs->tabText(i)).arg(tab.left()).arg(tab.right()).arg(arrowsLeft)));
        }
    }
};

QTEST_MAIN(TestSettingsScreenshots)
#include "tst_settings_screenshots.moc"
