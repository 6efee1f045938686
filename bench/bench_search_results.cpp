// The cost of a page of search results: 30 opportunity cards filled and painted, and at
// 300 results a page appended or the list scrolled by a screenful, each counted as one
// frame (goal: under 8 ms, a frame at 120 Hz). Each frame must have painted cards: one
// that painted none fails the benchmark, so a change that stops painting cannot look faster.
// Run on the offscreen platform unless another is set.
#include "kit/format/countries.h"
#include "kit/widgets/item_list_model.h"
#include "kit/widgets/item_list_view.h"
#include "opportunities/opportunities_api.h"
#include "opportunities/opportunity_card.h"

#include "paint_counter.h"
#include "paints_inside.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace tsy;
using namespace tsy::opportunities;
namespace bj = boost::json;

namespace {

using Model = kit::ItemListModel<OpportunitySummary>;


std::vector<Model::Entry> results(int count, int from = 0)
{
    static const char *badges[] = {"verified", "deadline_soon", "ai_generated", "modified", "eligibility_uncertain"};
    bj::array items;
    for (int i = from; i < from + count; ++i) {
        bj::object o{{"id", "opp-" + std::to_string(i)},
                     {"title", "Opportunity number " + std::to_string(i) + " in a field that needs a long enough title to wrap"},
                     {"organization_name", "Organisation " + std::to_string(i % 17)},
                     {"category", i % 3 ? "job" : "scholarship"},
                     {"country_code", i % 2 ? "CM" : "SN"},
                     {"deadline_on", "2027-01-15"},
                     {"days_left", i % 40},
                     {"sources_count", i % 4},
                     {"score", (i * 37) % 101},
                     {"is_new", i % 5 == 0},
                     {"badges", bj::array{badges[i % 5], badges[(i + 2) % 5]}}};
        if (i % 2)
            o["summary"] = "A summary of listing " + std::to_string(i)
                           + " that is long enough to take the two lines the card gives it, and a little more so that it is cut.";
        if (i % 3 == 0)
            o["amount"] = bj::object{{"min_minor", 150000}, {"max_minor", 300000}, {"currency", "EUR"}};
        items.push_back(std::move(o));
    }
    return readOpportunitySummaries(kit::MapList(std::move(items)));
}

// A results list as the search screen shows it, 1000 × 800.
struct Results {
    Results()
    {
        container.overrideWith(kit::engineGetJsonProvider, [](cells::Ref) {
            return kit::EngineGetJson([](cells::Ref, QString) -> QCoro::Task<bj::value> {
                co_return bj::parse(R"({"items":[{"code":"CM","name_en":"Cameroon"},{"code":"SN","name_en":"Senegal"}]})");
            });
        });
        view.setModel(&model, [this](int row) {
            auto *card = new OpportunityCard(container, *model.item(row), CardOptions{.onOpen = [] {}, .onSave = [] {}});
            card->installEventFilter(&paints);
            return card;
        });
        view.resize(1000, 800);
        view.show();
        QApplication::processEvents();
    }
    // One frame as the event loop makes it: layout requests, the repaint of the window
    // (into the platform's backing store) and the deletion of the rows that went.
    void paint()
    {
        view.update();
        settle();
    }
    // The frame since the last call painted no card: the benchmark stops with an error.
    bool paintedNothing(benchmark::State &state)
    {
        const bool none = paints.count == 0;
        paints.count = 0;
        if (none)
            state.SkipWithError("no card was painted");
        return none;
    }
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    cells::Container container;
    PaintCounter paints;
    Model model;
    kit::ItemListView view;
};

// Each frame fills the list with results it has not shown before: texts laid out once are
// kept, and the same thirty again would only measure those kept layouts.
void fillAndPaintThirtyResults(benchmark::State &state)
{
    Results r;
    int from = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = results(30, from);
        from += 30;
        state.ResumeTiming();
        r.model.reset(std::move(page));
        r.view.layoutNow();
        r.paint();
        if (r.paintedNothing(state))
            break;
    }
}
BENCHMARK(fillAndPaintThirtyResults)->Unit(benchmark::kMillisecond);

// Every one of 30 cards built and painted at once, without the list: the worst case.
void buildAndPaintThirtyCardsInAColumn(benchmark::State &state)
{
    Results r;
    QImage frame(QSize(1000, 30 * 170), QImage::Format_ARGB32_Premultiplied);
    int from = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto entries = results(30, from);
        from += 30;
        state.ResumeTiming();
        QWidget column;
        auto *layout = new QVBoxLayout(&column);
        for (const auto &entry : entries) {
            auto *card = new OpportunityCard(r.container, std::get<OpportunitySummary>(entry));
            card->installEventFilter(&r.paints);
            layout->addWidget(card);
        }
        column.resize(1000, column.heightForWidth(1000) > 0 ? column.heightForWidth(1000) : 30 * 170);
        column.render(&frame);
        Results::settle();
        if (r.paintedNothing(state))
            break;
    }
}
BENCHMARK(buildAndPaintThirtyCardsInAColumn)->Unit(benchmark::kMillisecond);

// 270 results scrolled to the end; "Show more" appends 30: one frame.
void appendAPageAtThreeHundred(benchmark::State &state)
{
    Results r;
    int from = 0; // pages it has not shown before, as in the fill
    for (auto _ : state) {
        state.PauseTiming();
        r.model.reset(results(270, from));
        r.view.layoutNow();
        r.view.verticalScrollBar()->setValue(r.view.verticalScrollBar()->maximum());
        r.paint();
        r.paints.count = 0;
        state.ResumeTiming();
        r.model.appendPage(results(30, from + 270));
        from += 300;
        r.view.layoutNow();
        r.paint();
        if (r.paintedNothing(state))
            break;
    }
}
BENCHMARK(appendAPageAtThreeHundred)->Unit(benchmark::kMillisecond);

// 300 results; each frame scrolls by a whole screen (argument 0: every card in sight is new)
// or by the argument in pixels (48, a wheel step), top to bottom and again.
void scrollAtThreeHundred(benchmark::State &state)
{
    Results r;
    r.model.reset(results(300));
    r.view.layoutNow();
    QScrollBar *bar = r.view.verticalScrollBar();
    const int step = state.range(0) > 0 ? int(state.range(0)) : bar->pageStep();
    for (auto _ : state) {
        const int next = bar->value() + step;
        bar->setValue(next > bar->maximum() ? 0 : next);
        r.paint();
        if (r.paintedNothing(state))
            break;
    }
}
BENCHMARK(scrollAtThreeHundred)->Arg(0)->Arg(48)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return runWidgetBenchmarks(argc, argv); }
