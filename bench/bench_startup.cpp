// Start-up cost as the user meets it, on a real X server (run under xvfb-run): from the
// start of `main` until the window is first exposed, and until the start-up screen is
// first painted (ms, a monotonic clock), and the resident memory at the first paint.
// Each iteration runs this program again as a fresh child process ("--child"), which starts
// the application and reports the three numbers; bareWindow does the same for a plain
// QWidget ("--bare-child"), the floor any Qt program pays. signInToDashboard ("--sign-in-child")
// starts the signed-out frame on the engine double in-process, on the login page, then signs
// in and times from the moment the sign-in state turns signed in (the double's answer, its
// password hashing included, is before it) until the dashboard is settled (no loading state in
// sight) and a frame begun so has painted it; its counter `from_log_in_ms` starts at the
// call of the log-in instead.
#include "connection/startup_screens.h"
#include "platform/plugins/plugins_provider.h"
#include "qt_plugins.h"
#include "shell/router/routes.h"
#include "shell/startup/app_entry.h"
#include "shell/frame/app_frame.h"
#include "kit/navigation/locations.h"
#include "kit/settings/preferences.h"
#include "platform/async/async.h"

#include "screen_fixture.h"
#include "settled_page.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Set first thing in main.
Clock::time_point mainStarted;

double msSinceMain() { return std::chrono::duration<double, std::milli>(Clock::now() - mainStarted).count(); }

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Notes the moment a window of the program is first exposed by the window system.
struct FirstExpose : QObject {
    double ms = -1;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (ms < 0 && event->type() == QEvent::Expose) {
            auto *window = qobject_cast<QWindow *>(watched);
            if (window && window->isExposed())
                ms = msSinceMain();
        }
        return false;
    }
};

int runBareChild(int argc, char **argv)
{
    QApplication application(argc, argv);
    FirstExpose expose;
    application.installEventFilter(&expose);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    struct Painted : QObject {
        FirstExpose *expose;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && expose->ms >= 0) {
                std::printf("%.3f %.3f %.3f\n", expose->ms, msSinceMain(), residentMiB());
                std::fflush(stdout);
                std::_Exit(0);
            }
            return false;
        }
    } painted;
    painted.expose = &expose;
    window.installEventFilter(&painted);
    return application.exec();
}

int runChild(int argc, char **argv)
{
    QApplication application(argc, argv);
    FirstExpose expose;
    application.installEventFilter(&expose);
    QTemporaryDir data;
    qputenv("TSY_DATA_DIR", data.path().toUtf8());
    // An engine that never answers: the start-up screen stays up.
    qputenv("TSY_ENGINE_CMD", R"(["sleep", "3"])");
    auto *container = new tsy::cells::Container(&application);
    auto plugins = tsy::host::makeQtPlugins();
    static_cast<tsy::host::QtWindowManager *>(plugins.windowManager.get())->quitOnDestroy = false;
    container->overrideWithValue(tsy::plugins::pluginsProvider, plugins);
    auto started = tsy::shell::runApp(*container, {});
    Q_UNUSED(started);
    auto app = container->read(tsy::kit::routerProvider);
    auto *view = qobject_cast<tsy::connection::EngineStartupView *>(app->router->currentPage());
    if (!view)
        return 2;
    QObject::connect(view, &tsy::connection::EngineStartupView::firstPainted, [&expose] {
        std::printf("%.3f %.3f %.3f\n", expose.ms, msSinceMain(), residentMiB());
        std::fflush(stdout);
        std::_Exit(0);
    });
    return application.exec();
}

int runSignInChild(int argc, char **argv)
{
    QApplication application(argc, argv);
    using namespace tsy;
    testing::ScreenFixture f;
    kit::PreferencesStore(f.dir.filePath(QStringLiteral("preferences.json")))
        .setString(kit::prefkeys::whatsNewSeenVersion, QStringLiteral(TSY_APP_VERSION));
    f.addProfile();
    if (!f.show(kit::locations::login()))
        return 2;
    // The login page painted and idle, as a person would find it.
    QTest::qWait(200);
    Clock::time_point signedInAt{};
    cells::watch(f.window, *f.container, accounts::authStateProvider, [&signedInAt](const accounts::AuthState &state) {
        if (accounts::isSignedIn(state) && signedInAt == Clock::time_point{})
            signedInAt = Clock::now();
    });
    SettledPaints paints(f.router(), f.window);
    paints.arm(kit::locations::dashboard());
    QTimer wake; // the loop below waits for events: this one comes when nothing else would
    wake.start(5);
    const auto calledAt = Clock::now();
    auto controller = f.auth();
    async::spawn(QStringLiteral("log in"), [controller] { return controller->logIn(testing::ScreenFixture::kEmail, testing::ScreenFixture::kPassword); });
    const auto deadline = calledAt + std::chrono::seconds(20);
    while (paints.count == 0 || !paints.settled()) {
        if (Clock::now() > deadline)
            return 3;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const auto settledAt = Clock::now();
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("%.3f %.3f %.3f\n", ms(settledAt - signedInAt), ms(settledAt - calledAt), residentMiB());
    std::fflush(stdout);
    std::_Exit(0);
}

// Runs the child `mode` once; its three numbers, or nothing.
QStringList runOnce(const QString &mode)
{
    QProcess child;
    child.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    child.start(QCoreApplication::applicationFilePath(), {mode});
    child.waitForFinished(30000);
    const QStringList out = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (out.size() != 3 || out[0].toDouble() < 0)
        return {};
    return out;
}

void measure(benchmark::State &state, const QString &mode)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X server: run under xvfb-run");
        return;
    }
    double painted = 0, rss = 0;
    for (auto _ : state) {
        const QStringList out = runOnce(mode);
        if (out.isEmpty()) {
            state.SkipWithError("the child reported nothing");
            return;
        }
        state.SetIterationTime(out[0].toDouble() / 1000.0);
        painted = out[1].toDouble();
        rss = out[2].toDouble();
    }
    state.counters[mode == QLatin1String("--sign-in-child") ? "from_log_in_ms" : "first_paint_ms"] = painted;
    state.counters["rss_MiB"] = rss;
}

// The time is from main to the first expose; the counters are those of the last run.
void startupToFirstExpose(benchmark::State &state) { measure(state, QStringLiteral("--child")); }
void bareWindowToFirstExpose(benchmark::State &state) { measure(state, QStringLiteral("--bare-child")); }
// The time is from the signed-in state to the dashboard settled and painted.
void signInToDashboard(benchmark::State &state) { measure(state, QStringLiteral("--sign-in-child")); }
BENCHMARK(startupToFirstExpose)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(bareWindowToFirstExpose)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(signInToDashboard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    mainStarted = Clock::now();
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--child")
            return runChild(argc, argv);
        if (std::string(argv[i]) == "--bare-child")
            return runBareChild(argc, argv);
        if (std::string(argv[i]) == "--sign-in-child")
            return runSignInChild(argc, argv);
    }
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
