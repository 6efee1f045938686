// The profile chooser with 10,000 profiles: from the /auth/profiles answer (its bytes
// read and the sign-in state published) to the first paint of the welcome page, in ms.
// The goal is under 100 ms. A second case gives one profile a name of 10 MB.
#include "accounts/accounts_api.h"
#include "accounts/auth_controller.h"
#include "accounts/welcome_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <boost/json.hpp>

namespace {

using namespace tsy;

std::string profilesAnswer(int count, qsizetype longName)
{
    boost::json::array items;
    for (int i = 0; i < count; ++i) {
        const std::string name = i == 1 && longName > 0 ? std::string(std::size_t(longName), 'n') : "Profile " + std::to_string(i);
        items.push_back(boost::json::object{{"id", "p" + std::to_string(i)}, {"display_name", name}, {"locale", nullptr},
                                            {"last_login_at", nullptr}});
    }
    return boost::json::serialize(boost::json::object{{"items", std::move(items)}});
}

// Paints are noted by an event filter on the page.
struct PaintWatch : QObject {
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

void chooserFirstPaint(benchmark::State &state)
{
    QTemporaryDir data;
    qputenv("TSY_DATA_DIR", data.path().toUtf8());
    const std::string answer = profilesAnswer(int(state.range(0)), qsizetype(state.range(1)));
    for (auto _ : state) {
        cells::Container container;
        auto controller = container.notifier(accounts::authStateProvider); // no engine: no reads of its own
        QElapsedTimer timer;
        timer.start();
        const auto profiles = accounts::readLocalProfiles(boost::json::parse(answer).as_object());
        controller->publish(accounts::SignedOutState{profiles});
        accounts::WelcomeScreen page(container);
        PaintWatch watch;
        page.installEventFilter(&watch);
        page.resize(1280, 800);
        page.show();
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    qunsetenv("TSY_DATA_DIR");
}
BENCHMARK(chooserFirstPaint)
    ->Args({10000, 0})
    ->Args({10000, 10 * 1024 * 1024})
    ->ArgNames({"profiles", "long_name_bytes"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
