// The cost of the state container's two hot paths: fanning a change out to
// many watchers, and the life of short-lived auto-dispose cells.
#include "platform/cells/cells.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace tsy::cells;

namespace {

class Value : public Notifier<int> {
public:
    Value() : Notifier<int>(0) {}
    void bump() { setState(state() + 1); }
};

const NotifierProvider<Value> valueProvider{"value", [](Ref) { return std::make_shared<Value>(); }};
const ProviderFamily<int, int> itemFamily{"item", [](Ref, const int &i) { return i; }, AutoDispose};

void notifyTenThousandWatchers(benchmark::State &state)
{
    Container c;
    std::vector<Subscription> subs;
    long long sum = 0;
    for (int i = 0; i < 10000; ++i)
        subs.push_back(c.listen(valueProvider, [&sum](int v) { sum += v; }));
    auto value = c.notifier(valueProvider);
    for (auto _ : state)
        value->bump();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(notifyTenThousandWatchers)->Unit(benchmark::kMillisecond);

void buildAndDisposeTenThousandCells(benchmark::State &state)
{
    Container c;
    for (int i = 0; i < 10000; ++i)
        (void)itemFamily(i); // the family members exist once, as in an application
    for (auto _ : state) {
        std::vector<Subscription> subs;
        subs.reserve(10000);
        for (int i = 0; i < 10000; ++i)
            subs.push_back(c.listen(itemFamily(i), [](int) {}));
        subs.clear();
        QCoreApplication::processEvents(); // disposal happens on the next turn
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(buildAndDisposeTenThousandCells)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
