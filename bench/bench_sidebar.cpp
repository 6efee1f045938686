// A frame of the sidebar's highlight fade, as a navigation paints it: the destination left
// fading out and the one reached fading in, both at a new point of their course, then
// painted as the event loop paints them. The fade runs 200 ms, a dozen frames at 60 Hz, at
// every page change. Each frame must have painted both items: one that painted nothing fails
// the benchmark. Run on the offscreen platform unless another is set.
#include "shell/frame/app_frame.h"
#include "shell/frame/sidebar_destinations.h"
#include "shell/frame/sidebar_item.h"

#include "paint_counter.h"
#include "paints_inside.h"

#include <QVBoxLayout>
#include <QVariantAnimation>

#include <benchmark/benchmark.h>

using namespace tsy;

namespace {

// The 13 destinations in a column of the expanded sidebar's width, the first selected.
struct Sidebar {
    Sidebar()
    {
        shell::AppFrame::setAnimationsEnabled(true);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(0);
        for (const auto &destination : shell::sidebarDestinations(text::current())) {
            items.push_back(new shell::SidebarItem(destination));
            column->addWidget(items.back());
        }
        column->addStretch();
        window.resize(shell::kSidebarExpandedWidth, 600);
        items.front()->setSelected(true);
        window.show();
        settleEvents();
    }

    // Leaves `from` for `to` and holds both fades, to be moved by hand.
    void navigate(int from, int to)
    {
        items.at(std::size_t(from))->setSelected(false);
        items.at(std::size_t(to))->setSelected(true);
        fades.clear();
        for (int i : {from, to}) {
            auto *fade = items.at(std::size_t(i))->findChild<QVariantAnimation *>();
            fade->pause();
            fades.push_back(fade);
            items.at(std::size_t(i))->installEventFilter(&paints);
        }
        settleEvents();
    }

    QWidget window;
    std::vector<shell::SidebarItem *> items;
    std::vector<QVariantAnimation *> fades;
    PaintCounter paints;
};

void fadeFrame(benchmark::State &state)
{
    Sidebar sidebar;
    sidebar.navigate(0, 3);
    int time = 0;
    for (auto _ : state) {
        // A new point of the course at each frame (never its end, where the fade stops).
        time = time % 198 + 1;
        sidebar.paints.count = 0;
        for (QVariantAnimation *fade : sidebar.fades)
            fade->setCurrentTime(time);
        settleEvents();
        if (sidebar.paints.count < 2) {
            state.SkipWithError("the fading items were not both painted");
            break;
        }
    }
}
BENCHMARK(fadeFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) { return runWidgetBenchmarks(argc, argv); }
