// 10,000 sequential getJson round trips to the in-process engine double on loopback,
// against the same requests made with a bare QNetworkAccessManager. Prints the ratio
// (the goal is under 1.15).
#include "engine_connection/engine_client.h"
#include "engine_double.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace ed = tsy::enginedouble;

namespace {

// The default count of both coroutines and the count printed by main; the warm-up calls pass
// kWarmUp instead.
constexpr int kRoundTrips = 10000;
constexpr int kWarmUp = 500;
// Global because a benchmark function receives only its State. main fills it before the benchmarks
// run and empties it while the application object still exists.
std::unique_ptr<ed::EngineDouble> engineDouble;
// The best of the repetitions: the machine's other load only ever adds time.
double clientSeconds = 0, bareSeconds = 0;
// Zero stands for "nothing measured yet". Runs of 2.1, 1.9 and 2.4 s leave 2.1, then 1.9, then
// still 1.9.
void keepBest(double &best, double seconds) { best = best == 0 ? seconds : std::min(best, seconds); }

// Strictly one request at a time: the next starts only once the answer before it has resumed the
// coroutine. The shared pointer is taken by value, so the coroutine's frame keeps the client alive
// across each suspension.
QCoro::Task<std::size_t> clientRoundTrips(std::shared_ptr<tsy::engine::EngineClient> client, int count = kRoundTrips)
{
    std::size_t keys = 0;
    for (int i = 0; i < count; ++i) {
        const boost::json::object answer = co_await client->getJson(QStringLiteral("/bench/ping"));
        keys += answer.size();
    }
    co_return keys;
}

// The address and the token are copied into the coroutine's frame, but the manager is a plain
// pointer: the caller must keep it alive until the task ends, which waitFor ensures by blocking.
QCoro::Task<std::size_t> bareRoundTrips(QNetworkAccessManager *manager, QUrl url, QByteArray token, int count = kRoundTrips)
{
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        QNetworkRequest request(url);
        request.setRawHeader("X-Engine-Token", token);
        QNetworkReply *reply = manager->get(request);
        co_await reply;
        // The body is read in full, so that the bare side also pays for fetching its answer and
        // not just for the headers.
        bytes += std::size_t(reply->readAll().size());
        // Replies belong to the manager until deleted, so 10,000 of them would pile up without
        // this. Deletion is left to the event loop, as the coroutine may have been resumed from
        // the reply's own signal.
        reply->deleteLater();
    }
    co_return bytes;
}

void engineClientGetJson(benchmark::State &state)
{
    auto client = tsy::engine::EngineClient::create(engineDouble->port(), engineDouble->token());
    QCoro::waitFor(clientRoundTrips(client, kWarmUp)); // the connection is open and warm, as for the bare one
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(QCoro::waitFor(clientRoundTrips(client)));
        keepBest(clientSeconds, double(t.nsecsElapsed()) / 1e9);
    }
}

void bareNetworkAccessManager(benchmark::State &state)
{
    QNetworkAccessManager manager;
    const QUrl url(engineDouble->baseUrl() + QStringLiteral("/bench/ping"));
    // The manager is new at each repetition, so its connection has to be opened again here,
    // outside the timed part.
    QCoro::waitFor(bareRoundTrips(&manager, url, engineDouble->token().toUtf8(), kWarmUp));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(QCoro::waitFor(bareRoundTrips(&manager, url, engineDouble->token().toUtf8())));
        keepBest(bareSeconds, double(t.nsecsElapsed()) / 1e9);
    }
}

} // namespace

// One iteration is already 10,000 round trips; the three repetitions give keepBest its three
// values.
BENCHMARK(bareNetworkAccessManager)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(engineClientGetJson)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    engineDouble = std::make_unique<ed::EngineDouble>(QStringLiteral("bench-token"));
    engineDouble->route("GET", QStringLiteral("/api/v1/bench/ping"), [](const ed::Request &) {
        return ed::Response::json(boost::json::object{{"status", "ok"}, {"count", 1}});
    });
    // The route is in place before the double listens, and the benchmarks ask for its port only
    // after that.
    if (!engineDouble->listen())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A filter on the command line can leave one benchmark out; its time is then still 0 and no
    // ratio is printed.
    if (clientSeconds > 0 && bareSeconds > 0)
        std::printf("getJson / bare QNetworkAccessManager, %d round trips, best of 3: %.3f s / %.3f s = ratio %.3f (goal < 1.15)\n",
                    kRoundTrips, clientSeconds, bareSeconds, clientSeconds / bareSeconds);
    engineDouble.reset();
    return 0;
}
