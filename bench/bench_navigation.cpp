// Going from one sidebar destination to another in the signed-in frame, on the engine
// double in-process over loopback: from `go(location)` until the page's content is in place
// (no loading state left in sight) and painted. For each of the nine destinations the
// shortcuts reach (Ctrl+1…9):
// - firstVisit: nothing kept, so the screen reads the engine (goal: under 50 ms, the
//   double's answer included);
// - revisit: back within the kept-data delay, the screen shows what it had at once (goal:
//   under 8 ms); its refresh in place is let finish outside the timing.
// visitLoop goes round the nine (1,000 visits, in whole rounds) after a warm-up and reports
// what it left behind: the resident memory (goal: within 1 MB), the widgets still alive
// and the cells left in the container, counted on the same page before and after.
// Run on the offscreen platform unless another is set.
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/states.h"
#include "kit/settings/preferences.h"
#include "kit/settings/settings.h"
#include "shell/frame/app_frame.h"
#include "shell/frame/sidebar_destinations.h"

#include "paints_inside.h"
#include "screen_fixture.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace tsy;
using namespace std::chrono_literals;

namespace {

constexpr int kDestinations = 9;

QString destination(int index)
{
    return shell::sidebarDestinations({}).at(std::size_t(index)).route;
}

double residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// Counts the paint events of widgets inside the router's view.
struct PaintCounter : QObject {
    QWidget *inside = nullptr;
    int count = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && inside) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && (widget == inside || inside->isAncestorOf(widget)))
                ++count;
        }
        return false;
    }
};

// The signed-in frame in a window 1280 × 800, one fixture for the whole run (signing in
// takes the double's password hashing: it is done once).
struct Frame {
    Frame()
    {
        shell::AppFrame::setAnimationsEnabled(false);
        kit::PreferencesStore(f.dir.filePath(QStringLiteral("preferences.json")))
            .setString(kit::prefkeys::whatsNewSeenVersion, QStringLiteral(TSY_APP_VERSION));
        f.signIn();
        if (!f.show(destination(0)))
            qFatal("the dashboard did not show");
        QCoreApplication::instance()->installEventFilter(&paints);
        // Wakes the waiting loop when nothing else would (a page waiting on nothing).
        wake.start(5);
        for (int i = 0; i < kDestinations; ++i)
            visit(i);
    }
    ~Frame() { QCoreApplication::instance()->removeEventFilter(&paints); }

    static Frame &instance()
    {
        static auto *frame = new Frame; // never destroyed: the double lives to the end of the run
        return *frame;
    }

    // Whether the page shown is `location`'s with its content in place.
    bool settled(const QString &location)
    {
        QWidget *page = f.router()->currentPage();
        if (!page || f.router()->location() != location)
            return false;
        for (kit::LoadingState *loading : page->findChildren<kit::LoadingState *>())
            if (loading->isVisibleTo(f.window))
                return false;
        for (kit::AsyncView *view : page->findChildren<kit::AsyncView *>())
            if (view->isVisibleTo(f.window) && view->shown() == kit::AsyncView::Shown::Nothing)
                return false;
        return true;
    }

    // Goes to the destination and turns the event loop until its content is in place and
    // painted; false when that did not come within 10 s.
    bool visit(int index)
    {
        const QString location = destination(index);
        f.router()->go(location);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!settled(location)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            turn();
        }
        paints.inside = f.router()->currentPage();
        paints.count = 0;
        while (paints.count == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            turn();
        }
        return true;
    }

    // One turn of the event loop as the program's own loop makes it. go() is called here
    // from outside any event handler, where Qt runs no deferred deletion by itself: the
    // page left (deleted later by the router) would stay alive until idle(), and a loop of
    // visits would hold every page it left. The program calls go() from inside its event
    // loop, which deletes the page on its next turn: so does this.
    static void turn()
    {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Lets what the page started after it was painted (a refresh in place, rows built
    // around the visible ones, deletions) finish.
    void idle()
    {
        const auto until = std::chrono::steady_clock::now() + 30ms;
        while (std::chrono::steady_clock::now() < until)
            turn();
        forgetRequests();
    }

    // The double's logs of requests are no part of the program.
    void forgetRequests()
    {
        f.engine().clearRequests();
        f.server->forgetRequests();
    }

    testing::ScreenFixture f;
    PaintCounter paints;
    QTimer wake;
};

// Another destination than `index`, so that each timed visit is a real change of page: one
// that costs little to show (My CV, else Auto applications), as the untimed part of each
// iteration is paid too.
int elsewhere(int index) { return index == 2 ? 4 : 2; }

// Each iteration: to another destination and idle (untimed), then the timed visit.
void timeVisits(benchmark::State &state, Frame &frame, int index)
{
    for (auto _ : state) {
        state.PauseTiming();
        frame.visit(elsewhere(index));
        frame.idle(); // with nothing kept, the left page's cells are gone now
        state.ResumeTiming();
        if (!frame.visit(index)) {
            state.SkipWithError("the page did not settle and paint");
            break;
        }
        state.PauseTiming();
        frame.idle();
        state.ResumeTiming();
    }
    state.SetLabel(destination(index).toStdString());
}

void firstVisit(benchmark::State &state)
{
    Frame &frame = Frame::instance();
    frame.f.container->setKeepUnwatchedFor(0ms);
    timeVisits(state, frame, int(state.range(0)));
    frame.f.container->setKeepUnwatchedFor(cells::keepUnwatchedData);
}

void revisit(benchmark::State &state)
{
    Frame &frame = Frame::instance();
    const int index = int(state.range(0));
    frame.visit(index);
    frame.idle();
    timeVisits(state, frame, index);
}

void visitLoop(benchmark::State &state)
{
    Frame &frame = Frame::instance();
    // The double in-process keeps every request it answered: forgotten at each visit, or the
    // loop's growth would be mostly the double's (about 3 kB a visit).
    auto round = [&frame](int visits) {
        for (int i = 0; i < visits; ++i) {
            if (!frame.visit(i % kDestinations))
                return false;
            frame.forgetRequests();
        }
        frame.idle();
        return true;
    };
    for (auto _ : state) {
        // TSY_BENCH_VISITS shortens the loop for a run under heaptrack.
        const int visits = qEnvironmentVariableIsSet("TSY_BENCH_VISITS") ? qEnvironmentVariableIntValue("TSY_BENCH_VISITS") : 1000;
        // Whole rounds of the nine, so that the counts before and after are taken on the
        // same page.
        const int rounds = std::max(1, visits / kDestinations);
        if (!round(std::max(1, rounds / 5) * kDestinations)) {
            state.SkipWithError("a page did not settle and paint");
            break;
        }
        const double before = residentKiB();
        const qsizetype widgetsBefore = QApplication::allWidgets().size();
        const auto cellsBefore = frame.f.container->cellCount();
        if (!round(rounds * kDestinations)) {
            state.SkipWithError("a page did not settle and paint");
            break;
        }
        state.counters["rss_growth_KiB"] = residentKiB() - before;
        state.counters["widgets_left"] = double(QApplication::allWidgets().size() - widgetsBefore);
        state.counters["cells_left"] = double(frame.f.container->cellCount()) - double(cellsBefore);
    }
}

void nineDestinations(benchmark::internal::Benchmark *b)
{
    for (int i = 0; i < kDestinations; ++i)
        b->Arg(i);
}

} // namespace

BENCHMARK(firstVisit)->Apply(nineDestinations)->Unit(benchmark::kMillisecond);
BENCHMARK(revisit)->Apply(nineDestinations)->Unit(benchmark::kMillisecond);
BENCHMARK(visitLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return runWidgetBenchmarks(argc, argv, true); }
