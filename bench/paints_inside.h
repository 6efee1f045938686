// What the widget benches share: the count of paints inside a part, which stops a benchmark
// whose frame painted none of it, and one settled paint of a widget.
#pragma once

#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

// Counts the paint events of the widgets inside `root` (not of `root` itself, which a
// repaint paints whatever became of its content), for as long as it lives.
struct PaintsInside : QObject {
    explicit PaintsInside(QWidget *root) : root(root) { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintsInside() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched != root && watched->isWidgetType()
            && root->isAncestorOf(static_cast<QWidget *>(watched)))
            ++count;
        return false;
    }
    // Nothing inside painted since the last call: the benchmark stops with an error.
    bool none(benchmark::State &state)
    {
        const bool nothing = count == 0;
        count = 0;
        if (nothing)
            state.SkipWithError("nothing of the screen was painted");
        return nothing;
    }
    QWidget *root;
    int count = 0;
};

// With TSY_BENCH_STUB_PAINT set, no widget paints: each one has its updates turned off as it is
// polished, so Qt sends it no paint event at all (a program that stopped painting). Every paint
// benchmark must then stop with its error rather than report a faster frame. Called in main,
// after the QApplication is made.
struct PaintStub : QObject {
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType())
            static_cast<QWidget *>(watched)->setUpdatesEnabled(false);
        return false;
    }
};
inline void stubPaintingWhenAsked()
{
    if (!qEnvironmentVariableIsSet("TSY_BENCH_STUB_PAINT"))
        return;
    static PaintStub stub;
    QCoreApplication::instance()->installEventFilter(&stub);
}

// Posted events and the window system's (the expose of a window just shown: until it comes,
// a repaint draws nothing).
inline void settleEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One frame of `w` as the event loop makes it: the layout requests, then all of `w` painted
// once into the backing store (the expose of a window just shown and the update coalesce).
// Painting it again on top with repaint() would charge each frame twice.
inline void settledPaint(QWidget &w)
{
    w.update();
    settleEvents();
}

// The main of a widget bench: the offscreen platform unless another is set, painting stubbed
// out when asked, English and the light theme, then the benchmarks. With `leaveToTheEnd`, the
// process ends at once after them: what the benches made and never destroy (a fixture with its
// engine double) is left to the process's end rather than outlive the application.
inline int runWidgetBenchmarks(int argc, char **argv, bool leaveToTheEnd = false)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    stubPaintingWhenAsked();
    tsy::text::Localization::instance().setLanguage(tsy::text::Language::English);
    tsy::kit::ThemeManager::instance().apply(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (leaveToTheEnd) {
        // _Exit flushes nothing: the last results, still in stdout's buffer when it is a pipe,
        // would be lost.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(0);
    }
    return 0;
}
