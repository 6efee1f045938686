// The welcome and sign-in pages, driven through their widgets against the double.
#include "auth_fixture.h"
#include "screen_fixture.h"

#include "kit/forms/form_field.h"
#include "accounts/login_screen.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/error_slot.h"
#include "accounts/profile_list.h"
#include "accounts/welcome_screen.h"
#include "kit/navigation/locations.h"
#include "shell/router/routes.h"
#include "kit/settings/language_picker.h"

#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace tsy;
using namespace tsy::accounts;
using tsy::testing::AuthFixture;
using tsy::testing::ScreenFixture;
using tsy::testing::run;
using tsy::testing::waitUntil;

// Two ways of driving a page are used. With AuthFixture the test builds the screen itself on the
// fixture's container and looks at that one widget; with ScreenFixture it goes to a location and
// the real page opens in a window, so that moving to another page can be checked too. In both
// cases the profiles are put into the engine double before the fixture starts or the page is
// shown.
class TestSignInScreens : public QObject {
    Q_OBJECT

private slots:
    void welcomeWithoutProfiles();
    void welcomeListsLastProfileFirst();
    void welcomeLanguagePickerSwitchesEveryText();
    void welcomeWithOneProfileScrollsNothing();
    void welcomeWithManyProfilesMakesRowsOnlyForWhatIsInSight();
    void loginModes_data();
    void loginModes();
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
    QVERIFY(w.profiles().empty());
    // The page is not shown in this test, so isVisible() would be false for its children whatever
    // their state. isHidden() tells whether the child itself is hidden.
    QVERIFY(w.profileList()->isHidden());
    QVERIFY(w.otherEmailButton()->isHidden());
    QVERIFY(!w.createButton()->isHidden());
    QVERIFY(!w.importButton()->isHidden());
}

void TestSignInScreens::welcomeListsLastProfileFirst()
{
    ScreenFixture f;
    // Bob is added first, so the order of adding cannot be what puts ada at the top.
    f.engine().addProfile(QStringLiteral("b@example.org"), QStringLiteral("Bob"), QStringLiteral("bob-password-1"));
    const QString ada = f.engine().addProfile(QStringLiteral("a@example.org"), QStringLiteral("ada"), QStringLiteral("ada-password-1"));
    // Set before the page opens, so its first listing already knows which profile goes on top.
    f.container->notifier(kit::settingsProvider)->setLastProfile(ada);
    QVERIFY(f.show(kit::locations::welcome()));
    auto *w = f.page<WelcomeScreen>();
    QVERIFY(w);
    // The page can be there before its profiles have been listed.
    QVERIFY(waitUntil([&] { return w->profiles().size() == 2; }));
    QCOMPARE(w->title(), QStringLiteral("Choose your profile"));
    // The sentence about encryption belongs to the page without profiles and gives way once there
    // is something to choose.
    QVERIFY(w->subtitle().isEmpty());
    QCOMPARE(w->profiles().at(0).id, ada);
    QCOMPARE(w->profiles().at(1).displayName, QStringLiteral("Bob"));
    auto *model = w->profileList()->profileModel();
    // The initial is put in upper case: the profile is named "ada" and its card shows "A".
    QCOMPARE(model->index(0).data(accounts::ProfileListModel::InitialRole).toString(), QStringLiteral("A"));
    QCOMPARE(model->index(1).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Bob"));
    QVERIFY(!w->otherEmailButton()->isHidden());
    // A card opens the sign-in page of its profile.
    QTest::mouseClick(w->profileList()->viewport(), Qt::LeftButton, {}, w->profileList()->rowRect(0).center());
    QVERIFY(waitUntil([&] { return f.location() == kit::locations::login(ada); }));
    QVERIFY(f.page<LoginScreen>());
}

// One profile card, at the window's smallest size: the page shows it whole with no scroll bar.
void TestSignInScreens::welcomeWithOneProfileScrollsNothing()
{
    ScreenFixture f;
    f.engine().addProfile(QStringLiteral("a@example.org"), QStringLiteral("Ada"), QStringLiteral("ada-password-1"));
    QVERIFY(f.show(kit::locations::welcome(), 960));
    f.window->resize(960, 640);
    auto *w = f.page<WelcomeScreen>();
    QVERIFY(w);
    QVERIFY(waitUntil([&] { return w->profiles().size() == 1; }));
    // Gives the layout work caused by the resize time to finish before scroll ranges are read.
    QTest::qWait(20);
    auto *list = w->profileList();
    QVERIFY(list->isVisible());
    // A maximum of 0 means there is nothing to scroll to.
    QCOMPARE(list->verticalScrollBar()->maximum(), 0);
    // Covers the scroll bars of the whole page, not just the list's own, because an outer scroll
    // area could be the one that overflows. The message names the area at fault.
    for (auto *bar : w->findChildren<QScrollBar *>())
        QVERIFY2(!bar->isVisible() || bar->maximum() == 0, qPrintable(bar->parentWidget()->objectName()));
    // The card is whole from top to bottom (its width is the view's, whatever the row's hint).
    const QRect row = list->rowRect(0);
    // Both values are in viewport coordinates, and QRect::bottom() is the last row of pixels
    // inside the rectangle, so equal bottoms still mean the card is whole.
    QVERIFY2(row.top() >= 0 && row.bottom() <= list->viewport()->rect().bottom(), qPrintable(QStringLiteral("%1..%2 in %3").arg(row.top()).arg(row.bottom()).arg(list->viewport()->height())));
}

// Ten thousand profiles, one with a name of 10 MB: the page holds a list view, not a
// widget per profile; the long name reaches the painter cut to one sane line; Enter
// on a row far down opens its profile.
void TestSignInScreens::welcomeWithManyProfilesMakesRowsOnlyForWhatIsInSight()
{
    ScreenFixture f;
    constexpr int kProfiles = 10000;
    for (int i = 0; i < kProfiles; ++i)
        f.engine().addProfile(QStringLiteral("u%1@example.org").arg(i), QStringLiteral("Profile %1").arg(i),
                              QStringLiteral("password-%1").arg(i));
    // Added after the other ten thousand, so it ends up in the last row, index 10000. The name is
    // 10 * 1024 * 1024 = 10,485,760 characters long.
    const QString longId = f.engine().addProfile(QStringLiteral("long@example.org"), QString(10 * 1024 * 1024, QLatin1Char('n')),
                                                 QStringLiteral("long-password-1"));
    QVERIFY(f.show(kit::locations::welcome()));
    auto *w = f.page<WelcomeScreen>();
    QVERIFY(w);
    // The limit is given here because listing 10,001 profiles takes longer than the small lists of
    // the other tests.
    QVERIFY(waitUntil([&] { return w->profiles().size() == std::size_t(kProfiles + 1); }, 20000));
    auto *list = w->profileList();
    QCOMPARE(list->model()->rowCount(), kProfiles + 1);
    // Counts the widgets of the whole page. One widget per profile would bring it above ten
    // thousand, far past the bound of 200.
    QVERIFY2(w->findChildren<QWidget *>().size() < 200, qPrintable(QString::number(w->findChildren<QWidget *>().size())));
    // As tall as five cards, whatever the count; the rest scrolls.
    QCOMPARE(list->sizeHint().height(), 5 * (ProfileCardDelegate::kRowHeight + ProfileCardDelegate::kGap) - ProfileCardDelegate::kGap);
    QVERIFY(list->verticalScrollBar()->maximum() > 0);

    // No last profile is set in this test, so the rows keep the order of adding, and the long name
    // follows the rows 0 to 9999.
    const QModelIndex longRow = list->model()->index(kProfiles, 0);
    QCOMPARE(longRow.data(ProfileListModel::IdRole).toString(), longId);
    const QString shown = longRow.data(Qt::DisplayRole).toString();
    // The name is cut to the one-line limit and a single ellipsis character is added, hence the
    // limit plus one.
    QCOMPARE(shown.size(), text::kOneLineMaxChars + 1);
    QVERIFY(shown.endsWith(QChar(0x2026)));
    // Painting the rows in sight, the long one among them, draws at once.
    list->scrollTo(longRow);
    // grab() paints before it returns, so the long row, just scrolled into sight, is really drawn
    // here.
    QVERIFY(!list->grab().isNull());

    list->setFocus();
    // Rows count from 0 and the double's ids from 1: row 9999 holds the profile with the id
    // "profile-10000".
    list->setCurrentIndex(list->model()->index(kProfiles - 1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return f.location() == kit::locations::login(QStringLiteral("profile-%1").arg(kProfiles)); }));
}

void TestSignInScreens::welcomeLanguagePickerSwitchesEveryText()
{
    AuthFixture f;
    f.engine().addProfile(QStringLiteral("b@example.org"), QStringLiteral("Bob"), QStringLiteral("bob-password-1"));
    f.startSettled();
    // Kept in a local for the length of the test, so the language goes on following the setting
    // that the picker changes.
    auto subscription = kit::followEffectiveLocale(*f.container);
    WelcomeScreen w(*f.container);
    w.show();
    auto *picker = w.findChild<kit::LanguagePicker *>();
    QVERIFY(picker);
    QTest::mouseClick(picker->frenchButton(), Qt::LeftButton);
    // The texts are compared straight after the click: the open page changes them in place,
    // without being built again and without a wait.
    QCOMPARE(w.title(), QStringLiteral("Choisissez votre profil"));
    QCOMPARE(w.createButton()->text(), QStringLiteral("Créer un profil"));
    QCOMPARE(w.otherEmailButton()->text(), QStringLiteral("Se connecter avec un autre courriel"));
    QCOMPARE(w.importButton()->text(), QStringLiteral("Importer un profil depuis une sauvegarde"));
    // Checks the way back, and also leaves the process in English for the tests that follow.
    QTest::mouseClick(picker->englishButton(), Qt::LeftButton);
    QCOMPARE(w.title(), QStringLiteral("Choose your profile"));
    QCOMPARE(w.createButton()->text(), QStringLiteral("Create a profile"));
}

// What the login page shows and calls, by the sign-in state and the page's profile.
void TestSignInScreens::loginModes_data()
{
    QTest::addColumn<QString>("lockedProfile"); // empty: signed out
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("pageProfile");   // empty: none
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("emailShown");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("path");
    // Which call is made depends on whether the profile is among those listed, not on the lock. A
    // listed profile is opened by its id through unlock, even when signed out; otherwise the page
    // asks for an e-mail and uses login.
    const QString unlock = QStringLiteral("/auth/unlock");
    const QString login = QStringLiteral("/auth/login");
    QTest::newRow("signed out, listed profile") << "" << "" << "p-ada" << "Ada" << "" << false << "Sign in" << "Back" << unlock;
    // An id that matches no listed profile is treated as if none had been named: plain title,
    // e-mail field shown.
    QTest::newRow("signed out, unknown profile") << "" << "" << "no-such-profile" << "Sign in" << "" << true << "Sign in" << "Back" << login;
    QTest::newRow("signed out, no profile") << "" << "" << "" << "Sign in" << "" << true << "Sign in" << "Back" << login;
    QTest::newRow("locked by inactivity") << "p-ada" << "inactivity" << "" << "Profile locked" << "Locked after a period of inactivity."
                                          << false << "Unlock" << "Switch profile" << unlock;
    QTest::newRow("locked by expiry") << "p-ada" << "expired" << "p-ada" << "Profile locked" << "Your session has expired."
                                      << false << "Unlock" << "Switch profile" << unlock;
    QTest::newRow("locked by hand") << "p-ada" << "manual" << "" << "Profile locked" << "Profile locked."
                                    << false << "Unlock" << "Switch profile" << unlock;
    // The lock is still announced and the button still says "Unlock", but with no listed profile
    // behind it the page needs the e-mail and goes through login.
    QTest::newRow("locked, profile not listed") << "p-gone" << "manual" << "" << "Profile locked" << "Profile locked."
                                                << true << "Unlock" << "Switch profile" << login;
    // The profile named by the page wins over the locked one: Bob's name, an ordinary sign-in, and
    // no word about why the other profile is locked.
    QTest::newRow("locked, page names another profile") << "p-ada" << "inactivity" << "p-bob" << "Bob" << ""
                                                        << false << "Sign in" << "Back" << unlock;
}

void TestSignInScreens::loginModes()
{
    QFETCH(QString, lockedProfile);
    QFETCH(QString, reason);
    QFETCH(QString, pageProfile);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(bool, emailShown);
    QFETCH(QString, button);
    QFETCH(QString, back);
    QFETCH(QString, path);
    AuthFixture f;
    // The ids are given by hand so that the rows can refer to them as p-ada and p-bob.
    f.engine().addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada"), QStringLiteral("ada-password-1"), QStringLiteral("p-ada"));
    f.engine().addProfile(QStringLiteral("bob@example.org"), QStringLiteral("Bob"), QStringLiteral("bob-password-1"), QStringLiteral("p-bob"));
    auto c = f.startSettled();
    const std::vector<LocalProfile> listed = profilesOf(f.state());
    QCOMPARE(int(listed.size()), 2);
    // Published before the screen is built, so the page starts out in the state of the row. The
    // listed profiles go along, since the page looks the locked one up among them.
    if (!lockedProfile.isEmpty())
        c->publish(LockedState{lockedProfile, reason, listed});
    // A row without a page profile becomes nullopt, so the page is told that no profile was named
    // and does not get an empty id.
    LoginScreen l(*f.container, pageProfile.isEmpty() ? std::nullopt : std::optional<QString>(pageProfile));
    l.show();
    QCOMPARE(l.title(), title);
    QCOMPARE(l.subtitle(), subtitle);
    QCOMPARE(!l.emailField()->isHidden(), emailShown);
    QCOMPARE(l.submitButton()->label(), button);
    QCOMPARE(l.backButton()->text(), back);

    // An empty password is refused before any request.
    f.engine().clearRequests();
    QTest::mouseClick(l.submitButton(), Qt::LeftButton);
    QCOMPARE(l.passwordField()->errorText(), QStringLiteral("Required"));
    QVERIFY(f.engine().requests().empty());

    if (emailShown)
        QTest::keyClicks(l.emailField()->lineEdit(), QStringLiteral("ada@example.org"));
    // Ada's password is typed in each row, also where Bob's profile is meant. Whether the sign-in
    // succeeds is of no concern here, only which request goes out first.
    QTest::keyClicks(l.passwordField()->lineEdit(), QStringLiteral("ada-password-1"));
    QTest::keyClick(l.passwordField()->lineEdit(), Qt::Key_Return);
    // Return marks the button busy at once. The wait below ends when the answer has been handled,
    // be it a success or a refusal.
    QVERIFY(l.submitButton()->busy());
    QVERIFY(waitUntil([&] { return !l.submitButton()->busy(); }));
    const auto sent = f.engine().requests();
    QVERIFY(!sent.empty());
    // The first request is the sign-in itself; a successful one may be followed by others.
    QCOMPARE(sent.front().path, path);
    // The id sent is that of the page's profile, or else of the locked one: p-ada for the lock by
    // inactivity, p-bob where the page names Bob.
    if (path == QLatin1String("/auth/unlock"))
        QCOMPARE(sent.front().json.at("profile_id").as_string(), (pageProfile.isEmpty() ? lockedProfile : pageProfile).toStdString());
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
    // Leaves 50 ms for a request that should not have been sent, so that the empty list below
    // means something.
    QTest::qWait(50);
    QVERIFY(f.engine().requests().empty());
}

void TestSignInScreens::loginTrimsTheEmailButNotThePassword()
{
    AuthFixture f;
    f.startSettled();
    LoginScreen l(*f.container, std::nullopt);
    l.show();
    // "a@b" is enough here, while registration turns down "ada@localhost": signing in asks for an
    // at sign and leaves the rest to the engine. The double has no such profile, but only the body
    // sent matters.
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
    // The address exists in the double, so the password alone causes the refusal.
    f.engine().addProfile(QStringLiteral("a@example.org"), QStringLiteral("Ada"), QStringLiteral("ada-password-1"));
    f.startSettled();
    LoginScreen l(*f.container, std::nullopt);
    l.show();
    QTest::keyClicks(l.emailField()->lineEdit(), QStringLiteral("a@example.org"));
    QTest::keyClicks(l.passwordField()->lineEdit(), QStringLiteral("wrong"));
    QTest::mouseClick(l.submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !l.errorSlot()->error().isEmpty(); }));
    // The text covers both fields and does not reveal that the e-mail belongs to a profile.
    QCOMPARE(l.errorSlot()->error(), QStringLiteral("Wrong e-mail or password."));
    QVERIFY(!l.submitButton()->busy());
    QCOMPARE(l.passwordField()->text(), QStringLiteral("wrong")); // the typed text stays
    QVERIFY(!l.errorSlot()->isHidden());
}

// This macro defines a main() of its own, so this file has to be built as a program separate from
// the registration tests.
QTEST_MAIN(TestSignInScreens)
#include "tst_signin_screens.moc"
