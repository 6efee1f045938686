// Pictures of the Account & security and Preferences tabs in the signed-in frame, light
// and dark, and the layout faults a picture shows: the list wider than its 900 or off
// centre, a row's control cut off at the right. With TSY_SCREENSHOT_DIR set (under Xvfb
// for real fonts) the pictures go there, for the documentation; otherwise into a
// temporary folder.
#include "settings/account_security_tab.h"
#include "settings/preferences_tab.h"
#include "settings/setting_row.h"
#include "settings/settings_tab_layout.h"

#include "kit/navigation/locations.h"
#include "kit/theme/theme.h"

#include "settings_fixture.h"

#include <QScrollArea>
#include <QTest>

using namespace tsy;
using namespace tsy::settings;
using namespace tsy::testing;

class TestSettingsScreenshots : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { kit::ThemeManager::instance().apply(false); }

    void tabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("french");
        QTest::newRow("settings-account") << 0 << false << true;
        QTest::newRow("settings-account-dark") << 0 << true << false;
        QTest::newRow("settings-preferences") << 1 << false << false;
        QTest::newRow("settings-preferences-dark") << 1 << true << true;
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
        f.window->resize(1280, tab == 0 ? 1080 : 1560); // the whole tab in one picture
        QWidget *page = tab == 0 ? static_cast<QWidget *>(f.page<AccountSecurityTab>()) : f.page<PreferencesTab>();
        QVERIFY(page);
        if (auto *prefs = f.page<PreferencesTab>())
            QVERIFY(waitUntil([&] { return prefs->weightsEditor() && prefs->networkEditor(); }));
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
};

QTEST_MAIN(TestSettingsScreenshots)
#include "tst_settings_screenshots.moc"
