// Opening a CV of 200 entries (twenty in each of its ten sections) in the editor, from "/cv"
// on the engine double in-process, in a window 1280 × 800:
// - openToFirstPaint: from the press on the CV's Edit button until the Edit tab's fields
//   have painted (goal: under 50 ms), the document's read from the double included. Each
//   turn opens a CV of its own whose texts are new, since texts laid out once are kept;
// - the counter rss_growth_MiB: the resident memory with that CV open, once the editor has
//   settled (a second of events after the first paint, what is freed given back to the
//   system), over the same on the dashboard before the first CV was opened (goal: under 20).
// A turn whose editor never painted a field stops the benchmark with an error.
// Run on the offscreen platform unless another is set.
#include "cv/cv_api.h"
#include "cv/cv_documents_screen.h"
#include "cv/cv_editor.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/settings/preferences.h"
#include "kit/widgets/icon_button.h"
#include "shell/frame/app_frame.h"

#include "big_cv.h"
#include "cv_store.h"
#include "paints_inside.h"
#include "screen_fixture.h"

#include <QFile>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <malloc.h>

// Under callgrind (`valgrind --tool=callgrind --instr-atstart=no`), only the timed opening is
// counted; elsewhere these are no-ops.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <chrono>

using namespace tsy;
using namespace std::chrono_literals;
namespace bj = boost::json;

namespace {

double residentMiB()
{
    // What the allocator holds but no longer uses is not the editor's.
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Counts the paints of the widgets inside the Edit tab's scroll area (its fields and cards,
// not the area's own background), whichever editor is open.
struct EditTabPaints : QObject {
    int count = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(up);
            if (area && area->objectName() == QLatin1String("cvEditScroll")) {
                if (widget != area->viewport())
                    ++count;
                break;
            }
        }
        return false;
    }
};

void turn(std::chrono::milliseconds during)
{
    const auto until = std::chrono::steady_clock::now() + during;
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <class Done>
bool turnUntil(Done done, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

struct Opener {
    Opener()
    {
        shell::AppFrame::setAnimationsEnabled(false);
        cv::CvEditor::setAutosaveDelay(24h);
        kit::PreferencesStore(f.dir.filePath(QStringLiteral("preferences.json")))
            .setString(kit::prefkeys::whatsNewSeenVersion, QStringLiteral(TSY_APP_VERSION));
        // A page left is not kept: each turn opens "/cv" and its editor anew.
        f.container->setKeepUnwatchedFor(0ms);
        f.signIn();
        if (!f.show(kit::locations::dashboard()))
            qFatal("the dashboard did not show");
        turn(500ms);
        dashboardMiB = residentMiB();
        QCoreApplication::instance()->installEventFilter(&paints);
    }

    static Opener &instance()
    {
        static auto *opener = new Opener; // never destroyed: the double lives to the end of the run
        return *opener;
    }

    cv::CvDocumentsScreen *screen() { return f.page<cv::CvDocumentsScreen>(); }

    // "/cv" with one CV of 200 entries whose texts are new, its card shown.
    bool showList()
    {
        auto &cvs = f.server->data<enginedouble::CvDouble>();
        QStringList ids;
        for (const auto &document : cvs.documents())
            ids << document.id;
        for (const QString &id : ids)
            cvs.remove(id);
        const QString title = QStringLiteral("Big CV %1").arg(++opened);
        cvs.create(bj::object{{"title", title.toStdString()}, {"data", bigCv(20, 1000 * opened)}});
        // Made behind the program's back: the list is read again.
        f.container->invalidate(cv::cvDocumentsProvider);
        kit::goTo(*f.container, kit::locations::cvDocuments());
        return turnUntil([this, title] { return (card = cardTitled(title)) != nullptr; });
    }

    QWidget *cardTitled(const QString &title)
    {
        if (!screen() || screen()->editor())
            return nullptr;
        for (QWidget *found : screen()->findChildren<QWidget *>(QStringLiteral("CvDocumentCard")))
            for (QWidget *part : found->findChildren<QWidget *>())
                if (part->accessibleName() == title)
                    return found;
        return nullptr;
    }

    // Presses the card's Edit button and turns the loop until the Edit tab painted.
    bool open()
    {
        paints.count = 0;
        card->findChildren<kit::IconButton *>().at(0)->click();
        return turnUntil([this] { return paints.count > 0; });
    }

    void leave()
    {
        kit::goTo(*f.container, kit::locations::dashboard());
        turnUntil([this] { return f.location() == kit::locations::dashboard(); });
        turn(50ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    testing::ScreenFixture f;
    EditTabPaints paints;
    QWidget *card = nullptr;
    double dashboardMiB = 0;
    int opened = 0;
};

void openToFirstPaint(benchmark::State &state)
{
    Opener &o = Opener::instance();
    double growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!o.showList()) {
            state.ResumeTiming();
            state.SkipWithError("the CV list did not show");
            break;
        }
        state.ResumeTiming();
        CALLGRIND_START_INSTRUMENTATION;
        const bool painted = o.open();
        CALLGRIND_STOP_INSTRUMENTATION;
        state.PauseTiming();
        if (!painted) {
            state.ResumeTiming();
            state.SkipWithError("the Edit tab painted no field");
            break;
        }
        turn(1s);
        growth = residentMiB() - o.dashboardMiB;
        o.leave();
        state.ResumeTiming();
    }
    state.counters["rss_growth_MiB"] = growth;
}

} // namespace

BENCHMARK(openToFirstPaint)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return runWidgetBenchmarks(argc, argv, true); }
