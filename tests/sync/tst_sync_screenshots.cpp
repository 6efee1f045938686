// Pictures of the Sync tab, light and dark: the online account panel of a device that is
// not linked, and the cards of a paired one with a device waiting and a conflict. With
// TSY_SCREENSHOT_DIR set (under Xvfb for real fonts) they go there, for docs/sync/;
// otherwise into a temporary folder.
#include "sync/account_security_card.h"
#include "sync/sync_devices_card.h"

#include "kit/pageparts/states.h"
#include "kit/theme/theme.h"
#include "kit/widgets/toggle_switch.h"

#include "sync_fixture.h"

#include <QTest>

using namespace tsy;
using namespace tsy::testing;
namespace bj = boost::json;

class TestSyncScreenshots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pictures_data()
    {
        QTest::addColumn<bool>("paired");
        QTest::addColumn<bool>("dark");
        QTest::newRow("sync-panel-light") << false << false;
        QTest::newRow("sync-panel-dark") << false << true;
        QTest::newRow("sync-paired-light") << true << false;
        QTest::newRow("sync-paired-dark") << true << true;
    }
    void pictures()
    {
        QFETCH(bool, paired);
        QFETCH(bool, dark);
        kit::ThemeManager::instance().apply(dark);
        SyncFixture f;
        if (paired) {
            f.linkDevice(true, QStringLiteral("ada@example.org"));
            f.sync().lastPullAt = QStringLiteral("2026-12-17T08:00:00Z");
            f.sync().pendingChanges = 3;
            f.sync().addPendingDevice(QStringLiteral("Ada's phone"), QStringLiteral("android"), QStringLiteral("1234"));
            f.sync().conflicts = bj::parse("[{\"id\":1,\"kind\":\"note\",\"local\":{\"field\":\"body\",\"value\":\"Call back on Monday\"},"
                                           "\"remote\":{\"value\":\"Call back on Tuesday\"}}]")
                                     .as_array();
        }
        QVERIFY(f.openSyncTab());
        f.window->resize(1280, paired ? 1500 : 1100);
        if (paired)
            QVERIFY(waitUntil([&] {
                auto *security = f.shown<sync::AccountSecurityCard>();
                auto *devices = f.shown<sync::SyncDevicesCard>();
                return security && security->totpSwitch()->isEnabled() && devices && devices->rows().size() == 2;
            }, SyncFixture::kPatience));
        QVERIFY(waitUntil([&] { return f.tab()->findChildren<kit::LoadingState *>().isEmpty(); }, SyncFixture::kPatience));
        QTest::qWait(150);
        QVERIFY(!savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        kit::ThemeManager::instance().apply(false);
    }
};

QTEST_MAIN(TestSyncScreenshots)
#include "tst_sync_screenshots.moc"
