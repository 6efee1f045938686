// The CV editor with a CV of 200 entries (twenty in each of its ten sections), opened from
// "/cv" on the engine double in-process:
// - keystrokeToRepaint: one key typed into an entry's field, until that field has painted
//   again (goal: under 16 ms, a frame); the autosave never fires during the run;
// - saveBody: the body of a save built from the working copy (buildCvData) and serialised
//   as it goes on the wire (goal: under 2 ms).
// Run on the offscreen platform unless another is set.
#include "cv/cv_api.h"
#include "cv/cv_documents_screen.h"
#include "cv/cv_edit_form.h"
#include "cv/cv_editor.h"
#include "cv/cv_section_editor.h"
#include "kit/forms/form_field.h"
#include "kit/navigation/locations.h"
#include "kit/settings/preferences.h"
#include "kit/widgets/icon_button.h"
#include "shell/frame/app_frame.h"

#include "big_cv.h"
#include "cv_store.h"
#include "paint_counter.h"
#include "paints_inside.h"
#include "screen_fixture.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tsy;
using namespace std::chrono_literals;
namespace bj = boost::json;

namespace {

struct Editor {
    Editor()
    {
        shell::AppFrame::setAnimationsEnabled(false);
        cv::CvEditor::setAutosaveDelay(24h);
        kit::PreferencesStore(f.dir.filePath(QStringLiteral("preferences.json")))
            .setString(kit::prefkeys::whatsNewSeenVersion, QStringLiteral(TSY_APP_VERSION));
        f.server->data<enginedouble::CvDouble>().create(bj::object{{"title", "Big CV"}, {"data", bigCv()}});
        f.signIn();
        if (!f.show(kit::locations::cvDocuments()))
            qFatal("the CV list did not show");
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        auto *screen = f.page<cv::CvDocumentsScreen>();
        while (!screen->findChild<QWidget *>(QStringLiteral("CvDocumentCard")) && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        screen->findChild<QWidget *>(QStringLiteral("CvDocumentCard"))->findChildren<kit::IconButton *>().at(0)->click();
        while (!(screen->editor() && screen->editor()->editContent()) && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        editor = screen->editor();
        if (!editor || !editor->editContent())
            qFatal("the editor did not show");
        // An entry's field in the middle of the form, scrolled into view: its card is made as
        // it comes near.
        cv::CvEditForm *form = editor->editForm();
        cv::CvSectionEditor *skills = form->section(QStringLiteral("skills"));
        auto *scroll = editor->findChild<QScrollArea *>(QStringLiteral("cvEditScroll"));
        const QPoint centre = skills->mapTo(form, skills->entryRect(10).center());
        scroll->ensureVisible(centre.x(), centre.y());
        while (!skills->isBuilt(10) && std::chrono::steady_clock::now() < deadline + 10s)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!skills->isBuilt(10))
            qFatal("the entry in view was not made");
        field = skills->entryCard(10)->findChild<kit::TextField *>(QStringLiteral("cvField_name"))->lineEdit();
        scroll->ensureWidgetVisible(field);
        field->setFocus();
        field->installEventFilter(&paints);
        settle();
    }

    static void settle()
    {
        const auto until = std::chrono::steady_clock::now() + 50ms;
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    static Editor &instance()
    {
        static auto *editor = new Editor; // never destroyed: the double lives to the end of the run
        return *editor;
    }

    testing::ScreenFixture f;
    cv::CvEditor *editor = nullptr;
    QLineEdit *field = nullptr;
    PaintCounter paints;
};

void keystrokeToRepaint(benchmark::State &state)
{
    Editor &e = Editor::instance();
    for (auto _ : state) {
        e.paints.count = 0;
        QTest::keyClick(e.field, Qt::Key_A);
        // A frame that never paints stops the benchmark rather than make it wait for ever.
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (e.paints.count == 0 && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (e.paints.count == 0) {
            state.SkipWithError("the field was not painted");
            break;
        }
        state.PauseTiming();
        if (e.field->text().size() > 40)
            e.field->setText(QStringLiteral("name"));
        state.ResumeTiming();
    }
    if (e.editor->saveState() != cv::CvSaveState::dirty)
        state.SkipWithError("the keystrokes did not reach the working copy");
}

void saveBody(benchmark::State &state)
{
    const bj::object working = bigCv();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const bj::object body = cv::cvSaveBody(QStringLiteral("Big CV"), QStringLiteral("ats_classic"), QStringLiteral("en"), working);
        const std::string wire = bj::serialize(body);
        bytes = wire.size();
        benchmark::DoNotOptimize(wire.data());
    }
    state.counters["body_KiB"] = double(bytes) / 1024.0;
}

} // namespace

BENCHMARK(keystrokeToRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(saveBody)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return runWidgetBenchmarks(argc, argv, true); }
