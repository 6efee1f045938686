// Going from one sidebar destination to another in the signed-in frame, on the engine
// double in-process over loopback: from `go(location)` until the page's content is in place
// (no loading state left in sight) and painted. For each of the sidebar's thirteen
// destinations (the nine of Ctrl+1…9, then My profile, Local AI, Help & services and
// Settings), and for each of the settings' eight tabs chosen on the settings page:
// - firstVisit / firstTabVisit: nothing kept, so the screen reads the engine (goal: under
//   50 ms, the double's answer included);
// - revisit / tabRevisit: back within the kept-data delay, the screen shows what it had at
//   once (goal: under 8 ms); its refresh in place is let finish outside the timing.
// visitLoop goes round the thirteen (1,000 visits, in whole rounds) after a warm-up and
// reports what it left behind: the resident memory (goal: within 1 MB), the widgets still
// alive and the cells left in the container, counted on the same page before and after.
// A visit counts as painted only by a frame that began with the content in place: a paint
// of the page's loading state, or one that came in the same turn of the event loop as the
// content, before it, is not the visit's end.
// Run on the offscreen platform unless another is set.
#include "kit/navigation/locations.h"
#include "kit/settings/preferences.h"
#include "kit/settings/settings.h"
#include "settings/settings_screen.h"
#include "shell/frame/app_frame.h"
#include "shell/frame/sidebar_destinations.h"

#include "paints_inside.h"
#include "screen_fixture.h"
#include "settled_page.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

// Under callgrind (`valgrind --tool=callgrind --instr-atstart=no`), only the timed visits are
// counted; elsewhere these are no-ops.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

using namespace tsy;
using namespace std::chrono_literals;

namespace {

const int kDestinations = 13; // the sidebar's, checked as the frame is made
constexpr int kSettings = 12; // the index of Settings among the destinations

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
        if (shell::sidebarDestinations({}).size() != std::size_t(kDestinations)
            || destination(kSettings) != kit::locations::settings())
            qFatal("the sidebar's destinations are not the ones this bench visits");
        paints = std::make_unique<SettledPaints>(f.router(), f.window);
        // Wakes the waiting loop when nothing else would (a page waiting on nothing).
        wake.start(5);
        for (int i = 0; i < kDestinations; ++i)
            visit(i);
    }

    static Frame &instance()
    {
        static auto *frame = new Frame; // never destroyed: the double lives to the end of the run
        return *frame;
    }

    bool settled(const QString &location) { return pageSettled(*f.router(), f.window, location); }

    // Goes to the destination and turns the event loop until its content is in place and
    // painted; false when that did not come within 10 s.
    bool visit(int index)
    {
        const QString location = destination(index);
        return until(location, [this, location] { f.router()->go(location); });
    }

    // The settings page shown (untimed when it was not), then its tab `tab` chosen as a
    // click on the tab bar does, until its content is in place and painted.
    bool visitTab(int tab)
    {
        if (f.router()->location() != destination(kSettings) && !visit(kSettings))
            return false;
        auto *screen = f.page<settings::SettingsScreen>();
        if (!screen)
            return false;
        if (screen->currentTab() == tab)
            return true;
        return until(destination(kSettings), [screen, tab] { screen->selectTab(tab); });
    }

    // Runs `change`, then turns the event loop until `location`'s page is settled and a
    // frame begun so has painted inside it.
    bool until(const QString &location, const std::function<void()> &change)
    {
        paints->arm(location);
        change();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (paints->count == 0 || !settled(location)) {
            if (std::chrono::steady_clock::now() > deadline) {
                paints->disarm();
                return false;
            }
            turn();
        }
        paints->disarm();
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
    std::unique_ptr<SettledPaints> paints;
    QTimer wake;
};

// Another destination than `index`, so that each timed visit is a real change of page: one
// that costs little to show (My CV, else Auto applications), as the untimed part of each
// iteration is paid too.
int elsewhere(int index) { return index == 2 ? 4 : 2; }
// Another tab than `tab`: Preferences, else Account & security.
int otherTab(int tab) { return tab == 1 ? 0 : 1; }

// Each iteration: away (untimed), idle, then the timed return.
void timeReturns(benchmark::State &state, Frame &frame, const std::function<bool()> &away,
                 const std::function<bool()> &back)
{
    for (auto _ : state) {
        state.PauseTiming();
        away();
        frame.idle(); // with nothing kept, the left page's cells are gone now
        state.ResumeTiming();
        CALLGRIND_START_INSTRUMENTATION;
        const bool settled = back();
        CALLGRIND_STOP_INSTRUMENTATION;
        if (!settled) {
            state.SkipWithError("the page did not settle and paint");
            break;
        }
        state.PauseTiming();
        frame.idle();
        state.ResumeTiming();
    }
}

void timeVisits(benchmark::State &state, Frame &frame, int index)
{
    timeReturns(state, frame, [&frame, index] { return frame.visit(elsewhere(index)); },
                [&frame, index] { return frame.visit(index); });
    state.SetLabel(destination(index).toStdString());
}

void timeTabVisits(benchmark::State &state, Frame &frame, int tab)
{
    timeReturns(state, frame, [&frame, tab] { return frame.visitTab(otherTab(tab)); },
                [&frame, tab] { return frame.visitTab(tab); });
    state.SetLabel(settings::settingsTabLabel(settings::SettingsTab(tab)).toStdString());
}

void firstVisit(benchmark::State &state)
{
    Frame &frame = Frame::instance();
    frame.f.container->setKeepUnwatchedFor(0ms);
    frame.f.router()->dropKeptPages(); // those left before, each with its own delay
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

void firstTabVisit(benchmark::State &state)
{
    Frame &frame = Frame::instance();
    frame.f.container->setKeepUnwatchedFor(0ms);
    frame.f.router()->dropKeptPages();
    // A settings page made with nothing kept, so that no tab of it is kept either.
    frame.visit(elsewhere(kSettings));
    frame.idle();
    timeTabVisits(state, frame, int(state.range(0)));
    frame.f.container->setKeepUnwatchedFor(cells::keepUnwatchedData);
    frame.visit(elsewhere(kSettings));
    frame.idle();
}

void tabRevisit(benchmark::State &state)
{
    Frame &frame = Frame::instance();
    const int tab = int(state.range(0));
    frame.visitTab(tab);
    frame.idle();
    timeTabVisits(state, frame, tab);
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
        // Whole rounds of the destinations, so that the counts before and after are taken
        // on the same page.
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
        state.counters["visits"] = double(rounds * kDestinations);
        state.counters["rss_growth_KiB"] = residentKiB() - before;
        state.counters["widgets_left"] = double(QApplication::allWidgets().size() - widgetsBefore);
        state.counters["cells_left"] = double(frame.f.container->cellCount()) - double(cellsBefore);
    }
}

void everyDestination(benchmark::internal::Benchmark *b)
{
    for (int i = 0; i < kDestinations; ++i)
        b->Arg(i);
}

void everySettingsTab(benchmark::internal::Benchmark *b)
{
    for (int i = 0; i < settings::kSettingsTabCount; ++i)
        b->Arg(i);
}

} // namespace

BENCHMARK(firstVisit)->Apply(everyDestination)->Unit(benchmark::kMillisecond);
BENCHMARK(revisit)->Apply(everyDestination)->Unit(benchmark::kMillisecond);
BENCHMARK(firstTabVisit)->Apply(everySettingsTab)->Unit(benchmark::kMillisecond);
BENCHMARK(tabRevisit)->Apply(everySettingsTab)->Unit(benchmark::kMillisecond);
BENCHMARK(visitLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return runWidgetBenchmarks(argc, argv, true); }
