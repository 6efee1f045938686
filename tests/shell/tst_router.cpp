/*
 * Drives the application's router through the states of the engine and the account and checks
 * where the user ends up. The redirect rule is first tested alone as a table, then through a real
 * router whose engine supervisor is scripted and whose account state is published by hand.
 * Publishing a state makes the router judge its current location again, with no call to go needed.
 * The remaining tests cover the arguments handed to screens, pages kept or dropped when left,
 * pushed pages and their results, and the limit on redirects.
 */
#include "engine_connection/engine_supervisor.h"
#include "connection/connection_routes.h"
#include "connection/startup_screens.h"
#include "platform/text/text.h"
#include "shell/frame/app_frame.h"
#include "kit/legal/legal.h"
#include "kit/navigation/push_over.h"
#include "kit/settings/preferences.h"
#include "kit/settings/settings.h"
#include "shell/router/routes.h"
#include "scripted_supervisor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace tsy;
using namespace tsy::shell;
using accounts::AuthState;

// QTest stores column values as QVariant, so both types must be known to the meta-type system
// before they can be used in addColumn and QFETCH.
Q_DECLARE_METATYPE(accounts::AuthState)
Q_DECLARE_METATYPE(engine::EngineState)

namespace {

// An engine the redirect accepts: it needs the ready state, a port and a token together. Tests
// take one of them away to get an engine that is not usable yet.
engine::EngineState readyEngine()
{
    engine::EngineState s;
    s.state = engine::EngineRunState::ready;
    s.port = 4100;
    s.token = QStringLiteral("tok");
    return s;
}

// Each call describes the same account, "a1", so publishing it again is no change of account. A
// recovery phrase that is set means the user has yet to confirm it, which holds them on /register.
AuthState signedIn(bool onboarded, bool pendingPhrase = false)
{
    accounts::SignedInState s;
    s.account.id = QStringLiteral("a1");
    s.account.onboardingCompleted = onboarded;
    if (pendingPhrase)
        s.recoveryPhrase = QStringLiteral("one two three");
    return s;
}

using tsy::testing::ScriptedSupervisor;

class ScriptedAuth : public accounts::AuthController {};

// A router started on `config`, and whether it showed its error page.
std::pair<std::unique_ptr<router::Router>, std::shared_ptr<bool>> startRouter(router::RouterConfig config)
{
    // The flag is shared because the callback stays inside the router after this function has
    // returned; a local bool would be gone by then.
    auto errorShown = std::make_shared<bool>(false);
    config.errorPage = [errorShown](const QString &) {
        *errorShown = true;
        return new QWidget;
    };
    // The configuration is moved into the router, so the error page has to be set before this. The
    // flag is already meaningful on return, since start has followed the initial location.
    auto r = std::make_unique<router::Router>(std::move(config));
    r->start();
    return {std::move(r), errorShown};
}

// A whole application router in a widget, with its own container, preferences folder and scripted
// states. Members are destroyed in reverse order: the host goes first, the container after it, and
// the temporary folder last, when nothing that might use the file is left.
struct RouterFixture {
    RouterFixture()
    {
        // Installing the router and registering its routes come before the router provider is read
        // below, as do the overrides; a provider built earlier would have used the real ones.
        shell::installRouter();
        connection::registerConnectionRoutes(); // "/startup" shows its real view
        // Preferences in a temporary folder, this version's what's-new already seen.
        const QString prefs = prefsDir.filePath(QStringLiteral("preferences.json"));
        // The current version is marked as seen so that no what's-new notice can come between a
        // test and the page it expects.
        kit::PreferencesStore(prefs).setString(kit::prefkeys::whatsNewSeenVersion, QStringLiteral(TSY_APP_VERSION));
        container.overrideWith(kit::preferencesFileProvider, [prefs](cells::Ref) { return prefs; });
        // The supervisor pointer is filled in when the provider is first built, not here. The read
        // of the router provider must have built it, as the account controller, before a test
        // publishes.
        container.overrideWith(engine::engineSupervisorProvider,
                               [this](cells::Ref) { return supervisor = std::make_shared<ScriptedSupervisor>(); });
        container.overrideWith(accounts::authStateProvider,
                               [this](cells::Ref ref) {
                                   // Without a client the controller reads nothing: the test publishes.
                                   return auth = std::make_shared<accounts::AuthController>(ref, nullptr, std::vector<std::chrono::milliseconds>{});
                               });
        app = container.read(kit::routerProvider);
        host.resize(1000, 700);
        // The view is placed in the host before the router starts, so the first page already has
        // its parent. The host is never shown, which is why tests ask isHidden or isVisibleTo and
        // not isVisible.
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(app->router->view());
        app->router->start();
    }
    router::Router &r() { return *app->router; }
    // The engine is made ready first. With the account state still unknown the router waits on
    // /startup, and the second publish then moves it on.
    void signIn(AuthState s)
    {
        supervisor->publishState(readyEngine());
        auth->publish(std::move(s));
    }
    // Gives null when the current page is of another class, so a test can verify the kind of page
    // and use it in one go.
    template <class W>
    W *page() { return qobject_cast<W *>(r().currentPage()); }

    QTemporaryDir prefsDir;
    cells::Container container;
    std::shared_ptr<ScriptedSupervisor> supervisor;
    std::shared_ptr<accounts::AuthController> auth;
    std::shared_ptr<kit::AppRouter> app;
    QWidget host;
};

} // namespace

class TestRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row. The language is shared by the whole process and one
    // test leaves it French, so it has to be set back for those that read English texts.
    void init() { text::Localization::instance().setLanguage(text::Language::English); }

    void redirectTable_data()
    {
        QTest::addColumn<AuthState>("auth");
        QTest::addColumn<engine::EngineState>("engine");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected"); // empty: stay

        // A default engine state is not ready. The variants below each spoil one condition of a
        // usable engine, to show that the ready state, the port and the token are all required.
        engine::EngineState stopped;
        engine::EngineState starting;
        starting.state = engine::EngineRunState::starting;
        engine::EngineState readyNoToken = readyEngine();
        readyNoToken.token.reset();
        engine::EngineState readyNoPort = readyEngine();
        readyNoPort.port.reset();
        engine::EngineState restartingWithPort = readyEngine();
        restartingWithPort.state = engine::EngineRunState::restarting;
        const auto ready = readyEngine();
        const AuthState out = accounts::SignedOutState{};
        const AuthState locked = accounts::LockedState{};
        const AuthState unknown = accounts::AuthUnknown{};

        QTest::newRow("not ready, /startup stays") << out << stopped << "/startup" << "";
        QTest::newRow("not ready, any other") << signedIn(true) << starting << "/dashboard" << "/startup";
        QTest::newRow("ready without token") << out << readyNoToken << "/welcome" << "/startup";
        QTest::newRow("ready without port") << out << readyNoPort << "/welcome" << "/startup";
        // The port and token of the previous run are still there, yet the page must go: the run
        // state counts by itself.
        QTest::newRow("restarting with port and token") << out << restartingWithPort << "/legal" << "/startup";
        QTest::newRow("unknown, /startup stays") << unknown << ready << "/startup" << "";
        QTest::newRow("unknown, any other") << unknown << ready << "/welcome" << "/startup";
        QTest::newRow("pending phrase on /register stays") << signedIn(false, true) << ready << "/register" << "";
        QTest::newRow("pending phrase on /dashboard") << signedIn(true, true) << ready << "/dashboard" << "/register";
        // The unconfirmed phrase comes before everything but the engine: even /legal, open to a
        // signed-in user otherwise, leads back to /register.
        QTest::newRow("pending phrase on /legal") << signedIn(true, true) << ready << "/legal" << "/register";
        QTest::newRow("phrase confirmed, onboarding pending") << signedIn(false) << ready << "/register" << "/onboarding";
        QTest::newRow("phrase confirmed, onboarded") << signedIn(true) << ready << "/register" << "/dashboard";
        // These pages lead to /dashboard even while onboarding is unfinished; only leaving
        // /register, in the rows above, leads to /onboarding.
        for (const char *p : {"/startup", "/welcome", "/login", "/recover", "/import-profile"})
            QTest::addRow("signed in on %s", p) << signedIn(false) << ready << QString::fromUtf8(p) << "/dashboard";
        QTest::newRow("signed in on /legal stays") << signedIn(true) << ready << "/legal" << "";
        QTest::newRow("signed in on /onboarding stays") << signedIn(false) << ready << "/onboarding" << "";
        QTest::newRow("signed in on /saved/42 stays") << signedIn(true) << ready << "/saved/42" << "";
        QTest::newRow("signed in on unknown path stays") << signedIn(true) << ready << "/nowhere" << "";
        for (const char *p : {"/login", "/welcome", "/recover", "/legal"})
            QTest::addRow("locked on %s stays", p) << locked << ready << QString::fromUtf8(p) << "";
        // A locked profile may not register or import another one: both pages send it to /login,
        // while a signed-out user may stay on them.
        for (const char *p : {"/dashboard", "/register", "/import-profile", "/startup", "/onboarding"})
            QTest::addRow("locked on %s", p) << locked << ready << QString::fromUtf8(p) << "/login";
        for (const char *p : {"/welcome", "/login", "/register", "/recover", "/import-profile", "/legal"})
            QTest::addRow("signed out on %s stays", p) << out << ready << QString::fromUtf8(p) << "";
        for (const char *p : {"/onboarding", "/dashboard", "/startup", "/", "/saved/1"})
            QTest::addRow("signed out on %s", p) << out << ready << QString::fromUtf8(p) << "/welcome";
    }
    void redirectTable()
    {
        QFETCH(AuthState, auth);
        QFETCH(engine::EngineState, engine);
        QFETCH(QString, location);
        QFETCH(QString, expected);
        // An empty text stands for "no redirect", so the rows leave the column empty where the
        // user stays.
        QCOMPARE(redirectFor(auth, engine, location).value_or(QString()), expected);
    }

    void navigationFollowsTheStates_data()
    {
        QTest::addColumn<AuthState>("auth");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("landing");
        // The state is wrapped in AuthState because QTest checks a value's exact type against its
        // column; a bare SignedOutState would not fit.
        QTest::newRow("signed out, /") << AuthState(accounts::SignedOutState{}) << "/" << "/welcome";
        QTest::newRow("signed in, /") << signedIn(true) << "/" << "/dashboard";
        QTest::newRow("signed in, /login?profile=p") << signedIn(false) << "/login?profile=p" << "/dashboard";
        QTest::newRow("locked, /dashboard") << AuthState(accounts::LockedState{}) << "/dashboard" << "/login";
        QTest::newRow("locked, /legal") << AuthState(accounts::LockedState{}) << "/legal" << "/legal";
        QTest::newRow("signed out, /legal") << AuthState(accounts::SignedOutState{}) << "/legal" << "/legal";
        // The redirect judges the page matching picks, so an encoded letter changes nothing.
        QTest::newRow("signed in, encoded /welcome") << signedIn(true) << "/w%65lcome" << "/dashboard";
        // %6C is the letter l, so the path is /login for the matching and must be so for the
        // redirect. Judged as typed, it would look like an unknown path, where a signed-in user
        // may stay.
        QTest::newRow("signed in, encoded /login") << signedIn(true) << "/%6Cogin?profile=p" << "/dashboard";
        QTest::newRow("locked, encoded /dashboard") << AuthState(accounts::LockedState{}) << "/d%61shboard" << "/login";
        QTest::newRow("signed out, encoded /saved/:id") << AuthState(accounts::SignedOutState{}) << "/s%61ved/x"
                                                         << "/welcome";
    }
    void navigationFollowsTheStates()
    {
        QFETCH(AuthState, auth);
        QFETCH(QString, target);
        QFETCH(QString, landing);
        RouterFixture f;
        // The router starts on /startup with the engine not ready, and the real startup view is
        // shown there, as its routes were registered by the fixture.
        QCOMPARE(f.r().location(), QStringLiteral("/startup"));
        QVERIFY(f.page<connection::EngineStartupView>());
        f.signIn(auth);
        f.r().go(target);
        QCOMPARE(f.r().location(), landing);
    }

    void startupHeldUntilReadyThenWelcome()
    {
        RouterFixture f;
        f.supervisor->publishState(readyEngine());
        // A ready engine is not enough: the account state is still unknown, as the controller has
        // no client to read it with.
        QCOMPARE(f.r().location(), QStringLiteral("/startup")); // status not read yet
        f.auth->publish(accounts::SignedOutState{});
        QCOMPARE(f.r().location(), QStringLiteral("/welcome"));
        auto *welcome = f.page<PlaceholderScreen>();
        QVERIFY(welcome);
        QCOMPARE(welcome->screenName(), QStringLiteral("WelcomeScreen"));
    }

    // A page not built yet is headed, in the language, by what a person knows it as: the
    // sidebar's name of its destination, else that it is in preparation; never a class name.
    void placeholderPagesAreHeadedInTheLanguage_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("a destination") << "/workspaces" << "Workspaces" << "Espaces";
        QTest::newRow("another") << "/automation" << "Auto applications" << "Candidatures auto";
        QTest::newRow("a page within one") << "/workspaces/x1" << "Page in preparation" << "Page en préparation";
    }
    // The same page object is asked before and after the language changes, with no navigation
    // between, so the heading has to follow the language by itself. QTEST compares with the named
    // column of the row.
    void placeholderPagesAreHeadedInTheLanguage()
    {
        QFETCH(QString, location);
        RouterFixture f;
        f.signIn(signedIn(true));
        f.r().go(location);
        auto *page = f.page<PlaceholderScreen>();
        QVERIFY(page);
        QTEST(page->heading()->text(), "english");
        text::Localization::instance().setLanguage(text::Language::French);
        QTEST(page->heading()->text(), "french");
    }

    void engineRestartSendsEveryPageToStartup()
    {
        RouterFixture f;
        f.signIn(signedIn(true));
        f.r().go(QStringLiteral("/saved/abc"));
        QCOMPARE(f.r().location(), QStringLiteral("/saved/abc"));
        auto restarting = readyEngine();
        restarting.state = engine::EngineRunState::restarting;
        restarting.restarts = 1;
        // Nobody calls go here: the published state alone takes the user from a deep page to
        // /startup.
        f.supervisor->publishState(restarting);
        QCOMPARE(f.r().location(), QStringLiteral("/startup"));
    }

    void stayingNeverRebuildsThePage()
    {
        RouterFixture f;
        f.signIn(signedIn(true));
        f.r().go(QStringLiteral("/search"));
        QPointer<QWidget> before = f.r().currentPage();
        // The field is a child of the page and dies with it, so text typed into it tells whether
        // the very same page is still there.
        auto *typed = new QLineEdit(before);
        typed->setText(QStringLiteral("what the user typed"));
        const int refreshes = f.app->refreshCount;
        auto logLine = readyEngine();
        logLine.logs << QStringLiteral("[out] a new engine log line");
        f.supervisor->publishState(logLine); // every change counts, and the redirect lets us stay
        // The count rises by exactly one, proving that the redirect was run again and chose to
        // stay; without this the test would also pass if the change went unnoticed.
        QCOMPARE(f.app->refreshCount, refreshes + 1);
        QCOMPARE(f.r().currentPage(), before.data());
        QCOMPARE(typed->text(), QStringLiteral("what the user typed"));
    }

    void argumentsReachScreensDecoded_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("q");
        QTest::addColumn<QString>("run");
        QTest::addColumn<int>("tab");
        // %2B is a real plus sign while a bare "+" in a query means a space, as the next row
        // shows. %2F in run comes out as "/".
        QTest::newRow("q percent-encoded") << "/search?q=d%C3%A9veloppeur%20C%2B%2B&run=r%2F1" << "SearchScreen" << ""
                                           << "développeur C++" << "r/1" << 0;
        QTest::newRow("plus is a space in a query") << "/search?q=data+scientist" << "SearchScreen" << ""
                                                    << "data scientist" << "" << 0;
        QTest::newRow("saved tab 2") << "/saved?tab=2" << "SavedScreen" << "" << "" << "" << 2;
        QTest::newRow("saved tab not a number") << "/saved?tab=two" << "SavedScreen" << "" << "" << "" << 0;
        // Only a whole number counts as a tab; "1.5" is not cut to 1 but falls back to 0, as a
        // missing tab does.
        QTest::newRow("saved tab 1.5") << "/saved?tab=1.5" << "SavedScreen" << "" << "" << "" << 0;
        QTest::newRow("saved without tab") << "/saved" << "SavedScreen" << "" << "" << "" << 0;
        // The router does not check the range of a tab. A screen has to cope with a number it has
        // no tab for.
        QTest::newRow("settings tab out of range passes") << "/settings?tab=9" << "SettingsScreen" << "" << "" << "" << 9;
        // The path is split at its slashes before it is decoded, so the encoded slash stays inside
        // the id and "a/b c" arrives as one argument.
        QTest::newRow("id decoded") << "/opportunities/a%2Fb%20c" << "OpportunityDetailScreen" << "a/b c" << "" << ""
                                    << 0;
        QTest::newRow("saved id") << "/saved/s1" << "TrackingSheet" << "s1" << "" << "" << 0;
        // A leading U+FEFF is a character of the id like any other, never dropped in decoding.
        QTest::newRow("id with a leading mark") << "/opportunities/%EF%BB%BFabc" << "OpportunityDetailScreen"
                                                << QStringLiteral("\uFEFFabc") << "" << "" << 0;
        QTest::newRow("marks before dots stay an id") << "/opportunities/%EF%BB%BF%EF%BB%BF.." << "OpportunityDetailScreen"
                                                      << QStringLiteral("\uFEFF\uFEFF..") << "" << "" << 0;
        QTest::newRow("raw mark in the path") << QStringLiteral("/saved/\uFEFFs1") << "TrackingSheet" << QStringLiteral("\uFEFFs1") << "" << "" << 0;
        // Only "%" and two hex digits is an escape: a broken one stays as typed, never a ".".
        QTest::newRow("broken escape kept") << "/saved/%\"E" << "TrackingSheet" << "%\"E" << "" << "" << 0;
        // The bare "%" at the end of "50%", "%zz" and "%4" each lack two hex digits, so all three
        // reach the screen as typed.
        QTest::newRow("broken escapes in a query") << "/search?q=50%&run=%zz%4" << "SearchScreen" << ""
                                                   << "50%" << "%zz%4" << 0;
        QTest::newRow("query of one mark") << "/search?q=%EF%BB%BF&run=%EF%BB%BFr" << "SearchScreen" << ""
                                           << QStringLiteral("\uFEFF") << QStringLiteral("\uFEFFr") << 0;
        // "/profile/cv" must win as a page of its own and not be taken for the profile with
        // something after it.
        QTest::newRow("profile/cv is its own route") << "/profile/cv" << "CvImportScreen" << "" << "" << "" << 0;
    }
    void argumentsReachScreensDecoded()
    {
        QFETCH(QString, location);
        QFETCH(QString, screen);
        QFETCH(QString, id);
        QFETCH(QString, q);
        QFETCH(QString, run);
        QFETCH(int, tab);
        RouterFixture f;
        f.signIn(signedIn(true));
        f.r().go(location);
        auto *page = f.page<PlaceholderScreen>();
        QVERIFY(page);
        QCOMPARE(page->screenName(), screen);
        QCOMPARE(page->args().id, id);
        // An absent q and an empty one are not told apart here; the rows leave the column empty
        // for both.
        QCOMPARE(page->args().q.value_or(QString()), q);
        QCOMPARE(page->args().run.value_or(QString()), run);
        QCOMPARE(page->args().tab, tab);
    }

    void everyRouteOfTheTableIsReachable()
    {
        RouterFixture f;
        f.signIn(signedIn(true));
        for (const RouteInfo &info : routeTable()) {
            // Rows without a screen name have no placeholder to compare with, and /startup cannot
            // be stayed on while signed in.
            if (info.screenName.isEmpty() || info.pattern == QStringLiteral("/startup"))
                continue;
            // Patterns with a parameter need a value to become a location: "/saved/:id" is visited
            // as "/saved/x1".
            QString location = info.pattern;
            location.replace(QStringLiteral(":id"), QStringLiteral("x1"));
            f.r().go(location);
            if (info.pattern == QStringLiteral("/legal")) {
                QVERIFY(f.page<kit::TermsPrivacyPage>());
                continue;
            }
            const auto *page = f.page<PlaceholderScreen>();
            QVERIFY2(page, qPrintable(location));
            if (f.r().location() != location)
                continue; // signed in, the public pages move on
            QCOMPARE(page->screenName(), info.screenName);
            // The frame must be there and hold the page exactly when the table says so; a frame
            // that exists but does not contain the page counts as outside.
            QCOMPARE(f.r().shellFrame() != nullptr && f.r().shellFrame()->isAncestorOf(page), info.inFrame);
        }
        // A route added to or taken from the table has to be counted here as well, which makes
        // such a change a deliberate one.
        QCOMPARE(routeTable().size(), std::size_t(9 + 19));
    }

    // A destination of the sidebar left for another is kept hidden for the data's keep delay and
    // comes back as it was left; other pages, another account, leaving the frame and the
    // delay's end let it go.
    void leftDestinationsAreKeptForAWhile()
    {
        using namespace std::chrono_literals;
        RouterFixture f;
        f.signIn(signedIn(true));
        f.r().go(QStringLiteral("/search"));
        // QPointer turns null when the page is deleted, so the test can tell a hidden page from
        // one that is gone.
        QPointer<QWidget> search = f.r().currentPage();
        auto *typed = new QLineEdit(search);
        typed->setText(QStringLiteral("what the user typed"));
        f.r().go(QStringLiteral("/dashboard"));
        QVERIFY(search);
        QVERIFY(search->isHidden());
        QCOMPARE(f.r().keptPageCount(), 1);
        f.r().go(QStringLiteral("/search"));
        QCOMPARE(f.r().currentPage(), search.data());
        // Asked relative to the host, because the host itself is not shown and isVisible would be
        // false for any page in it.
        QVERIFY(search->isVisibleTo(&f.host));
        QCOMPARE(typed->text(), QStringLiteral("what the user typed"));
        QCOMPARE(f.r().keptPageCount(), 1); // the dashboard now

        // A destination reached by a click only is kept as well.
        f.r().go(QStringLiteral("/profile"));
        QPointer<QWidget> profile = f.r().currentPage();
        f.r().go(QStringLiteral("/search"));
        QCOMPARE(f.r().currentPage(), search.data());
        f.r().go(QStringLiteral("/profile"));
        QCOMPARE(f.r().currentPage(), profile.data());

        // A page of one item is no destination: built anew each time.
        f.r().go(QStringLiteral("/opportunities/x1"));
        QPointer<QWidget> detail = f.r().currentPage();
        f.r().go(QStringLiteral("/search"));
        QCOMPARE(f.r().currentPage(), search.data());
        // Waiting is needed because the page need not be deleted at once when it is left; the
        // deletion may come with a later turn of the event loop.
        QTRY_VERIFY(detail.isNull());

        // Another account sees nothing of the last one's pages.
        f.r().go(QStringLiteral("/dashboard"));
        // The dashboard is the current page and is not counted; the item's page visited before was
        // never kept.
        QCOMPARE(f.r().keptPageCount(), 2); // the search and the profile
        auto other = signedIn(true);
        // Only the account's id differs, and that suffices to drop the pages kept for "a1". The
        // reference from std::get changes the state in place.
        std::get<accounts::SignedInState>(other).account.id = QStringLiteral("a2");
        f.auth->publish(other);
        QTRY_VERIFY(search.isNull());
        QTRY_VERIFY(profile.isNull());
        QCOMPARE(f.r().keptPageCount(), 0);

        // The delay, as long as the cells keep their data.
        f.container.setKeepUnwatchedFor(20ms);
        f.r().go(QStringLiteral("/search"));
        search = f.r().currentPage();
        f.r().go(QStringLiteral("/dashboard"));
        // Just after leaving, the page still lives. The delay can only run out once the wait below
        // lets events be handled.
        QVERIFY(search);
        QTRY_VERIFY(search.isNull());
        QCOMPARE(f.r().keptPageCount(), 0);

        // Out of the frame, the kept pages go with it.
        f.container.setKeepUnwatchedFor(30s);
        // The delay is now 30 seconds, longer than the five that QTRY_VERIFY waits by default, so
        // a page that vanishes below has gone because the frame was left and not because its time
        // was up.
        f.r().go(QStringLiteral("/search"));
        search = f.r().currentPage();
        f.r().go(QStringLiteral("/dashboard"));
        f.r().go(QStringLiteral("/legal"));
        QTRY_VERIFY(search.isNull());
        QCOMPARE(f.r().keptPageCount(), 0);
    }

    void frameSurvivesMovesBetweenFrameRoutes()
    {
        RouterFixture f;
        f.signIn(signedIn(true));
        f.r().go(QStringLiteral("/dashboard"));
        QPointer<router::ShellFrame> frame = f.r().shellFrame();
        QVERIFY(qobject_cast<AppFrame *>(frame.data()));
        QCOMPARE(static_cast<AppFrame *>(frame.data())->matchedLocation(), QStringLiteral("/dashboard"));
        // The same frame object carries on with a new page inside. Its matched location is the
        // path alone: "?q=x" is not part of it.
        f.r().go(QStringLiteral("/search?q=x"));
        QCOMPARE(f.r().shellFrame(), frame.data());
        QCOMPARE(static_cast<AppFrame *>(frame.data())->matchedLocation(), QStringLiteral("/search"));
        f.r().go(QStringLiteral("/legal")); // outside the frame: the frame goes
        QTRY_VERIFY(frame.isNull());
    }

    void pushOfLegalCompletesWhenClosed()
    {
        RouterFixture f;
        f.signIn(signedIn(true));
        f.r().go(QStringLiteral("/dashboard"));
        QWidget *below = f.r().currentPage();
        // Two levels of optional: the outer one is filled when the push has finished, the inner
        // one holds the value given on closing, if there was one.
        std::optional<std::optional<QVariant>> result;
        // The router and the result are passed as references and used again when the coroutine
        // resumes, so both have to outlive the push.
        auto pushed = [](router::Router &r, std::optional<std::optional<QVariant>> &out) -> QCoro::Task<> {
            auto answer = co_await r.push(QStringLiteral("/legal"));
            out = answer;
        };
        auto task = pushed(f.r(), result);
        // The push runs as far as its waiting point at once: the page is already on top at depth
        // 2, while the result is still open.
        QCOMPARE(f.r().location(), QStringLiteral("/legal"));
        QCOMPARE(f.r().depth(), 2);
        QVERIFY(!result);
        f.r().pop(QStringLiteral("read"));
        QCOMPARE(f.r().currentPage(), below);
        // The page below is back immediately, but the waiting coroutine may resume only later from
        // the event loop.
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->value().toString(), QStringLiteral("read"));

        // The page's own Back closes it the same way.
        std::optional<std::optional<QVariant>> second;
        auto again = pushed(f.r(), second);
        auto *legal = f.page<kit::TermsPrivacyPage>();
        QVERIFY(legal);
        // The signal is emitted directly in place of a click, so the test needs to know nothing
        // about the page's buttons.
        Q_EMIT legal->backRequested();
        QCOMPARE(f.r().currentPage(), below);
        QTRY_VERIFY(second.has_value());
    }

    // A pushed page knows the router that can close it; a page reached by go does not, and a
    // Back from a page covered since closes nothing.
    void pushedPagesKnowTheirRouter()
    {
        RouterFixture f;
        f.signIn(signedIn(true));
        f.r().go(QStringLiteral("/dashboard"));
        QPointer<QWidget> below = f.r().currentPage();
        QVERIFY(!router::Router::pushedBy(below));
        kit::pushOver(f.container, QStringLiteral("/settings"));
        QPointer<QWidget> over = f.r().currentPage();
        auto *inside = new QLineEdit(over);
        QCOMPARE(router::Router::pushedBy(over), &f.r());
        // Any widget inside a pushed page leads to the router, so a control need not know which
        // page it sits in.
        QCOMPARE(router::Router::pushedBy(inside), &f.r());
        kit::pushOver(f.container, QStringLiteral("/help"));
        QCOMPARE(f.r().depth(), 3);
        // The stack is /dashboard, /settings, /help. A Back from the middle page is refused and
        // leaves depth 3; otherwise a late click there would close the /help page above it.
        QVERIFY(!f.r().back(inside)); // covered by /help
        QVERIFY(!f.r().back(below));
        QCOMPARE(f.r().depth(), 3);
        QVERIFY(f.r().back(f.r().currentPage()));
        QCOMPARE(f.r().currentPage(), over.data());
        // The same widget that was refused may now close its page, since /help is gone and
        // /settings is on top again.
        QVERIFY(f.r().back(inside));
        QCOMPARE(f.r().currentPage(), below.data());
        QVERIFY(!f.r().back(below)); // reached by go: nothing to close
        QCOMPARE(f.r().depth(), 1);
        f.r().go(QStringLiteral("/help"));
        // It is how a page was reached that counts, not its location: /help was pushed before, but
        // after go it has no router to close it.
        QVERIFY(!router::Router::pushedBy(f.r().currentPage()));
    }

    void backRunsTheRedirectForTheRevealedPage()
    {
        RouterFixture f;
        f.signIn(signedIn(true));
        f.r().go(QStringLiteral("/settings"));
        std::optional<std::optional<QVariant>> result;
        auto pushed = [](router::Router &r, std::optional<std::optional<QVariant>> &out) -> QCoro::Task<> {
            auto answer = co_await r.push(QStringLiteral("/legal"));
            out = answer;
        };
        auto task = pushed(f.r(), result);
        // Locking happens while /legal covers /settings. Only the page on top is judged, and
        // /legal is allowed when locked, so the stack stays as it is.
        f.auth->publish(accounts::LockedState{});
        QCOMPARE(f.r().location(), QStringLiteral("/legal")); // readable while locked
        QCOMPARE(f.r().depth(), 2);
        // Closing reveals /settings, which the redirect now refuses. The user lands on /login at
        // depth 1, without a frame, and the push still completes.
        f.r().pop();
        // The settings page of a locked profile is never shown again.
        QCOMPARE(f.r().location(), QStringLiteral("/login"));
        QCOMPARE(f.r().depth(), 1);
        QVERIFY(!f.r().shellFrame());
        auto *login = f.page<PlaceholderScreen>();
        QVERIFY(login);
        QCOMPARE(login->screenName(), QStringLiteral("LoginScreen"));
        QTRY_VERIFY(result.has_value());
    }

    void notFoundOffersAWayBackHome()
    {
        RouterFixture f;
        f.signIn(signedIn(true));
        // The redirect lets a signed-in user stay on an unknown path, so it is the matching that
        // fails: there is no match and no frame, only the error page.
        f.r().go(QStringLiteral("/no/such/page"));
        QVERIFY(!f.r().currentMatch());
        QVERIFY(!f.r().shellFrame());
        auto *back = f.r().currentPage()->findChild<QPushButton *>(QStringLiteral("backHome"));
        QVERIFY(back);
        QCOMPARE(back->text(), QStringLiteral("Back to home"));
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(f.r().location(), QStringLiteral("/dashboard"));
    }

    void aRedirectLoopEndsOnTheErrorPage()
    {
        router::RouterConfig config;
        config.initialLocation = QStringLiteral("/a");
        // Both locations have a route of their own, so the error page can only come from the
        // redirects never settling and not from a path without a match.
        config.routes.push_back({QStringLiteral("/a"), [](const router::RouteMatch &) { return new QWidget; }, {}});
        config.routes.push_back({QStringLiteral("/b"), [](const router::RouteMatch &) { return new QWidget; }, {}});
        config.redirect = [](const QString &path) -> std::optional<QString> {
            return path == QStringLiteral("/a") ? QStringLiteral("/b") : QStringLiteral("/a");
        };
        const auto [router, errorShown] = startRouter(std::move(config));
        auto &r = *router;
        QVERIFY(*errorShown);
        QVERIFY(!r.currentMatch());
    }

    void fiveRedirectsInARowAreFollowedASixthIsNot_data()
    {
        QTest::addColumn<int>("chain"); // redirects from /r0 before a location that stays
        QTest::addColumn<bool>("shown");
        QTest::newRow("one") << 1 << true;
        QTest::newRow("five") << 5 << true;
        QTest::newRow("six") << 6 << false;
    }
    void fiveRedirectsInARowAreFollowedASixthIsNot()
    {
        QFETCH(int, chain);
        QFETCH(bool, shown);
        router::RouterConfig config; // the limit every router keeps unless told otherwise
        config.initialLocation = QStringLiteral("/r0");
        for (int i = 0; i <= chain; ++i)
            config.routes.push_back({QStringLiteral("/r%1").arg(i), [](const router::RouteMatch &) { return new QWidget; }, {}});
        // The number after "/r" is the step reached, and each step sends on to the next until the
        // last. With a chain of 5, /r0 needs five redirects to reach /r5 and stay; with 6 the
        // sixth is refused and the error page is shown.
        config.redirect = [chain](const QString &path) -> std::optional<QString> {
            const int at = path.mid(2).toInt();
            if (at >= chain)
                return std::nullopt;
            return QStringLiteral("/r%1").arg(at + 1);
        };
        const auto [router, errorShown] = startRouter(std::move(config));
        auto &r = *router;
        QCOMPARE(*errorShown, !shown);
        QCOMPARE(r.currentMatch().has_value(), shown);
        if (shown)
            QCOMPARE(r.location(), QStringLiteral("/r%1").arg(chain));
    }

    void laterScreensRegisterForTheirRoute()
    {
        // Registered before the fixture builds its router. Nothing undoes it, and it lies outside
        // the fixture, so this test has to stay last: the one that visits the whole table expects
        // a placeholder at /monitors.
        kit::registerScreen(QStringLiteral("/monitors"), [](const kit::ScreenArgs &) {
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("realMonitors"));
            return w;
        });
        RouterFixture f;
        f.signIn(signedIn(true));
        f.r().go(QStringLiteral("/monitors"));
        QCOMPARE(f.r().currentPage()->objectName(), QStringLiteral("realMonitors"));
    }
};

QTEST_MAIN(TestRouter)
#include "tst_router.moc"
