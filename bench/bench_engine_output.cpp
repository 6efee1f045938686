// A flood of 100 MB on the engine's standard output, as the supervisor meets it: read
// from the child, cut into lines, kept in the 80-line ring and written to the rotating
// engine-process.log. Reports this process's CPU time (user + system) from the spawn to
// the child's exit; the goal is under 2 s. Once in short lines, once as one line without
// a newline.
#include "engine_connection/engine_supervisor.h"
#include "platform/async/async.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

using namespace tsy::engine;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void outputFlood(benchmark::State &state)
{
    const bool lines = state.range(0) != 0;
    // 100 MB of 'x'; in lines of 100 bytes, or as one line.
    const QString script = lines ? QStringLiteral("head -c 100000000 /dev/zero | tr '\\0' x | fold -w 100")
                                 : QStringLiteral("head -c 100000000 /dev/zero | tr '\\0' x");
    for (auto _ : state) {
        QTemporaryDir logs;
        EngineSupervisor::Config config;
        config.locate = [script] { return EngineCommand{QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, std::nullopt}; };
        config.logsDirectory = [path = logs.path()] { return path; };
        config.portWait = std::chrono::minutes(5);
        config.restartBaseDelay = std::chrono::hours(1); // one attempt is measured
        auto supervisor = std::make_shared<EngineSupervisor>(config);
        const double before = cpuSeconds();
        tsy::async::spawn(QStringLiteral("flood"), [supervisor] { return supervisor->ensureEngineStarted(); });
        while (supervisor->state().state != EngineRunState::restarting)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        state.SetIterationTime(cpuSeconds() - before);
        bool stopped = false;
        tsy::async::spawn(QStringLiteral("stop"), [supervisor, &stopped]() -> QCoro::Task<> {
            co_await supervisor->stopEngine();
            stopped = true;
        });
        while (!stopped)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}
BENCHMARK(outputFlood)->Arg(1)->Arg(0)->ArgName("newlines")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
