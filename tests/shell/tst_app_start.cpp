/*
 * Runs the desktop application's start and quit inside one test process and checks what a user
 * would find: the window, the tray, the theme, ui.log and the last writes. Most tests set up a
 * temporary data folder, then a container with fake plug-ins, then call runApp through the fixture
 * and look at the window, the container or the log file. Other tests call one step directly, such
 * as setUpLogging, startMinimizedFlag or prepareMainWindow. The log listener, the theme, the
 * licence list and TSY_DATA_DIR belong to the whole process, so what a test changes there has to
 * be undone or allowed for by the next. The data folder has to exist as a setting before the
 * application starts and has to outlive it.
 */
#include "engine_connection/engine_supervisor.h"
#include "fake_desktop.h"
#include "platform/plugins/plugins_provider.h"
#include "qt_plugins.h"
#include "shell/frame/app_frame.h"
#include "shell/root/quit.h"
#include "shell/root/root_app.h"
#include "shell/router/routes.h"
#include "kit/settings/settings.h"
#include "shell/startup/app_entry.h"
#include "kit/licences/licences.h"
#include "kit/actions/last_writes.h"
#include "shell/startup/ui_log.h"
#include "kit/theme/theme.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <vector>

using namespace tsy;
using namespace tsy::shell;

namespace {

// The lines of a UTF-8 file without their line ends. Empty parts are skipped, so the newline that
// closes the last record adds no extra entry and the size of the list is the number of records. A
// file that cannot be read gives an empty list.
QStringList fileLines(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A data folder inside the temporary folder, given to the application through TSY_DATA_DIR.
struct DataDir {
    // tmp is a member, so it is ready before this body asks for path(). The folder "data" itself
    // is not created here: the application has to make it, and one test puts a plain file in its
    // place. Declare a DataDir before the AppFixture that uses it: locals go in reverse order, so
    // the application is gone before the variable is unset and the folder removed.
    DataDir() { qputenv("TSY_DATA_DIR", path().toUtf8()); }
    ~DataDir() { qunsetenv("TSY_DATA_DIR"); }
    QString path() const { return tmp.filePath(QStringLiteral("data")); }
    QString uiLog() const { return tmp.filePath(QStringLiteral("data/logs/ui.log")); }
    QTemporaryDir tmp;
};

// A screen as the screen plug-in describes it.
struct FakeScreen : plugins::Screen {
    explicit FakeScreen(plugins::ScreenInfo info) : info(info) {}
    plugins::ScreenInfo primaryScreen() const override { return info; }
    plugins::ScreenInfo info;
};

// A usual desktop: 1920 × 1080 at 100 %, a panel 40 high at the bottom.
std::shared_ptr<plugins::Screen> desktopScreen()
{
    return std::make_shared<FakeScreen>(plugins::ScreenInfo{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 1.0});
}

// An application container as the host makes it, with a Qt window that does not end the test.
struct AppFixture {
    explicit AppFixture(std::shared_ptr<plugins::TrayIcon> tray = nullptr,
                        std::shared_ptr<plugins::Notifications> notifications = nullptr,
                        std::shared_ptr<plugins::Screen> screen = desktopScreen())
    {
        window = std::make_shared<host::QtWindowManager>();
        // Tests that close the window wait for it to be destroyed; with this left on, that would
        // end the test run too.
        window->quitOnDestroy = false;
        plugins::Plugins p;
        p.windowManager = window;
        p.trayIcon = std::move(tray);
        p.notifications = std::move(notifications);
        p.screen = std::move(screen);
        container.overrideWithValue(plugins::pluginsProvider, p);
        // The container gets the fake under its base type, while the fixture keeps the concrete
        // pointer, through which a test changes the desktop's dark preference or animations during
        // a run.
        appearance = std::make_shared<desktop::FakeAppearance>();
        container.overrideWithValue(systemAppearanceProvider, std::shared_ptr<desktop::SystemAppearance>(appearance));
        // Fixed, so that the texts do not depend on the language of the machine running the tests.
        container.overrideWithValue(kit::systemLanguageProvider, QStringLiteral("en"));
    }
    // runApp points the process-wide log listener at the ui.log of this test's data folder.
    // Without the reset, later log calls would still go to a folder that is about to be removed.
    ~AppFixture() { log::setListener({}); }
    // Starts the application and returns its root widget. The root is read after one short turn of
    // the event loop: a start that has not finished by then gives null, which is why callers wrap
    // the call in QVERIFY.
    RootApp *run(QStringList args = {})
    {
        RootApp *root = nullptr;
        // The lambda captures nothing and takes all it needs as parameters: a coroutine copies its
        // parameters into its own frame, whereas captures stay in the lambda object.
        auto start = [](cells::Container &c, QStringList a, RootApp *&out) -> QCoro::Task<> {
            auto task = runApp(c, std::move(a));
            out = co_await task;
        };
        auto task = start(container, std::move(args), root);
        QTest::qWait(0);
        return root;
    }

    cells::Container container;
    std::shared_ptr<host::QtWindowManager> window;
    std::shared_ptr<desktop::FakeAppearance> appearance;
};

// The colour of the widget as it would be painted now, whether or not it is on screen. The point
// counts pixels of the grabbed image, which match widget coordinates at a device pixel ratio of 1.
QColor pixelAt(QWidget &w, QPoint p) { return w.grab().toImage().pixelColor(p); }

// A supervisor that finds no engine to start: quitting has nothing to stop but its state.
void withoutEngine(AppFixture &app)
{
    // Both callers do this before run(), so the application never sees the usual supervisor. The
    // throw from locate stands for an engine that cannot be found.
    app.container.overrideWith(engine::engineSupervisorProvider, [](cells::Ref) {
        engine::EngineSupervisor::Config config;
        config.locate = []() -> engine::EngineCommand { throw std::runtime_error("no engine in this test"); };
        return std::make_shared<engine::EngineSupervisor>(config);
    });
}

} // namespace

// Qt Test calls each private slot as a test. A slot whose name ends in _data fills the table for
// the test of the same name, which then runs once per row and reads the row with QFETCH.
class TestAppStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The flag may stand anywhere among the arguments but has to match as a whole and in case:
    // "--foo x --minimized" counts, while "--minimized=true" and "--minimized " with its trailing
    // blank do not.
    void minimizedOnlyAsAnExactArgument_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("minimized");
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("alone") << QStringList{"--minimized"} << true;
        QTest::newRow("last of several") << QStringList{"--foo", "x", "--minimized"} << true;
        QTest::newRow("with a value") << QStringList{"--minimized=true"} << false;
        QTest::newRow("single dash") << QStringList{"-minimized"} << false;
        QTest::newRow("other case") << QStringList{"--Minimized"} << false;
        QTest::newRow("with a blank") << QStringList{"--minimized "} << false;
        QTest::newRow("inside another") << QStringList{"--minimized-start"} << false;
    }
    void minimizedOnlyAsAnExactArgument()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, minimized);
        QCOMPARE(startMinimizedFlag(args), minimized);
    }

    void uiLogLinesAndLevels()
    {
        QTemporaryDir dir;
        // None of a, b and logs exists yet, so setUpLogging has to create the whole chain of
        // folders.
        const QString logs = dir.filePath(QStringLiteral("a/b/logs"));
        auto writer = setUpLogging(logs);
        QVERIFY(writer);
        log::Logger(QStringLiteral("desktop")).warning(QStringLiteral("system tray unavailable: no tray"));
        log::Logger(QStringLiteral("desktop")).fine(QStringLiteral("below info"));
        log::Logger(QStringLiteral("EngineSupervisor")).info(QStringLiteral("ready"));
        log::Logger(QStringLiteral("x")).severe(QStringLiteral("bad"));
        // On disk at once, before anything is closed.
        const QStringList lines = fileLines(logs + QStringLiteral("/ui.log"));
        // Taken off before the checks: a failed QCOMPARE or QVERIFY returns from the test at once
        // and would leave the listener in place for the tests after it.
        log::setListener({});
        // Four messages were logged and three arrive, since fine lies below the info threshold.
        QCOMPARE(lines.size(), 3);
        // A UTC time with three or six decimals, the level, a logger name without blanks, a colon,
        // then the message.
        const QRegularExpression shape(
            QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?Z (INFO|WARNING|SEVERE) [^ ]+: .*$)"));
        for (const QString &line : lines)
            QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
        QVERIFY(lines[0].endsWith(QStringLiteral(" WARNING desktop: system tray unavailable: no tray")));
        QVERIFY(lines[1].endsWith(QStringLiteral(" INFO EngineSupervisor: ready")));
        QVERIFY(lines[2].endsWith(QStringLiteral(" SEVERE x: bad")));
        QVERIFY(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("below info")));
    }

    void twoRunsAppendToTheSameLog()
    {
        QTemporaryDir dir;
        for (const char *run : {"first run", "second run"}) {
            // Each turn of the loop stands for one run of the application: set up, write one line,
            // detach. The second set-up finds the file of the first and has to add to it; if it
            // truncated, only one line would be left.
            auto writer = setUpLogging(dir.path());
            log::Logger(QStringLiteral("app")).info(QString::fromUtf8(run));
            log::setListener({});
        }
        const QStringList lines = fileLines(dir.filePath(QStringLiteral("ui.log")));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].endsWith(QStringLiteral("first run")));
        QVERIFY(lines[1].endsWith(QStringLiteral("second run")));
    }

    void readOnlyDataFolderStartsWithoutError()
    {
        DataDir data;
        // A plain file where the data folder should be: nothing can be created inside it.
        QFile blocker(data.path());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A folder that cannot be made gives an empty writer instead of an exception, and the
        // logger call that follows must cope with having nowhere to write.
        QVERIFY(!setUpLogging(data.path() + QStringLiteral("/logs")));
        log::Logger(QStringLiteral("app")).severe(QStringLiteral("dropped silently"));

        AppFixture app;
        // Asked for before run(), so the settings are built while their folder is already out of
        // reach.
        app.container.notifier(kit::settingsProvider); // preferences unreadable: defaults
        RootApp *root = app.run();
        QVERIFY(root);
        QVERIFY(app.window->isVisible());
        app.container.notifier(kit::settingsProvider)->setThemeMode(kit::ThemeMode::dark); // write fails, not thrown
        // The new value holds in memory for this run even though it could not be saved.
        QCOMPARE(app.container.read(kit::settingsProvider).themeMode, kit::ThemeMode::dark);
        QVERIFY(!QFile::exists(data.uiLog()));
    }

    void windowComesUpCentredEvenAfterItWasLeftMaximised_data()
    {
        QTest::addColumn<int>("leftIn");
        // The column is a plain int, a type QTest knows without registration; the test turns it
        // back into Qt::WindowStates.
        QTest::newRow("normal") << int(Qt::WindowNoState);
        QTest::newRow("maximised") << int(Qt::WindowMaximized);
        QTest::newRow("full screen") << int(Qt::WindowFullScreen);
        QTest::newRow("minimised") << int(Qt::WindowMinimized);
    }
    void windowComesUpCentredEvenAfterItWasLeftMaximised()
    {
        QFETCH(int, leftIn);
        DataDir data;
        AppFixture app;
        // Put in the state and shown before the start, so that run() meets a window that is
        // already maximised, full screen or minimised and has to bring it back to normal.
        app.window->window()->setWindowState(Qt::WindowStates(leftIn));
        app.window->window()->show();
        QVERIFY(app.run());
        auto *w = app.window->window();
        QVERIFY(!w->isMaximized() && !w->isFullScreen() && !w->isMinimized());
        QCOMPARE(w->size(), QSize(1280, 800));
        QCOMPARE(w->minimumSize(), QSize(960, 640));
        QCOMPARE(w->windowTitle(), QStringLiteral("Tessaryn"));
        // The centre is measured on the screen Qt itself reports, not on the FakeScreen, which
        // only supplies the room for the size: 1920 × 1040 here, enough for the full 1280 × 800.
        const QRect area = w->screen()->availableGeometry();
        const QPoint offset = w->frameGeometry().center() - area.center();
        // Centred up to the window frame, whose margins the platform reports late.
        QVERIFY2(qAbs(offset.x()) <= 4 && qAbs(offset.y()) <= 4, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        QVERIFY(w->isVisible());
        // Closing has to be intercepted from the start, so that the close button leads to the quit
        // routine instead of destroying the window.
        QVERIFY(app.window->isPreventClose());
    }

    // The first size is 1280 × 800 where the screen has room for it, else the room it has:
    // in logical pixels, as the screen plug-in gives its work area.
    void firstSizeStaysWithinTheWorkArea_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("1920 × 1080 at 100 %") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1040) << 1.0 << QSize(1280, 800);
        // 1920 × 1200 device pixels at 150 %, a panel of 40 device pixels at the top.
        QTest::newRow("1920 × 1200 at 150 %") << QRect(0, 0, 1280, 800) << QRect(0, 27, 1280, 773) << 1.5 << QSize(1280, 773);
        // 768 less a panel of 40 leaves 728, so only the height gives way and the width stays
        // 1280.
        QTest::newRow("1366 × 768 at 100 %") << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 728) << 1.0 << QSize(1280, 728);
    }
    void firstSizeStaysWithinTheWorkArea()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, workArea);
        QFETCH(double, scale);
        QFETCH(QSize, expected);
        DataDir data;
        // The work area is already in logical pixels, so the scale must not be applied to it
        // again: at 1.5 the second row still expects 1280 × 773, not two thirds of it.
        AppFixture app(nullptr, nullptr, std::make_shared<FakeScreen>(plugins::ScreenInfo{screen, workArea, scale}));
        QVERIFY(app.run());
        // Less the frame the platform adds (the offscreen one draws 2 px around the window).
        QCOMPARE(app.window->window()->size(), expected.boundedTo(workArea.size().shrunkBy(app.window->frameMargins())));
        QCOMPARE(app.window->window()->minimumSize(), QSize(960, 640));
    }

    // With the frame the window manager adds, the window stays in the work area: both the
    // first size and the minimum leave room for the title bar and borders, and a minimum
    // larger than the room (960 × 640 on 1280 × 800 at 150 %) yields to it.
    void windowWithItsFrameFitsTheWorkArea_data()
    {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        // Left, top, right, bottom: 2 in width and 27 in height. On a work area of 1280 × 800 that
        // leaves 1278 × 773.
        const QMargins openbox(1, 22, 1, 5);
        QTest::newRow("1920 × 1080 at 100 %") << QRect(0, 0, 1920, 1040) << openbox << QSize(1280, 800) << QSize(960, 640);
        QTest::newRow("1280 × 800 at 100 %") << QRect(0, 0, 1280, 800) << openbox << QSize(1278, 773) << QSize(960, 640);
        // 853 less 2 is 851 and 533 less 19 is 514. Both are below the minimum of 960 × 640, so
        // the minimum shrinks to the same 851 × 514; otherwise it would push the window out of the
        // work area again.
        QTest::newRow("1280 × 800 at 150 %") << QRect(0, 0, 853, 533) << QMargins(1, 15, 1, 4) << QSize(851, 514) << QSize(851, 514);
        QTest::newRow("a panel, no frame known") << QRect(0, 27, 1280, 773) << QMargins() << QSize(1280, 773) << QSize(960, 640);
        // An empty rectangle means the room is unknown, not that there is none: the usual sizes
        // apply and the frame is not taken off.
        QTest::newRow("no work area known") << QRect() << openbox << QSize(1280, 800) << QSize(960, 640);
    }
    void windowWithItsFrameFitsTheWorkArea()
    {
        QFETCH(QRect, workArea);
        QFETCH(QMargins, frame);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        // Works on prepareMainWindow alone, without container or application, because the fake can
        // report any frame while a platform's real frame is not for the test to choose.
        testing::FakeWindowManager window;
        window.frame = frame;
        bool ready = false;
        auto prepared = prepareMainWindow(window, [&ready] { ready = true; }, workArea);
        // The sizes are final once the ready callback has run, which may take some turns of the
        // event loop, so nothing is compared before that.
        QTRY_VERIFY(ready);
        QCOMPARE(window.size(), size);
        QCOMPARE(window.minimumSize(), minimum);
    }

    void minimizedStartWithoutTrayStillShowsTheWindow()
    {
        DataDir data;
        AppFixture app;
        QVERIFY(app.run({QStringLiteral("--minimized")}));
        // No tray yet: the user must never be left with nothing.
        QVERIFY(app.window->isVisible());
        // The window is shown because there is no tray, but without taking the focus, which still
        // respects the wish for a quiet start.
        QVERIFY(app.window->window()->testAttribute(Qt::WA_ShowWithoutActivating));
    }

    void minimizedStartWithATrayShowsNoWindow()
    {
        DataDir data;
        auto tray = std::make_shared<testing::FakeTrayIcon>();
        AppFixture app(tray, std::make_shared<testing::FakeNotifications>());
        QVERIFY(app.run({QStringLiteral("--minimized")}));
        // By the time run() returns the tray has to be ready, since it is what allows the window
        // to stay hidden.
        QVERIFY(app.container.read(quitStateProvider)->trayReady);
        QVERIFY(!tray->iconPath.isEmpty());
        // The tray brings the window back; until then there is none on screen.
        QVERIFY(!app.window->isVisible());
        // Checks the widget as well as the window manager, so that the two cannot disagree about
        // what is on screen.
        QVERIFY(!app.window->window()->isVisible());
    }

    // Four worker threads and the test's own thread write 300 lines each at the same time, 1500 in
    // all. Each line carries its thread and number, so a lost, doubled, torn or mixed line can be
    // told from a good one.
    void uiLogLinesStayWholeFromAnyThread()
    {
        QTemporaryDir dir;
        auto writer = setUpLogging(dir.path());
        QVERIFY(writer);
        constexpr int kThreads = 4;
        constexpr int kLines = 300;
        const QString payload(400, QLatin1Char('x')); // long lines: a torn write shows
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back(QThread::create([t, payload] {
                for (int i = 0; i < kLines; ++i) {
                    // Half through Qt's own message handler, as Qt's threads do, half through a logger.
                    if (i % 2)
                        qWarning().noquote() << QStringLiteral("t%1 n%2 ").arg(t).arg(i) + payload;
                    else
                        log::Logger(QStringLiteral("worker")).info(QStringLiteral("t%1 n%2 ").arg(t).arg(i) + payload);
                }
            }));
            // Each thread starts as soon as it is made, so the writers overlap with one another
            // and with the loop below, which logs as thread 4.
            threads.back()->start();
        }
        for (int i = 0; i < kLines; ++i)
            log::Logger(QStringLiteral("ui")).info(QStringLiteral("t%1 n%2 ").arg(kThreads).arg(i) + payload);
        for (auto &thread : threads)
            QVERIFY(thread->wait(60000));
        // Only after all threads have been waited for: a listener taken off earlier would drop
        // their remaining lines. The writer is then released before the file is read.
        log::setListener({});
        writer.reset();

        const QStringList lines = fileLines(dir.filePath(QStringLiteral("ui.log")));
        QCOMPARE(lines.size(), (kThreads + 1) * kLines);
        // Messages sent through qWarning have to arrive under the logger name qt at level WARNING,
        // the others under worker or ui. The last group takes the payload, whose length must be
        // the full 400.
        const QRegularExpression shape(QStringLiteral(R"(^\S+Z (INFO|WARNING) (worker|qt|ui): t(\d+) n(\d+) (x+)$)"));
        QSet<QString> seen;
        for (const QString &line : lines) {
            const auto match = shape.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line.left(120)));
            QCOMPARE(match.capturedLength(5), payload.size());
            seen.insert(match.captured(3) + QLatin1Char('/') + match.captured(4));
        }
        // 1500 lines with 1500 different pairs of thread and number: together the two counts show
        // that none is missing and none was written twice.
        QCOMPARE(seen.size(), (kThreads + 1) * kLines);
    }

    void startWritesTheUiLogOfTheDataFolder()
    {
        DataDir data;
        {
            AppFixture app;
            QVERIFY(app.run());
        }
        // The start line has to be the first of the file, so logging is set up before anything
        // else in the start has something to report.
        QVERIFY(fileLines(data.uiLog()).constFirst().contains(QStringLiteral(" INFO app: starting Tessaryn 2.1.0")));
    }

    // The start line names the version and every argument whole, in its place, on one line.
    void startLineListsTheArgumentsWhole_data()
    {
        // The list is written with quotes and escapes. For the last row, the argument a, line
        // break, b, quote, c becomes "a\nb\"c" with a backslash and an n in place of the break,
        // which keeps the record on one line.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("listed");
        QTest::newRow("none") << QStringList{} << "[]";
        QTest::newRow("minimized and non-ASCII") << QStringList{"--minimized", "é", "日本"} << "[\"--minimized\",\"é\",\"日本\"]";
        QTest::newRow("an empty one keeps its place") << QStringList{"", "x"} << "[\"\",\"x\"]";
        QTest::newRow("a line break and a quote") << QStringList{"a\nb\"c"} << "[\"a\\nb\\\"c\"]";
    }
    void startLineListsTheArgumentsWhole()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, listed);
        DataDir data;
        {
            AppFixture app;
            QVERIFY(app.run(args));
        }
        // section(…, 1) keeps everything after the first separator, so the time and level fall
        // away and the rest is compared exactly, not just searched.
        QCOMPARE(fileLines(data.uiLog()).constFirst().section(QStringLiteral(" INFO app: "), 1),
                 QStringLiteral("starting Tessaryn 2.1.0 with arguments ") + listed);
    }

    // Without a window manager nothing could show: the loop ends with 1 and ui.log says why.
    void startWithoutAWindowManagerEndsTheLoopWithOne()
    {
        DataDir data;
        cells::Container container;
        // A default Plugins has a null windowManager, which is the case under test. AppFixture
        // always supplies one, so the container is built by hand here.
        container.overrideWithValue(plugins::pluginsProvider, plugins::Plugins{});
        container.overrideWithValue(kit::systemLanguageProvider, QStringLiteral("en"));
        auto start = [](cells::Container &c) -> QCoro::Task<> {
            auto task = runApp(c, {});
            co_await task;
        };
        // Started before the loop runs. An exit asked for while no loop is running has no effect
        // in Qt, so runApp has to make its request in a way that reaches the loop entered
        // afterwards.
        auto task = start(container);
        QEventLoop loop;
        // Keeps a start that never ends the loop from hanging the test: after 10 seconds the loop
        // returns -1, which fails the comparison with 1.
        QTimer::singleShot(10000, &loop, [&loop] { loop.exit(-1); });
        QCOMPARE(loop.exec(), 1);
        log::setListener({});
        QVERIFY2(fileLines(data.uiLog()).join(QLatin1Char('\n')).contains(
                     QStringLiteral(" SEVERE app: the window cannot be made: no window manager; exiting with code 1")),
                 qPrintable(fileLines(data.uiLog()).join(QLatin1Char('\n'))));
    }

    void startRotatesAnOversizedOldUiLog()
    {
        DataDir data;
        QVERIFY(QDir().mkpath(data.path() + QStringLiteral("/logs")));
        // One byte over the default limit, the smallest size that calls for rotation. Taken from
        // RotationLimits, so the test follows a change of the default.
        const QByteArray old(log::RotationLimits{}.maxBytes + 1, 'o');
        {
            QFile f(data.uiLog());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        {
            AppFixture app;
            QVERIFY(app.run());
        }
        // The same size to the byte: the old log was moved aside whole, and the start line went to
        // the new file and not to the end of the old one.
        QCOMPARE(QFileInfo(data.uiLog() + QStringLiteral(".1")).size(), old.size());
        QVERIFY(fileLines(data.uiLog()).constFirst().contains(QStringLiteral(" INFO app: starting Tessaryn")));
    }

    void uiLogFolderStaysUnderItsCapWhileWritten()
    {
        QTemporaryDir dir;
        // A file may reach 8 KB, and two older files are kept beside the current one, which makes
        // three at most.
        const log::RotationLimits limits{8 * 1024, 2};
        auto writer = setUpLogging(dir.path(), limits);
        QVERIFY(writer);
        const QString payload(300, QLatin1Char('x'));
        for (int i = 0; i < 2000; ++i) // about 600 KB, some 70 caps' worth
            log::Logger(QStringLiteral("chatty")).info(QString::number(i) + QLatin1Char(' ') + payload);
        log::setListener({});
        writer.reset();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"ui.log", "ui.log.1", "ui.log.2"}));
        qint64 total = 0;
        for (const QFileInfo &f : QDir(dir.path()).entryInfoList(QDir::Files))
            total += f.size();
        // Three files of 8192 bytes, with 400 to spare in each for a line that crosses the limit:
        // 25,776 bytes. A line here is about 345 bytes, 300 of them payload, so one line of
        // overshoot fits and two do not.
        QVERIFY2(total <= 3 * (limits.maxBytes + 400), qPrintable(QString::number(total)));
        // The newest lines are the ones kept, each one whole.
        const QStringList last = fileLines(dir.filePath(QStringLiteral("ui.log")));
        QVERIFY(!last.isEmpty());
        QVERIFY(last.constLast().endsWith(QStringLiteral("chatty: 1999 ") + payload));
    }

    // The list of licences belongs to the process and not to the container, so a second start in
    // the same process must not add the entry again. Starts made by earlier tests count towards
    // the same total.
    void startRegistersTheFontLicenceOnce()
    {
        DataDir data;
        for (int run = 0; run < 2; ++run) {
            AppFixture app;
            QVERIFY(app.run());
        }
        int found = 0;
        for (const kit::LicenceEntry &entry : kit::licenceEntries()) {
            if (entry.packages != QStringList{QStringLiteral("Inter (font)")})
                continue;
            ++found;
            QVERIFY(entry.text().contains(QStringLiteral("SIL Open Font License")));
        }
        QCOMPARE(found, 1);
    }

    void themesFollowThePreferenceAndTheDesktop()
    {
        DataDir data;
        AppFixture app;
        RootApp *root = app.run();
        QVERIFY(root);
        auto settings = app.container.notifier(kit::settingsProvider);

        QWidget page;
        page.setAutoFillBackground(true);
        page.resize(200, 120);
        auto *layout = new QVBoxLayout(&page);
        // On a page of 200 × 120 these margins leave the card the area from (40, 30) to (159, 89).
        // The point (5, 5) therefore shows the page's colour and (100, 60) the card's.
        layout->setContentsMargins(40, 30, 40, 30);
        auto *card = new QFrame;
        card->setProperty(kit::kVariant, "card");
        layout->addWidget(card);

        settings->setThemeMode(kit::ThemeMode::light);
        QVERIFY(!kit::ThemeManager::instance().isDark());
        page.setPalette(QApplication::palette());
        QCOMPARE(pixelAt(page, {5, 5}), QColor(QStringLiteral("#F6F8FB")));
        QCOMPARE(pixelAt(page, {100, 60}), QColor(QStringLiteral("#FFFFFF")));

        settings->setThemeMode(kit::ThemeMode::dark);
        QVERIFY(kit::ThemeManager::instance().isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(QStringLiteral("#161C2A")));
        // The change cross-fades over the shown root, and the old picture goes by itself.
        QVERIFY(root->findChild<QLabel *>(QStringLiteral("themeCrossFade")));
        // Waits for the fade to be gone, not only to have begun: the check further down, that no
        // fade appears with animations off, would otherwise find this one.
        QTRY_VERIFY(!root->findChild<QLabel *>(QStringLiteral("themeCrossFade")));

        // A desktop that turns animations off gets the new theme at once.
        app.appearance->setAnimationsEnabled(false);
        QVERIFY(!AppFrame::animationsEnabled());
        settings->setThemeMode(kit::ThemeMode::light);
        QVERIFY(!root->findChild<QLabel *>(QStringLiteral("themeCrossFade")));
        // The switch is read through a static function of AppFrame, so it is turned on again for
        // the tests that follow, which also shows that the change is taken up in both directions.
        app.appearance->setAnimationsEnabled(true);
        QVERIFY(AppFrame::animationsEnabled());

        // System mode follows the desktop, live.
        settings->setThemeMode(kit::ThemeMode::system);
        // Starts from a desktop that does not prefer dark; the preference is then turned on and
        // off to show that each change arrives without touching the setting.
        QVERIFY(!kit::ThemeManager::instance().isDark());
        app.appearance->setPrefersDark(true);
        QVERIFY(kit::ThemeManager::instance().isDark());
        app.appearance->setPrefersDark(false);
        QVERIFY(!kit::ThemeManager::instance().isDark());
    }

    void storedLanguageDrivesTheInterface()
    {
        DataDir data;
        AppFixture app;
        QVERIFY(app.run());
        QCOMPARE(text::Localization::instance().language(), text::Language::English); // system "en"
        app.container.notifier(kit::settingsProvider)->setLocale(QStringLiteral("de"));
        QCOMPARE(text::Localization::instance().language(), text::Language::French);
    }

    void closingTheWindowQuits()
    {
        DataDir data;
        AppFixture app;
        withoutEngine(app);
        QVERIFY(app.run());
        // A QPointer becomes null when its widget is destroyed, which is how the test sees that
        // the quit routine has reached its end.
        QPointer<QWidget> w = app.window->window();
        w->close(); // reported, not carried out: the quit routine runs
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 7000);
        QVERIFY(app.container.read(quitStateProvider)->quitting);
        QVERIFY(app.container.read(engine::engineSupervisorProvider).state == engine::EngineRunState::stopped);
        // A second request while quitting does nothing more.
        auto again = quitApplication(app.container);
        // Ready at once, without a turn of the event loop: the second call returns without waiting
        // for anything.
        QVERIFY(again.isReady());
    }

    // A screen's last write goes out before the engine stops; one that never ends holds the
    // quit for its limit only.
    void quittingLetsTheLastWritesGoFirst()
    {
        DataDir data;
        AppFixture app;
        withoutEngine(app);
        QVERIFY(app.run());
        // Shortened for the test. The write registered below does not finish, so the whole limit
        // is waited out before the engine is stopped.
        app.container.read(quitStateProvider)->lastWritesTimeout = std::chrono::milliseconds(100);
        // Three outcomes: empty if the write never ran, true if the engine had already stopped
        // when it ran, false if it ran in time. A plain bool could not tell the first from the
        // last.
        auto engineStoppedWhenWritten = std::make_shared<std::optional<bool>>();
        // Never started, so its timeout does not come and the coroutine waiting for it stays
        // suspended. The engine's state is noted before that wait, because nothing after it would
        // run.
        auto never = std::make_shared<QTimer>();
        QObject owner;
        app.container.read(kit::lastWritesProvider)->add(&owner, [&app, engineStoppedWhenWritten, never]() -> QCoro::Task<> {
            *engineStoppedWhenWritten =
                app.container.read(engine::engineSupervisorProvider).state == engine::EngineRunState::stopped;
            co_await qCoro(never.get(), &QTimer::timeout);
        });
        QPointer<QWidget> w = app.window->window();
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 7000);
        QCOMPARE(*engineStoppedWhenWritten, std::optional<bool>(false));
        QVERIFY(app.container.read(engine::engineSupervisorProvider).state == engine::EngineRunState::stopped);
    }
};

// Makes one QApplication for the whole run and hands the class to Qt Test. As the class is
// declared in a .cpp, its moc output has to be included after it, or the Q_OBJECT parts would be
// missing at link time.
QTEST_MAIN(TestAppStart)
#include "tst_app_start.moc"
