// The saved screen with 5,000 tracked opportunities: the List tab from the parsed answer to
// its first paint (goal: under 16 ms), from the answer's bytes (parse and reading included)
// to the list painted (under 200 ms), a page of scrolling (under 8 ms a frame), the Board
// tab's first paint with the same items (under 50 ms) and the highlight of a column while
// a card is held over it (under 8 ms). A frame that painted none of the screen's rows or
// columns fails its benchmark. Run on the offscreen platform unless another is set.
#include "kit/format/countries.h"
#include "kit/widgets/item_list_view.h"
#include "tracking/application_board.h"
#include "tracking/saved_list_tab.h"
#include "tracking/saved_lists_api.h"

#include "paint_counter.h"
#include "paints_inside.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QMimeData>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tsy;
using namespace tsy::tracking;
namespace bj = boost::json;

namespace {

constexpr int kItems = 5000;
const char *const kStatuses[] = {"discovered", "to_review", "preparing", "ready", "submitted", "interview"};

// `from` numbers the items, so that each answer's texts are new to the screen: texts laid
// out once are kept, and the same items again would only measure those kept layouts.
bj::object savedAnswer(int from = 0)
{
    bj::array items;
    for (int i = from; i < from + kItems; ++i)
        items.push_back(bj::object{
            {"id", "saved-" + std::to_string(i)},
            {"opportunity", bj::object{{"id", "opp-" + std::to_string(i)},
                                       {"title", "Tracked opportunity number " + std::to_string(i) + " with a title long enough to wrap"},
                                       {"organization_name", "Organisation " + std::to_string(i % 37)},
                                       {"category", "job"},
                                       {"country_code", "SN"},
                                       {"deadline_on", "2027-01-15"},
                                       {"sources_count", 1},
                                       {"score", (i * 37) % 101}}},
            {"application", bj::object{{"id", "app-" + std::to_string(i)}, {"status", kStatuses[i % 6]}}},
            {"checklist_progress", bj::object{{"done", i % 6}, {"total", 5}}}});
    return bj::object{{"items", std::move(items)}};
}

bj::object boardAnswer(int from = 0)
{
    bj::array columns;
    bj::object transitions;
    for (int c = 0; c < 6; ++c) {
        bj::array items;
        for (int i = from + c; i < from + kItems; i += 6)
            items.push_back(bj::object{{"id", "saved-" + std::to_string(i)},
                                       {"application_id", "app-" + std::to_string(i)},
                                       {"opportunity", bj::object{{"title", "Tracked opportunity number " + std::to_string(i)},
                                                                  {"deadline_on", "2027-01-15"}}},
                                       {"application", bj::object{{"status", kStatuses[c]}}}});
        columns.push_back(bj::object{{"status", kStatuses[c]}, {"items", std::move(items)}});
        transitions[kStatuses[c]] = bj::array{kStatuses[(c + 1) % 6]};
    }
    return bj::object{{"columns", std::move(columns)}, {"transitions", std::move(transitions)}};
}

struct Screen {
    Screen()
    {
        container.overrideWith(kit::engineGetJsonProvider, [](cells::Ref) {
            return kit::EngineGetJson([](cells::Ref, QString) -> QCoro::Task<bj::value> {
                co_return bj::parse(R"({"items":[{"code":"SN","name_en":"Senegal"}]})");
            });
        });
    }
    static void settle() { settleEvents(); }
    static void paint(QWidget &w) { settledPaint(w); }
    cells::Container container;
};

// The list of `items` shown, laid out and painted; false (and the benchmark stopped) when
// none of its rows painted. Taking the list down again is no part of its first paint: it is
// left out of the timing.
bool showList(benchmark::State &state, cells::Container &container, const SavedList &items)
{
    auto view = std::make_unique<SavedListView>(container, items);
    PaintsInside paints(view.get());
    view->resize(1100, 800);
    view->show();
    view->view()->layoutNow();
    Screen::paint(*view);
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
    return !paints.none(state);
}

void listFirstPaint(benchmark::State &state)
{
    Screen s;
    int from = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const SavedList items = readSavedList(savedAnswer(from));
        from += kItems;
        state.ResumeTiming();
        if (!showList(state, s.container, items))
            break;
    }
}
BENCHMARK(listFirstPaint)->Unit(benchmark::kMillisecond);

// From the engine's answer as it comes off the socket: parsed, read into records, the list
// built, laid out and painted.
void listFromAnswerBytes(benchmark::State &state)
{
    Screen s;
    state.counters["answer_KiB"] = double(bj::serialize(savedAnswer()).size()) / 1024.0;
    int from = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string bytes = bj::serialize(savedAnswer(from));
        from += kItems;
        state.ResumeTiming();
        bj::value answer = bj::parse(bytes);
        if (!showList(state, s.container, readSavedList(std::move(answer.as_object()))))
            break;
    }
}
BENCHMARK(listFromAnswerBytes)->Unit(benchmark::kMillisecond);

// One frame of scrolling (its own function, so that a profiler can take it alone).
[[gnu::noinline]] void oneScrolledFrame(SavedListView &view, QScrollBar *bar)
{
    const int next = bar->value() + bar->pageStep();
    bar->setValue(next > bar->maximum() ? 0 : next);
    view.view()->layoutNow();
    Screen::paint(view);
}

void listScrollAPage(benchmark::State &state)
{
    Screen s;
    SavedListView view(s.container, readSavedList(savedAnswer()));
    view.resize(1100, 800);
    view.show();
    view.view()->layoutNow();
    Screen::paint(view);
    QScrollBar *bar = view.view()->verticalScrollBar();
    PaintsInside paints(&view);
    for (auto _ : state) {
        oneScrolledFrame(view, bar);
        if (paints.none(state))
            break;
    }
}
BENCHMARK(listScrollAPage)->Unit(benchmark::kMillisecond);

void boardFirstPaint(benchmark::State &state)
{
    Screen s;
    int from = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const ApplicationBoardData data = readApplicationBoard(boardAnswer(from));
        from += kItems;
        state.ResumeTiming();
        auto view = std::make_unique<BoardView>(s.container, nullptr, data);
        PaintsInside paints(view.get());
        view->resize(1280, 800);
        view->show();
        for (BoardColumn *column : view->columns())
            if (column->list())
                column->list()->layoutNow();
        Screen::paint(*view);
        state.PauseTiming(); // taken down outside the timing, as the list is
        view.reset();
        state.ResumeTiming();
        if (paints.none(state))
            break;
    }
}
BENCHMARK(boardFirstPaint)->Unit(benchmark::kMillisecond);

void boardDragOverHighlight(benchmark::State &state)
{
    Screen s;
    BoardView view(s.container, nullptr, readApplicationBoard(boardAnswer()));
    view.resize(1280, 800);
    view.show();
    Screen::paint(view);
    const BoardItem item = std::get<BoardItem>(view.data().columns.front().items.front()); // "discovered" may go to "to_review"
    BoardColumn *target = view.column(QStringLiteral("to_review"));
    std::unique_ptr<QMimeData> data(boardCardMimeData(item));
    PaintCounter paints;
    target->installEventFilter(&paints);
    for (auto _ : state) {
        QDragEnterEvent enter(target->rect().center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!target->highlighted()) {
            state.SkipWithError("the column did not take the card");
            break;
        }
        // The lit column painted again, as the next frame of the drag draws it.
        const int before = paints.count;
        target->repaint();
        Screen::settle();
        if (paints.count == before) {
            state.SkipWithError("the column was not painted");
            break;
        }
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
        state.PauseTiming();
        Screen::paint(view);
        state.ResumeTiming();
    }
}
BENCHMARK(boardDragOverHighlight)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return runWidgetBenchmarks(argc, argv); }
