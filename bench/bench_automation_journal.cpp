// The automation journal with 5,000 entries: from the answer's bytes (parse and reading
// included) to the list's first paint (goal: under 100 ms), and a page of scrolling (under
// 16 ms a frame). A frame that painted none of the list's cards fails its benchmark. Run on
// the offscreen platform unless another is set.
#include "automation/automation_api.h"
#include "automation/automation_journal_tab.h"
#include "kit/format/item_read.h"
#include "kit/widgets/item_list_view.h"

#include "paints_inside.h"

#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tsy;
using namespace tsy::automation;
namespace bj = boost::json;

namespace {

constexpr int kEntries = 5000;
const char *const kStages[] = {"pending_validation", "skipped", "smtp_accepted", "verify_submission", "failed", "blocked_platform"};

// `from` numbers the entries, so that each answer's texts are new to the screen: texts laid
// out once are kept, and the same entries again would only measure those kept layouts.
bj::object journalAnswer(int from = 0)
{
    bj::array items;
    for (int i = from; i < from + kEntries; ++i) {
        if (i % 7 == 6) {
            items.push_back(bj::object{{"type", "status_change"}, {"title", "Posting number " + std::to_string(i)},
                                       {"at", "2026-12-16T09:30:00Z"}, {"from_status", "ready"}, {"to_status", "submitted"}});
            continue;
        }
        bj::object entry{{"type", "attempt"},
                         {"id", "a" + std::to_string(i)},
                         {"stage", kStages[i % 6]},
                         {"title", "Posting number " + std::to_string(i) + " with a title long enough to wrap on a card"},
                         {"at", "2026-12-16T09:30:00Z"},
                         {"recipient", "jobs" + std::to_string(i) + "@example.org"},
                         {"reasons", bj::array{"gate_score", "criteria_country"}}};
        if (i % 3 == 0)
            entry["saved_id"] = "saved-" + std::to_string(i);
        items.push_back(std::move(entry));
    }
    return bj::object{{"items", std::move(items)}};
}

JournalList readJournal(bj::object answer)
{
    return kit::readEach<JournalEntry>(kit::readItems(std::move(answer)), readJournalEntry);
}

void journalFromAnswerBytes(benchmark::State &state)
{
    cells::Container container;
    const auto settling = std::make_shared<QSet<QString>>();
    state.counters["answer_KiB"] = double(bj::serialize(journalAnswer()).size()) / 1024.0;
    int from = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string bytes = bj::serialize(journalAnswer(from));
        from += kEntries;
        state.ResumeTiming();
        bj::value answer = bj::parse(bytes);
        auto list = std::make_unique<JournalEntryList>(container, settling, nullptr);
        list->setEntries(readJournal(std::move(answer.as_object())));
        PaintsInside paints(list.get());
        list->resize(1000, 800);
        list->show();
        list->view()->layoutNow();
        settledPaint(*list);
        state.PauseTiming(); // taken down outside the timing: no part of the first paint
        list.reset();
        state.ResumeTiming();
        if (paints.none(state))
            break;
    }
}
BENCHMARK(journalFromAnswerBytes)->Unit(benchmark::kMillisecond);

void journalScrollAPage(benchmark::State &state)
{
    cells::Container container;
    JournalEntryList list(container, std::make_shared<QSet<QString>>(), nullptr);
    list.setEntries(readJournal(journalAnswer()));
    list.resize(1000, 800);
    list.show();
    list.view()->layoutNow();
    settledPaint(list);
    QScrollBar *bar = list.view()->verticalScrollBar();
    PaintsInside paints(&list);
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        list.view()->layoutNow();
        settledPaint(list);
        if (paints.none(state))
            break;
    }
}
BENCHMARK(journalScrollAPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return runWidgetBenchmarks(argc, argv); }
