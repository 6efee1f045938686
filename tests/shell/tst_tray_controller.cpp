/*
 * Drives the tray controller through its start, window closing, tray clicks and engine events,
 * with the tray icon and notifications faked and the window real. A fixture fills a container with
 * overrides, the test adjusts the fakes, and start() then builds the controller from that
 * container. Tests act by emitting the signals of the window or the tray, or by handing over an
 * engine event, and read the outcome from the fakes, the captured log and the router. Overrides
 * and start-up failures have to be in place before start(), because the controller meets them
 * while it starts.
 */
#include "double_control.h"
#include "fake_desktop.h"

#include "accounts/auth_controller.h"
#include "engine_connection/engine_supervisor.h"
#include "platform/plugins/plugins_provider.h"
#include "qt_plugins.h"
#include "shell/root/quit.h"
#include "shell/router/routes.h"
#include "kit/notifications/notifications_refresh.h"
#include "shell/tray/tray_controller.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace tsy;
using namespace tsy::testing;
namespace json = boost::json;

namespace {

// One isolated desktop per test: its own container, fakes and temporary folder. Building it does
// not start the controller, which leaves room to set failIcon, failMenu or failSetUp first.
struct TrayFixture {
    explicit TrayFixture(bool realEngine = false, QStringList engineOptions = {})
    {
        shell::installRoutes();
        // Localization is one instance for the whole process, so a language left by an earlier
        // test would otherwise show up in the labels compared here.
        text::Localization::instance().setLanguage(text::Language::English);
        window = std::make_shared<host::QtWindowManager>();
        // Some tests wait for the main window to be destroyed and go on checking afterwards, so
        // that must not end the test application.
        window->quitOnDestroy = false;
        tray = std::make_shared<FakeTrayIcon>();
        notifications = std::make_shared<FakeNotifications>();
        plugins::Plugins p;
        p.windowManager = window;
        p.trayIcon = tray;
        p.notifications = notifications;
        container.overrideWithValue(plugins::pluginsProvider, p);
        // Settings changed by a test go to a file in the fixture's own folder, which starts empty,
        // so each test begins from the default preferences.
        const QString prefs = dir.filePath(QStringLiteral("preferences.json"));
        container.overrideWith(kit::preferencesFileProvider, [prefs](cells::Ref) { return prefs; });
        container.overrideWith(kit::systemLanguageProvider, [](cells::Ref) { return QStringLiteral("en"); });
        if (realEngine) {
            engine::EngineSupervisor::Config config;
            const QString program = testing::engineDoublePath();
            // The closures hold copies of the program path and options, since the supervisor
            // configuration outlives this constructor's locals.
            config.locate = [program, engineOptions] { return engine::EngineCommand{program, engineOptions, std::nullopt}; };
            const QString logs = dir.filePath(QStringLiteral("logs"));
            config.logsDirectory = [logs] { return logs; };
            container.overrideWith(engine::engineSupervisorProvider, [config](cells::Ref ref) {
                return engine::EngineSupervisor::create(std::move(ref), config);
            });
        } else {
            // No process runs in this branch: a test that needs a ready engine publishes that
            // state itself through the scripted supervisor.
            container.overrideWith(engine::engineSupervisorProvider,
                                   [](cells::Ref) { return std::make_shared<ScriptedSupervisor>(); });
        }
    }
    // Waits for the asynchronous start to finish and keeps the result in the fixture, so tests can
    // use f.controller straight after the call.
    std::shared_ptr<shell::TrayController> start()
    {
        controller = run(shell::startTrayController(container));
        return controller;
    }
    // A failed QVERIFY in here returns from this helper only. The failure is recorded, but the
    // calling test carries on with its next line.
    void show()
    {
        window->show(true);
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
    }

    // Members are destroyed in reverse order, so the folder declared first is removed last, after
    // the container and the controller that may still use files in it.
    QTemporaryDir dir;
    cells::Container container;
    std::shared_ptr<host::QtWindowManager> window;
    std::shared_ptr<FakeTrayIcon> tray;
    std::shared_ptr<FakeNotifications> notifications;
    std::shared_ptr<shell::TrayController> controller;
};

// Builds an event as the controller receives it. The data has to be the text of a JSON object;
// malformed text makes the parser throw and so fails the test.
engine::EngineEvent engineEvent(const char *type, const char *data)
{
    return {QString::fromLatin1(type), json::parse(data).as_object()};
}

} // namespace

class TestTrayController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setsUpIconMenuAndNotifications()
    {
        TrayFixture f;
        f.start();
        QVERIFY(f.controller->trayReady());
        QCOMPARE(f.notifications->setUpWith, (QStringList{"Tessaryn", "requireCreate"}));
        QVERIFY(f.tray->iconPath.endsWith(QStringLiteral("tray_icon.ico")));
        QVERIFY(QFile::exists(f.tray->iconPath));
        QCOMPARE(f.tray->toolTip, QStringLiteral("Tessaryn"));
        QCOMPARE(f.tray->labels(), (QStringList{"Open Tessaryn", "-", "Quit"}));
        // The provider has to hand out the very controller that start-up returned, not a second
        // one.
        QCOMPARE(f.container.read(shell::trayControllerProvider)->controller, f.controller);
    }

    // The icon file sits in the user's own cache folder and is rewritten when it is not ours.
    void trayIconIsTheUsersOwnAndRefreshed()
    {
        QTemporaryDir cache;
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing. The isNull() test at the end relies on that to restore either case exactly.
        const QByteArray before = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        QFile embedded(QStringLiteral(":/assets/images/tray_icon.ico"));
        QVERIFY(embedded.open(QIODevice::ReadOnly));
        const QByteArray icon = embedded.readAll();
        // A file that cannot be opened reads as empty, so a missing icon shows up as a failed
        // comparison with the embedded bytes.
        const auto contents = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };

        const QString path = shell::TrayController::trayIconPath();
        QVERIFY2(path.startsWith(cache.path() + QLatin1Char('/')), qPrintable(path));
        QCOMPARE(contents(path), icon);
        {
            // The enclosing braces close the file, which flushes the wrong bytes to disk before
            // trayIconPath() looks at them.
            QFile stale(path); // an older build's icon, or anything else
            QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
            stale.write("not the icon");
        }
        QCOMPARE(shell::TrayController::trayIconPath(), path);
        QCOMPARE(contents(path), icon);

        if (before.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", before);
    }

    // Switches there and back, so the menu is seen to follow a later change as well as the first
    // one. The labels are polled because the new menu need not be in place when setLocale returns.
    void menuRelabelsOnLanguageSwitch()
    {
        TrayFixture f;
        f.start();
        f.container.notifier(kit::settingsProvider)->setLocale(QStringLiteral("fr"));
        QTRY_COMPARE(f.tray->labels(), (QStringList{"Ouvrir Tessaryn", "-", "Quitter"}));
        f.container.notifier(kit::settingsProvider)->setLocale(QStringLiteral("en"));
        QTRY_COMPARE(f.tray->labels(), (QStringList{"Open Tessaryn", "-", "Quit"}));
    }

    // Close-to-tray is left at its default here, so closing hides the window. The hint has no
    // click action, and the count staying at 1 after the second close proves it is not repeated.
    void closeHidesAndHintsOncePerRun()
    {
        TrayFixture f;
        f.start();
        f.show();
        Q_EMIT f.window->closeRequested();
        QTRY_VERIFY(!f.window->isVisible());
        QCOMPARE(int(f.notifications->shown.size()), 1);
        QCOMPARE(f.notifications->shown[0].title, QStringLiteral("Tessaryn"));
        QVERIFY(f.notifications->shown[0].body.startsWith(QStringLiteral("Tessaryn keeps running")));
        QVERIFY(!f.notifications->shown[0].onClick);

        // The tray's Open brings it back; the next close hides it without a second hint.
        Q_EMIT f.tray->menuItemClicked(f.tray->idOf(QStringLiteral("open")));
        QTRY_VERIFY(f.window->isVisible());
        Q_EMIT f.window->closeRequested();
        QTRY_VERIFY(!f.window->isVisible());
        QCOMPARE(int(f.notifications->shown.size()), 1);
        QVERIFY(!f.controller->quitting());
    }

    // The engine double ignores both the shutdown request and the terminate signal, so quitting
    // cannot count on its cooperation and still has to end within the time limit with the process
    // gone.
    void closeQuitsWithCloseToTrayOffEvenWhenTheEngineIgnoresShutdown()
    {
        TrayFixture f(true, {QStringLiteral("--ignore-shutdown"), QStringLiteral("--ignore-term")});
        auto supervisor = f.container.notifier(engine::engineSupervisorProvider);
        run(supervisor->ensureEngineStarted());
        QVERIFY(supervisor->state().usable());
        // Taken while the engine runs, because the supervisor reports 0 once it has stopped and
        // the process could no longer be looked up.
        const qint64 pid = supervisor->currentProcessId();
        QVERIFY(pid > 0);
        f.start();
        f.show();
        f.container.notifier(kit::settingsProvider)->setCloseToTray(false);
        // A QPointer turns null when its widget is deleted, which lets the test watch for
        // destruction without touching a dead window.
        QPointer<QWidget> mainWindow = f.window->window();

        QElapsedTimer timer;
        timer.start();
        Q_EMIT f.window->closeRequested();
        // Checked without waiting: the close signal has to mark the controller as quitting before
        // it returns, so that the Quit click right after it finds a quit under way.
        QVERIFY(f.controller->quitting());
        Q_EMIT f.tray->menuItemClicked(f.tray->idOf(QStringLiteral("quit"))); // a second Quit does nothing
        // The wait is longer than the limit checked next, so a quit taking 7 seconds fails with
        // its measured time and not with a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(mainWindow.isNull(), 9000);
        QVERIFY2(timer.elapsed() < 6000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(f.tray->destroyed, 1);
        QCOMPARE(supervisor->currentProcessId(), 0);
        // Signal 0 delivers nothing and only asks whether the process exists. An ended child that
        // has not been reaped still counts as existing, so this also requires the supervisor to
        // have collected it.
        QVERIFY(::kill(pid_t(pid), 0) != 0); // no engine process left
        QVERIFY(f.notifications->shown.empty());
    }

    // The icon is created first and the menu refused afterwards, so start-up has to take the icon
    // back. Close-to-tray is still on, yet closing must quit: without an icon, a hidden window
    // could not be reopened from the tray.
    void menuFailureRemovesTheIconAndCloseQuits()
    {
        TrayFixture f;
        f.tray->failMenu = true;
        LogCapture logs;
        f.start();
        QVERIFY(!f.controller->trayReady());
        QCOMPARE(f.tray->destroyed, 1); // no icon left without its Quit
        QCOMPARE(logs.messages(QStringLiteral("system tray unavailable: ")),
                 QStringList{QStringLiteral("system tray unavailable: menu refused")});
        f.show();
        QPointer<QWidget> mainWindow = f.window->window();
        Q_EMIT f.window->closeRequested();
        QTRY_VERIFY(mainWindow.isNull());
        QCOMPARE(f.tray->destroyed, 1); // the quit does not destroy what is already gone
    }

    // Both services fail in the same start, and each leaves its own single log entry, so one
    // failure does not keep the other from being tried. No icon was ever created, hence no destroy
    // call, unlike when only the menu fails.
    void unavailableServicesAreLogged()
    {
        TrayFixture f;
        f.tray->failIcon = true;
        f.notifications->failSetUp = true;
        LogCapture logs;
        f.start();
        QVERIFY(!f.controller->trayReady());
        QCOMPARE(f.tray->destroyed, 0);
        QCOMPARE(logs.messages(QStringLiteral("native notifications unavailable: ")).size(), 1);
        QCOMPARE(logs.messages(QStringLiteral("system tray unavailable: no tray")).size(), 1);
        for (const auto &r : logs.records()) {
            if (r.message.contains(QStringLiteral("unavailable")))
                QCOMPARE(r.logger, QStringLiteral("desktop"));
        }
    }

    // A right press opens the menu and a left press opens the window. Unknown ids and the
    // separator must do neither.
    void trayEvents()
    {
        TrayFixture f;
        f.start();
        Q_EMIT f.tray->mouseDown(Qt::RightButton);
        QTRY_COMPARE(f.tray->popUps, 1);
        Q_EMIT f.tray->mouseUp(Qt::RightButton);
        Q_EMIT f.tray->menuItemClicked(9999); // no such item
        Q_EMIT f.tray->menuItemClicked(f.tray->idOf(QString())); // the separator
        // Something that must not happen cannot be polled for, so the event loop gets a short
        // while in which a wrong reaction could appear.
        QTest::qWait(20);
        QVERIFY(!f.window->isVisible());
        QVERIFY(!f.controller->quitting());
        Q_EMIT f.tray->mouseDown(Qt::LeftButton);
        QTRY_VERIFY(f.window->isVisible());
    }

    // Toast and refresh are decided separately. With body 3 the toast is dropped although the
    // title is fine, but the notification list is still refreshed once; an event of another type
    // causes neither.
    void notificationEvents_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("saved before run")
            << "notification" << R"({"native": true, "title": "A", "payload": {"saved_id": "s1", "run_id": "r1"}})" << true << 1;
        QTest::newRow("native false") << "notification" << R"({"native": false, "title": "A"})" << false << 1;
        QTest::newRow("title not a string") << "notification" << R"({"native": true, "title": 5})" << false << 1;
        QTest::newRow("numeric body") << "notification" << R"({"native": true, "title": "A", "body": 3})" << false << 1;
        QTest::newRow("other type") << "operations.changed" << R"({"native": true, "title": "A"})" << false << 0;
    }
    void notificationEvents()
    {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(bool, shown);
        QFETCH(int, refreshes);
        TrayFixture f;
        f.start();
        int refreshed = 0;
        // The invalidator is global and this one refers to a local counter, so it may not outlive
        // the function.
        kit::setNotificationsInvalidator([&refreshed](cells::Container &) { ++refreshed; });
        LogCapture logs;
        f.controller->onDesktopEngineEvent({type, json::parse(data.toStdString()).as_object()});
        QTest::qWait(10);
        // Removed before the comparisons, since a failing QCOMPARE returns at once and would leave
        // the global hook pointing at a dead counter.
        kit::setNotificationsInvalidator({});
        QCOMPARE(refreshed, refreshes);
        QCOMPARE(f.notifications->shown.empty(), !shown);
        QVERIFY(logs.messages(QStringLiteral("toast failed")).isEmpty());
    }

    // The id a/b?c contains a slash and a question mark. Left raw it would split into two segments
    // and a query; encoded it travels as a%2Fb%3Fc, and the matched route gives the original back.
    // The payload also has a run_id, which the saved item takes precedence over.
    void clickOpensTheEncodedRoute()
    {
        TrayFixture f;
        // Engine ready and signed in, so the redirect lets the saved item's page stay.
        f.container.overrideWith(accounts::authStateProvider, [](cells::Ref ref) {
            return std::make_shared<accounts::AuthController>(ref, nullptr, std::vector<std::chrono::milliseconds>{});
        });
        f.start();
        engine::EngineState ready;
        ready.state = engine::EngineRunState::ready;
        ready.port = 4100;
        ready.token = QStringLiteral("tok");
        // The cast holds because the fixture was built without the real engine, so the provider
        // contains a ScriptedSupervisor.
        static_cast<ScriptedSupervisor &>(*f.container.notifier(engine::engineSupervisorProvider)).publishState(ready);
        accounts::SignedInState signedIn;
        signedIn.account.id = QStringLiteral("a1");
        signedIn.account.onboardingCompleted = true;
        f.container.notifier(accounts::authStateProvider)->publish(signedIn);
        auto router = f.container.read(kit::routerProvider);
        f.controller->onDesktopEngineEvent(
            engineEvent("notification", R"({"native": true, "title": "New match", "body": "<b>3</b> results",
                                      "payload": {"saved_id": "a/b?c", "run_id": "r1"}})"));
        QTRY_COMPARE(int(f.notifications->shown.size()), 1);
        const auto &n = f.notifications->shown[0];
        QCOMPARE(n.body, QStringLiteral("<b>3</b> results")); // the host shows it as plain text
        QVERIFY(n.onClick);
        // Receiving the event must leave a hidden window hidden; only the click brings it up.
        QVERIFY(!f.window->isVisible());
        n.onClick();
        QTRY_VERIFY(f.window->isVisible());
        // The saved item's id went whole, as one segment.
        QCOMPARE(router->router->location(), QStringLiteral("/saved/a%2Fb%3Fc"));
        QCOMPARE(router->router->currentMatch()->param(QStringLiteral("id")), QStringLiteral("a/b?c"));
    }

    // The whole way: the engine double pushes the event over its socket, the controller shows it.
    void notificationArrivesThroughTheEventSocket()
    {
        // Declared before the fixture, so it is destroyed after it and the client side of the
        // socket goes away first.
        enginedouble::EngineDouble server(QStringLiteral("launch-token"));
        QVERIFY(server.listen());
        TrayFixture f;
        f.start();
        int refreshed = 0;
        kit::setNotificationsInvalidator([&refreshed](cells::Container &) { ++refreshed; });
        engine::EngineState ready;
        ready.state = engine::EngineRunState::ready;
        ready.port = server.port();
        ready.token = server.token();
        static_cast<ScriptedSupervisor &>(*f.container.notifier(engine::engineSupervisorProvider)).publishState(ready);
        // The push has to wait for an open socket, because an event sent earlier would have no
        // client to receive it.
        QVERIFY(waitUntil([&] { return enginedouble::eventHub(server).openCount() > 0; }));

        doubleControl(server, QStringLiteral("notification/push"),
                      R"({"native": true, "title": "New match", "body": "3 results", "payload": {"monitor_id": "m1"}})");
        QVERIFY(waitUntil([&] { return !f.notifications->shown.empty(); }));
        kit::setNotificationsInvalidator({});
        QCOMPARE(int(f.notifications->shown.size()), 1);
        QCOMPARE(f.notifications->shown[0].title, QStringLiteral("New match"));
        QCOMPARE(f.notifications->shown[0].body, QStringLiteral("3 results"));
        QVERIFY(f.notifications->shown[0].onClick);
        QCOMPARE(refreshed, 1);
    }

    void failedToastIsLogged()
    {
        TrayFixture f;
        f.start();
        // Set after start-up, so notifications are set up normally and only showing the toast is
        // refused.
        f.notifications->failShow = true;
        LogCapture logs;
        f.controller->onDesktopEngineEvent(engineEvent("notification", R"({"native": true, "title": "A"})"));
        QTRY_COMPARE(logs.messages(QStringLiteral("toast failed: ")), QStringList{QStringLiteral("toast failed: refused")});
    }
};

// The tests need a QApplication for the real window, which this macro creates. The moc include
// below it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestTrayController)
#include "tst_tray_controller.moc"
