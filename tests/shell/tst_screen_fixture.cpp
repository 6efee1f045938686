// The screen fixture's own promises: a page reached through the real router, the
// next dialog answered as the test said, the next file dialog giving the test's
// file (or nothing), with what the screen asked recorded, the requests the double
// received, and the light theme in English at the start and again after each fixture.
#include "screen_fixture.h"

#include "accounts/import_profile_screen.h"
#include "accounts/welcome_screen.h"
#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"
#include "kit/theme/theme.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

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
    // The requests are told apart by method and by their path below the API prefix; a body
    // is the JSON the screen sent.
    void receivedRequestsByMethodAndPath()
    {
        ScreenFixture f;
        f.signIn();
        QCOMPARE(f.count("POST", QStringLiteral("/auth/login")), 1);
        QCOMPARE(f.received("POST", QStringLiteral("/auth/login")).front().path, QStringLiteral("/api/v1/auth/login"));
        QCOMPARE(f.count("GET", QStringLiteral("/auth/login")), 0);
        QCOMPARE(f.count("POST", QStringLiteral("/api/v1/auth/login")), 0);
        const auto bodies = f.bodies("POST", QStringLiteral("/auth/login"));
        QCOMPARE(int(bodies.size()), 1);
        QVERIFY(bodies.front().is_object());
        QCOMPARE(QString::fromStdString(std::string(bodies.front().as_object().at("email").as_string())), ScreenFixture::kEmail);
    }

    // A test that switches to the dark theme or to French leaves neither to the next one, and
    // the dark theme asked for before the fixture is made stays.
    void startsLightInEnglishAndPutsBothBack()
    {
        auto &theme = kit::ThemeManager::instance();
        auto &language = text::Localization::instance();
        language.setLanguage(text::Language::French);
        {
            ScreenFixture f;
            QVERIFY(!theme.isDark());
            QCOMPARE(language.language(), text::Language::English);
            theme.apply(true);
            language.setLanguage(text::Language::French);
        }
        QVERIFY(!theme.isDark());
        QCOMPARE(language.language(), text::Language::English);
        theme.apply(true);
        {
            ScreenFixture f;
            QVERIFY(theme.isDark());
        }
        QVERIFY(!theme.isDark());
    }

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
