// How much the supervisor adds to the engine's own start: the time from
// spawning the engine double to the published ready state, against the time
// from spawning it to its PORT line. The goal is a ratio under 1.05.
#include "engine_connection/engine_supervisor.h"
#include "platform/async/async.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace tsy::engine;

namespace {

// The environment variable wins over the path built in; set but empty, it counts as unset. With
// neither, the result is empty and main refuses to run.
QString doublePath()
{
    const QString fromEnv = qEnvironmentVariable("TSY_ENGINE_DOUBLE");
#ifdef TSY_ENGINE_DOUBLE_PATH
    return fromEnv.isEmpty() ? QStringLiteral(TSY_ENGINE_DOUBLE_PATH) : fromEnv;
#else
    return fromEnv;
#endif
}

bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more after the loop, so that a condition met during the last turn still counts as
    // success when the time is up.
    return done();
}

using SysClock = std::chrono::system_clock;

// The time of the "[out] PORT:" line in the engine log, to the microsecond.
std::optional<SysClock::time_point> portLineTime(const QStringList &log)
{
    // The first matching line decides; a log without one gives no time.
    for (const QString &line : log) {
        if (!line.contains(QLatin1String(" [out] PORT:")))
            continue;
        const QString stamp = line.section(QLatin1Char(' '), 0, 0); // 2026-03-01T08:15:02.123456Z
        // The first 19 characters, up to the whole seconds, are read as UTC. The fraction is
        // handled apart because QDateTime keeps only milliseconds.
        const QDateTime seconds = QDateTime::fromString(stamp.left(19) + QLatin1Char('Z'), Qt::ISODate);
        // Skips the dot at position 19 and drops the final Z: the 27 characters of the example
        // give 6 digits, "123456". A shorter fraction is filled with zeros on the right, so ".5"
        // becomes 500000 microseconds and not 5.
        const QString fraction = stamp.mid(20, stamp.size() - 21).leftJustified(6, QLatin1Char('0'));
        return SysClock::time_point(std::chrono::seconds(seconds.toSecsSinceEpoch()) + std::chrono::microseconds(fraction.toLongLong()));
    }
    return std::nullopt;
}

double msBetween(SysClock::time_point a, SysClock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void spawnToReadyAgainstSpawnToPort(benchmark::State &state)
{
    QTemporaryDir logs;
    double toPortTotal = 0;
    double toReadyTotal = 0;
    for (auto _ : state) {
        EngineSupervisor::Config config;
        const QString program = doublePath();
        config.locate = [program] { return EngineCommand{program, {}, std::nullopt}; };
        const QString folder = logs.path();
        config.logsDirectory = [folder] { return folder; };
        SysClock::time_point spawnedAt;
        // The clock is read just before the real spawn, so what the supervisor does ahead of it is
        // not counted. It is the system clock, since the log's stamps are dates and must be
        // comparable with it.
        config.spawn = [&spawnedAt](const EngineCommand &command) {
            spawnedAt = SysClock::now();
            return spawnEngine(command);
        };
        auto supervisor = std::make_shared<EngineSupervisor>(config);
        std::optional<SysClock::time_point> readyAt;
        supervisor->attach([&] {
            // Only the first usable state is recorded; later notifications leave the time as it
            // is.
            if (supervisor->state().usable() && !readyAt)
                readyAt = SysClock::now();
        });
        tsy::async::spawn(QStringLiteral("bench start"), [supervisor] { return supervisor->ensureEngineStarted(); });
        if (!runUntil([&] { return readyAt.has_value(); }, 10000)) {
            state.SkipWithError("the engine double did not become ready");
            break;
        }
        // Taken before the stop, so nothing written while stopping can be in it.
        const auto portAt = portLineTime(supervisor->engineLog());
        bool stopped = false;
        tsy::async::spawn(QStringLiteral("bench stop"), [supervisor, &stopped]() -> QCoro::Task<> {
            co_await supervisor->stopEngine();
            stopped = true;
        });
        // Waits for the engine to stop, so that the next iteration does not start beside a child
        // still running.
        runUntil([&] { return stopped; }, 10000);
        // Checked only now, so that the engine has been asked to stop on this way out too.
        if (!portAt) {
            state.SkipWithError("no PORT line in the engine log");
            break;
        }
        const double toPort = msBetween(spawnedAt, *portAt);
        const double toReady = msBetween(spawnedAt, *readyAt);
        // The library wants seconds. Spawned at 0, with the port line at 40 ms and ready at 41 ms,
        // this sets 0.041, and the ratio is 1.025, under the goal.
        state.SetIterationTime(toReady / 1000.0);
        toPortTotal += toPort;
        toReadyTotal += toReady;
    }
    state.counters["spawn_to_port_ms"] = benchmark::Counter(toPortTotal, benchmark::Counter::kAvgIterations);
    state.counters["spawn_to_ready_ms"] = benchmark::Counter(toReadyTotal, benchmark::Counter::kAvgIterations);
    // A ratio of the totals, so slow starts weigh more than in a mean of ratios. With no completed
    // iteration it is 0 instead of a division by zero.
    state.counters["ready_over_port"] = toPortTotal > 0 ? toReadyTotal / toPortTotal : 0;
}
BENCHMARK(spawnToReadyAgainstSpawnToPort)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Without a program to start, every iteration would only wait for its timeout.
    if (doublePath().isEmpty()) {
        std::fputs("set TSY_ENGINE_DOUBLE to the engine_double program\n", stderr);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
