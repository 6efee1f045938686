// Start-up cost as the user meets it: from the start of the process until the
// start-up screen is first painted (ms), and the resident memory at that moment.
// Each iteration runs this program again as a fresh child process ("--child"),
// which starts the application on the offscreen platform and reports both numbers.
#include "connection/startup_screens.h"
#include "platform/plugins/plugins_provider.h"
#include "qt_plugins.h"
#include "shell/router/routes.h"
#include "shell/startup/app_entry.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Milliseconds since the kernel started this process.
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    stat.open(QIODevice::ReadOnly);
    const QString text = QString::fromLatin1(stat.readAll());
    const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    const double startTicks = fields.value(19).toDouble(); // field 22 of the file
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double nowMs = boot.tv_sec * 1000.0 + boot.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

int runChild(int argc, char **argv)
{
    QApplication application(argc, argv);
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
    QObject::connect(view, &tsy::connection::EngineStartupView::firstPainted, [] {
        std::printf("%.3f %.3f\n", msSinceProcessStart(), residentMiB());
        std::fflush(stdout);
        std::_Exit(0);
    });
    return application.exec();
}

void startupToFirstPaint(benchmark::State &state)
{
    double rss = 0;
    for (auto _ : state) {
        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        child.waitForFinished(30000);
        const QStringList out = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (out.size() != 2) {
            state.SkipWithError("the child reported nothing");
            return;
        }
        state.SetIterationTime(out[0].toDouble() / 1000.0);
        rss = out[1].toDouble();
    }
    state.counters["rss_MiB"] = rss;
}
BENCHMARK(startupToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--child")
            return runChild(argc, argv);
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
