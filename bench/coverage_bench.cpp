// SPDX-License-Identifier: GPL-3.0-or-later
// The coverage window's full drawing and one cursor step with the most
// realizations the estimates buffer holds (N 14, M 2049: 28686 samples),
// on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "core/averaging.h"
#include "ui/results/gistogr.h"
#include "ui/main/mainwindow.h"
#include "ui/common/messages.h"
#include "ui/results/placement.h"
#include "core/state.h"
#include "ui/common/style.h"

using namespace estlab;

namespace {

// The window keeps a reference to the state, so the state is declared first and outlives it.
struct Bench {
    std::unique_ptr<ExperimentState> state = std::make_unique<ExperimentState>();
    std::unique_ptr<MainWindow> main;
    // Borrowed from main, which the destructor resets; not to be used after that.
    GistoGR* window = nullptr;
    int messages = 0;

    Bench() {
        // Installed before the main window is built, so a message raised during construction is
        // counted too.
        SetMessageHandler([this](QWidget*, const QString&) { ++messages; });
        main = std::make_unique<MainWindow>(*state, StartupOptions{1, ESTLAB_DATA_DIR});
        main->showMaximized();
        state->SampleCount = 14;
        state->RealizationCount = 2049;
        state->SampleStep = 1;
        SetConfidenceFactor(*state, "0,8");
        RunAveraging(*state);
        state->DisplayMode = ModeCoverageConfidence;
        window = main->loadCoverageWindow();
        window->showAndDraw();
        // Handles the events pending from opening the window here, so they do not fall into the
        // first timed iteration.
        QCoreApplication::processEvents();
    }
    ~Bench() {
        // The window goes first, while the handler, which captures this object, is still installed
        // and its counter alive.
        main.reset();
        SetMessageHandler(nullptr);
    }
};

void BM_DrawCoverageM2049(benchmark::State& bs) {
    Bench b;
    for (auto _ : bs) {
        b.window->drawCoverage();
        benchmark::DoNotOptimize(b.window->picture().constBits());
    }
    // Checked once after the loop; a message from the set-up also fails the run.
    if (b.messages) bs.SkipWithError("the drawing failed");
    bs.counters["picture_px"] = b.window->picture().width() * b.window->picture().height();
}

void BM_StepCursorM2049(benchmark::State& bs) {
    Bench b;
    CursorStep step = CursorStep::Right;
    // Steps 1 to 7 go right, 8 to 15 left, 16 to 23 right, so the net offset stays between -1 and
    // +7.
    int steps = 0;
    for (auto _ : bs) {
        // Back and forth around the middle, so the bin stays in range.
        if (++steps % 8 == 0) step = step == CursorStep::Right ? CursorStep::Left : CursorStep::Right;
        b.window->stepCursor(step);
        benchmark::DoNotOptimize(b.window->picture().constBits());
    }
    if (b.messages) bs.SkipWithError("the drawing failed");
}

}  // namespace

BENCHMARK(BM_DrawCoverageM2049)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepCursorM2049)->Unit(benchmark::kMillisecond);
