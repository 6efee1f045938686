// The Sync tab as a screen reader and a keyboard meet it, on a device not linked (the online
// account panel) and on a paired one (its devices, a device waiting for approval, a conflict):
// named, with the focus where the user arrives, a heading per card, no two controls of one
// name, every action reached by Tab, and Return on Approve opening its code dialog.
#include "a11y_walk.h"
#include "double_seeds.h"
#include "frame_fixture.h"

#include "kit/navigation/locations.h"
#include "shell/frame/app_frame.h"
#include "sync/account_security_card.h"
#include "sync/sync_devices_card.h"
#include "sync/sync_tab.h"
#include "sync_store.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <boost/json.hpp>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { syncPanel, syncPaired };

// The Sync tab of the settings: the online account panel of a device not linked, or the
// cards of a paired device with a device waiting for approval and a conflict.
QWidget *reach(Stop stop, FrameFixture &f)
{
    if (stop == Stop::syncPaired) {
        seedPairedDevice(*f.server);
        auto &sync = f.server->data<enginedouble::SyncDouble>();
        sync.addPendingDevice(QStringLiteral("Phone"), QStringLiteral("android"), QStringLiteral("123 456"));
        sync.conflicts = boost::json::parse(R"([{"id":1,"kind":"note","local":{"value":"a"},"remote":{"value":"b"}}])").as_array();
    }
    f.signInAndShow(kit::locations::settings(4));
    if (!activate(f.window))
        return nullptr;
    const bool shown = waitUntil([&] {
        auto *tab = f.page<sync::SyncTab>();
        if (!tab)
            return false;
        if (stop == Stop::syncPanel)
            return tab->findChild<QLineEdit *>() != nullptr;
        auto *devices = tab->findChild<sync::SyncDevicesCard *>();
        auto *security = tab->findChild<sync::AccountSecurityCard *>();
        // The conflict comes in its own answer: Tab can only reach its buttons once they are
        // made and shown (a widget added to a shown layout shows on a later turn).
        auto *keep = tab->findChild<QPushButton *>(QStringLiteral("keepLocal"));
        return devices && devices->rows().size() == 2 && security && security->storageLine()->isVisibleTo(security)
               && keep && keep->isVisibleTo(tab);
    }, 10000);
    return shown ? f.window : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestSyncAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Nothing that takes the focus is nameless, the focus is where the user arrives, and the
    // page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("sync panel") << Stop::syncPanel << "Sign in and link this device" << "Sync";
        QTest::newRow("sync, paired") << Stop::syncPaired << "Devices" << "Sync";
    }
    void roadScreens() { roadScreenCase(reach); }

    // The Sync tab in its two shapes: a heading per card, no two controls of one name, and
    // every action reached by Tab; Enter on a device's Approve opens its code dialog.
    void syncTabSectionsAndKeys_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("panel") << Stop::syncPanel << QStringList{"Encrypted sync", "Sign in and link this device"}
                               << QStringList{"Server address", "E-mail address", "Forgot password", "Create an online account"};
        QTest::newRow("paired") << Stop::syncPaired
                                << QStringList{"Encrypted sync", "Devices", "Conflicts to resolve", "Online account security"}
                                << QStringList{"Sync now", "Unlink this device", "Approve 'Phone'", "Revoke 'Phone'",
                                               "Keep this device's version: note · *", "Take the other version: note · *",
                                               "Delete the online account"};
    }
    void syncTabSectionsAndKeys()
    {
        QFETCH(Stop, stop);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, actions);
        FrameFixture f;
        QVERIFY(reach(stop, f));
        auto *tab = f.page<sync::SyncTab>();
        verifySectionsHeadedAndNamedApart(tab, titles);
        if (QTest::currentTestFailed())
            return;
        for (const QString &action : actions)
            QVERIFY2(tabUntil([&](QWidget *w) { return a11yNode(w).name == action; }), qPrintable(action));
        if (stop != Stop::syncPaired)
            return;
        QVERIFY(tabUntil([&](QWidget *w) { return a11yNode(w).name == QLatin1String("Approve 'Phone'"); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        auto *dialog = shownTopLevel<QDialog>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(a11yNode(QApplication::focusWidget()).name, QStringLiteral("Pairing code"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
    }
};

QTEST_MAIN(TestSyncAccessibility)
#include "tst_sync_accessibility.moc"
