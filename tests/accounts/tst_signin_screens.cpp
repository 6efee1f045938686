// The welcome and sign-in pages, driven through their widgets against the double.
#include "auth_fixture.h"
#include "screen_fixture.h"

#include "kit/forms/form_field.h"
#include "accounts/login_screen.h"
#include "kit/forms/form_parts.h"
#include "accounts/welcome_screen.h"
#include "kit/navigation/locations.h"
#include "shell/router/routes.h"
#include "kit/settings/language_picker.h"

#include <QPushButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::accounts;
using tsy::testing::AuthFixture;
using tsy::testing::ScreenFixture;
using tsy::testing::run;
using tsy::testing::waitUntil;

class TestSignInScreens : public QObject {
    Q_OBJECT

private slots:
    void welcomeWithoutProfiles();
    void welcomeListsLastProfileFirst();
    void welcomeLanguagePickerSwitchesEveryText();
    void loginWithListedProfileUnlocksIt();
    void loginWithUnknownProfileShowsTheEmailForm();
    void loginWhileLockedByInactivity();
    void loginRefusesAnEmailWithoutAt();
    void loginTrimsTheEmailButNotThePassword();
    void refusedSignInShowsTheCatalogueText();
};

void TestSignInScreens::welcomeWithoutProfiles()
{
    AuthFixture f;
    f.startSettled();
    WelcomeScreen w(*f.container);
    QCOMPARE(w.title(), QStringLiteral("Welcome"));
    QCOMPARE(w.subtitle(), QStringLiteral("A profile is encrypted with your password. Nobody else, not even Brenlow Labs, can read it."));
    QVERIFY(w.cards().isEmpty());
    QVERIFY(w.otherEmailButton()->isHidden());
    QVERIFY(!w.createButton()->isHidden());
    QVERIFY(!w.importButton()->isHidden());
}

void TestSignInScreens::welcomeListsLastProfileFirst()
{
    ScreenFixture f;
    f.engine().addProfile(QStringLiteral("b@example.org"), QStringLiteral("Bob"), QStringLiteral("bob-password-1"));
    const QString ada = f.engine().addProfile(QStringLiteral("a@example.org"), QStringLiteral("ada"), QStringLiteral("ada-password-1"));
    f.container->notifier(kit::settingsProvider)->setLastProfile(ada);
    QVERIFY(f.show(kit::locations::welcome()));
    auto *w = f.page<WelcomeScreen>();
    QVERIFY(w);
    QVERIFY(waitUntil([&] { return w->cards().size() == 2; }));
    QCOMPARE(w->title(), QStringLiteral("Choose your profile"));
    QVERIFY(w->subtitle().isEmpty());
    QCOMPARE(w->cards().at(0)->profile().id, ada);
    QCOMPARE(w->cards().at(1)->profile().displayName, QStringLiteral("Bob"));
    QCOMPARE(w->cards().at(0)->findChild<QLabel *>(QStringLiteral("avatar"))->text(), QStringLiteral("A"));
    QVERIFY(!w->otherEmailButton()->isHidden());
    // A card opens the sign-in page of its profile.
    QTest::mouseClick(w->cards().at(0), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f.location() == kit::locations::login(ada); }));
    QVERIFY(f.page<LoginScreen>());
}

void TestSignInScreens::welcomeLanguagePickerSwitchesEveryText()
{
    AuthFixture f;
    f.engine().addProfile(QStringLiteral("b@example.org"), QStringLiteral("Bob"), QStringLiteral("bob-password-1"));
    f.startSettled();
    auto subscription = kit::followEffectiveLocale(*f.container);
    WelcomeScreen w(*f.container);
    w.show();
    auto *picker = w.findChild<kit::LanguagePicker *>();
    QVERIFY(picker);
    QTest::mouseClick(picker->frenchButton(), Qt::LeftButton);
    QCOMPARE(w.title(), QStringLiteral("Choisissez votre profil"));
    QCOMPARE(w.createButton()->text(), QStringLiteral("Créer un profil"));
    QCOMPARE(w.otherEmailButton()->text(), QStringLiteral("Se connecter avec un autre courriel"));
    QCOMPARE(w.importButton()->text(), QStringLiteral("Importer un profil depuis une sauvegarde"));
    QTest::mouseClick(picker->englishButton(), Qt::LeftButton);
    QCOMPARE(w.title(), QStringLiteral("Choose your profile"));
    QCOMPARE(w.createButton()->text(), QStringLiteral("Create a profile"));
}

void TestSignInScreens::loginWithListedProfileUnlocksIt()
{
    AuthFixture f;
    const QString id = f.engine().addProfile(QStringLiteral("a@example.org"), QStringLiteral("Ada"), QStringLiteral("ada-password-1"));
    f.startSettled();
    LoginScreen l(*f.container, id);
    l.show();
    QCOMPARE(l.title(), QStringLiteral("Ada"));
    QVERIFY(l.emailField()->isHidden());
    QCOMPARE(l.submitButton()->label(), QStringLiteral("Sign in"));
    QCOMPARE(l.backButton()->text(), QStringLiteral("Back"));
    QTest::keyClicks(l.passwordField()->lineEdit(), QStringLiteral("ada-password-1"));
    QTest::keyClick(l.passwordField()->lineEdit(), Qt::Key_Return);
    QVERIFY(l.submitButton()->busy());
    QVERIFY(waitUntil([&] { return signedIn(f.state()) != nullptr; }));
    const auto unlocks = f.engine().requestsTo(QStringLiteral("/auth/unlock"));
    QCOMPARE(int(unlocks.size()), 1);
    QCOMPARE(unlocks.front().json.at("profile_id").as_string(), id.toStdString());
    QVERIFY(f.engine().requestsTo(QStringLiteral("/auth/login")).empty());
    QVERIFY(waitUntil([&] { return !l.submitButton()->busy(); }));
}

void TestSignInScreens::loginWithUnknownProfileShowsTheEmailForm()
{
    AuthFixture f;
    f.engine().addProfile(QStringLiteral("a@example.org"), QStringLiteral("Ada"), QStringLiteral("ada-password-1"));
    f.startSettled();
    LoginScreen l(*f.container, QStringLiteral("no-such-profile"));
    l.show();
    QCOMPARE(l.title(), QStringLiteral("Sign in"));
    QVERIFY(!l.emailField()->isHidden());
    QTest::keyClicks(l.emailField()->lineEdit(), QStringLiteral("a@example.org"));
    QTest::keyClicks(l.passwordField()->lineEdit(), QStringLiteral("ada-password-1"));
    QTest::mouseClick(l.submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return signedIn(f.state()) != nullptr; }));
    QCOMPARE(int(f.engine().requestsTo(QStringLiteral("/auth/login")).size()), 1);
}

void TestSignInScreens::loginWhileLockedByInactivity()
{
    AuthFixture f;
    const QString id = f.engine().addProfile(QStringLiteral("a@example.org"), QStringLiteral("Ada"), QStringLiteral("ada-password-1"));
    auto c = f.startSettled();
    run(c->unlockProfile(id, QStringLiteral("ada-password-1")));
    f.engine().lockOpenProfile(QStringLiteral("inactivity"));
    run(c->refreshAuthStatus());
    LoginScreen l(*f.container, std::nullopt);
    l.show();
    QCOMPARE(l.title(), QStringLiteral("Profile locked"));
    QCOMPARE(l.subtitle(), QStringLiteral("Locked after a period of inactivity."));
    QVERIFY(l.emailField()->isHidden());
    QCOMPARE(l.submitButton()->label(), QStringLiteral("Unlock"));
    QCOMPARE(l.backButton()->text(), QStringLiteral("Switch profile"));
    // An empty password is refused before any request.
    f.engine().clearRequests();
    QTest::mouseClick(l.submitButton(), Qt::LeftButton);
    QCOMPARE(l.passwordField()->errorText(), QStringLiteral("Required"));
    QVERIFY(f.engine().requests().empty());
}

void TestSignInScreens::loginRefusesAnEmailWithoutAt()
{
    AuthFixture f;
    f.startSettled();
    LoginScreen l(*f.container, std::nullopt);
    l.show();
    f.engine().clearRequests();
    QTest::keyClicks(l.emailField()->lineEdit(), QStringLiteral("ada.example.org"));
    QTest::keyClicks(l.passwordField()->lineEdit(), QStringLiteral("whatever"));
    QTest::mouseClick(l.submitButton(), Qt::LeftButton);
    QCOMPARE(l.emailField()->errorText(), QStringLiteral("Invalid e-mail address"));
    QVERIFY(!l.submitButton()->busy());
    QTest::qWait(50);
    QVERIFY(f.engine().requests().empty());
}

void TestSignInScreens::loginTrimsTheEmailButNotThePassword()
{
    AuthFixture f;
    f.startSettled();
    LoginScreen l(*f.container, std::nullopt);
    l.show();
    QTest::keyClicks(l.emailField()->lineEdit(), QStringLiteral(" a@b "));
    QTest::keyClicks(l.passwordField()->lineEdit(), QStringLiteral(" pass word "));
    QTest::mouseClick(l.submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !f.engine().requestsTo(QStringLiteral("/auth/login")).empty(); }));
    const auto body = f.engine().requestsTo(QStringLiteral("/auth/login")).front().json.as_object();
    QCOMPARE(body.at("email").as_string(), "a@b");
    QCOMPARE(body.at("password").as_string(), " pass word ");
}

void TestSignInScreens::refusedSignInShowsTheCatalogueText()
{
    AuthFixture f;
    f.engine().addProfile(QStringLiteral("a@example.org"), QStringLiteral("Ada"), QStringLiteral("ada-password-1"));
    f.startSettled();
    LoginScreen l(*f.container, std::nullopt);
    l.show();
    QTest::keyClicks(l.emailField()->lineEdit(), QStringLiteral("a@example.org"));
    QTest::keyClicks(l.passwordField()->lineEdit(), QStringLiteral("wrong"));
    QTest::mouseClick(l.submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !l.errorSlot()->error().isEmpty(); }));
    QVERIFY(!l.submitButton()->busy());
    QCOMPARE(l.passwordField()->text(), QStringLiteral("wrong")); // the typed text stays
    QVERIFY(!l.errorSlot()->isHidden());
}

QTEST_MAIN(TestSignInScreens)
#include "tst_signin_screens.moc"
