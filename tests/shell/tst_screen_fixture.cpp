// The screen fixture's own promises: a page reached through the real router, the
// next dialog answered as the test said, and the next file dialog giving the test's
// file (or nothing), with what the screen asked recorded.
#include "screen_fixture.h"

#include "accounts/import_profile_screen.h"
#include "accounts/welcome_screen.h"
#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"
#include "platform/async/async.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using tsy::testing::ScreenFixture;
using tsy::testing::waitUntil;

namespace {

QString writeFile(ScreenFixture &f, const QString &name)
{
    const QString path = f.dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("backup") != 6)
        qWarning("could not write %s", qPrintable(path));
    return path;
}

} // namespace

class TestScreenFixture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsAPageThroughTheRouter()
    {
        ScreenFixture f;
        QVERIFY(f.show(kit::locations::welcome()));
        QVERIFY(f.page<accounts::WelcomeScreen>());
        QVERIFY(!f.page<accounts::ImportProfileScreen>());
        // Signed in through the real controller, the signed-in pages open.
        f.signIn();
        QVERIFY(f.show(kit::locations::dashboard()));
        QVERIFY(!f.page<accounts::WelcomeScreen>());
    }

    void answersTheNextDialog_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }

    void answersTheNextDialog()
    {
        QFETCH(bool, confirm);
        ScreenFixture f;
        QVERIFY(f.show(kit::locations::welcome()));
        if (confirm)
            f.answerNextDialog([](QDialog *d) { qobject_cast<kit::ConfirmDialog *>(d)->confirmButton()->click(); });
        else
            f.answerNextDialog(QDialog::Rejected);
        const bool confirmed = testing::run(kit::confirmAction(f.window, QStringLiteral("Delete?"),
                                                               QStringLiteral("It cannot be undone."),
                                                               QStringLiteral("Delete")));
        QCOMPARE(confirmed, confirm);
        QCOMPARE(f.dialogs.answered(), QStringList{QStringLiteral("tsy::kit::ConfirmDialog")});
        QCOMPARE(f.dialogs.pending(), 0);
    }

    void givesTheNextFileName()
    {
        ScreenFixture f;
        QVERIFY(f.show(kit::locations::importProfile()));
        auto *screen = f.page<accounts::ImportProfileScreen>();
        QVERIFY(screen);
        const QString backup = writeFile(f, QStringLiteral("ada.tsybak"));
        f.chooseNextFile(backup);
        QTest::mouseClick(screen->chooseButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return screen->chosenFile() == backup; }));
        QCOMPARE(screen->chooseButton()->text(), QStringLiteral("ada.tsybak"));
        QCOMPARE(int(f.fileRequests().size()), 1);
        QCOMPARE(f.fileRequests().front().nameFilter, QStringLiteral("Tessaryn (*.tsybak)"));
        QCOMPARE(f.fileRequests().front().mode, kit::FileDialogRequest::Mode::openExisting);

        // A cancelled dialog keeps the file chosen before.
        f.chooseNextFile(std::nullopt);
        QTest::mouseClick(screen->chooseButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f.fileRequests().size() == 2; }));
        QCoreApplication::processEvents();
        QCOMPARE(screen->chosenFile(), std::optional<QString>(backup));
    }
};

QTEST_MAIN(TestScreenFixture)
#include "tst_screen_fixture.moc"
