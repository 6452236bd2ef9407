// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window with its largest chart, the mean estimates of 120
// realizations of 256 samples (30720 values fed, 16 curves shown), from
// showGraph to a painted window, on the offscreen platform. Budget: 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QPointer>

#include <chrono>
#include <memory>

#include "core/averaging.h"
#include "ui/platform/chart.h"
#include "ui/results/grform.h"
#include "ui/main/mainwindow.h"
#include "ui/common/messages.h"
#include "core/state.h"
#include "ui/common/style.h"

using namespace estlab;

namespace {

constexpr qint64 kGiveUpMs = 5000;

// Counts the paints of a chart window's surface that show a finished drawing.
class PaintWatch : public QObject {
public:
    int paints = 0;

    void attach(GrForm* form) {
        if (chart_ == form->chartAdapter()) return;
        chart_ = form->chartAdapter();
        chart_->findChild<QChartView*>()->viewport()->installEventFilter(this);
        paints = 0;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && chart_ && chart_->model().drawn) ++paints;
        return false;
    }

private:
    QPointer<ChartAdapter> chart_;
};

struct Bench {
    std::unique_ptr<ExperimentState> state = std::make_unique<ExperimentState>();
    std::unique_ptr<MainWindow> main;
    PaintWatch watch;
    int messages = 0;

    explicit Bench(DisplayCode mode) {
        SetMessageHandler([this](QWidget*, const QString&) { ++messages; });
        main = std::make_unique<MainWindow>(*state, StartupOptions{1, ESTLAB_DATA_DIR});
        main->showMaximized();
        AverageFromTexts(*state, {"256", "120", "1", "0,9"});
        state->DisplayMode = mode;
    }
    ~Bench() {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMessageHandler(nullptr);
    }

    // What a display choice stores before it calls showGraph.
    void choose() {
        state->PointCount = state->DisplayMode == ModeMean ? static_cast<std::int16_t>(state->SampleCount) : 512;
    }

    // The main window active and nothing pending, as when the student clicks
    // a display choice; an open chart window holds no drawing.
    bool settle() {
        main->activateWindow();
        QElapsedTimer t;
        t.start();
        while (QApplication::activeWindow() != main.get() && t.elapsed() < kGiveUpMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (GrForm* form = main->graphWindow()) form->chartAdapter()->begin();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        watch.paints = 0;
        return QApplication::activeWindow() == main.get();
    }

    // Runs events until the chart window has painted a finished drawing.
    bool waitPainted() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kGiveUpMs) {
            if (GrForm* form = main->graphWindow()) watch.attach(form);
            if (watch.paints > 0) return true;
            // One turn of the event loop, which also deletes what a drawing
            // left for deletion.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return false;
    }
};

using Clock = std::chrono::steady_clock;

// One measured display choice: from the main window active again to the
// chart painted. False (with the reason given to the benchmark) ends the run.
bool timeShowGraph(benchmark::State& bs, Bench& b) {
    if (!b.settle()) {
        bs.SkipWithError("the main window did not become active");
        return false;
    }
    b.choose();
    const auto start = Clock::now();
    b.main->showGraph();
    const bool painted = b.waitPainted();
    bs.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!painted) bs.SkipWithError("no painted drawing");
    return painted;
}

// The chart window already open: the student chooses the display again.
void runOpen(benchmark::State& bs, DisplayCode mode) {
    Bench b(mode);
    b.choose();
    b.main->showGraph();
    if (!b.waitPainted()) bs.SkipWithError("the first drawing was not painted");
    for (auto _ : bs) {
        if (!timeShowGraph(bs, b)) break;
    }
    if (b.messages) bs.SkipWithError("the drawing failed");
    bs.counters["values"] = static_cast<double>(b.main->graphWindow()->chartAdapter()->model().values.size());
}

// The chart window loaded anew, as after a coverage display or "Сброс".
void runLoaded(benchmark::State& bs, DisplayCode mode) {
    Bench b(mode);
    for (auto _ : bs) {
        b.main->unloadGraphWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!timeShowGraph(bs, b)) break;
    }
    if (b.messages) bs.SkipWithError("the drawing failed");
}

// drawGraph alone on the open window, without the paint that follows.
void BM_DrawGraphMean30720(benchmark::State& bs) {
    Bench b(ModeMean);
    b.choose();
    b.main->showGraph();
    if (!b.waitPainted()) bs.SkipWithError("the first drawing was not painted");
    GrForm* form = b.main->graphWindow();
    for (auto _ : bs) {
        b.choose();
        form->drawGraph();
        bs.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bs.ResumeTiming();
    }
    if (b.messages) bs.SkipWithError("the drawing failed");
}

void BM_ShowGraphOpenMean30720(benchmark::State& bs) { runOpen(bs, ModeMean); }
void BM_ShowGraphLoadMean30720(benchmark::State& bs) { runLoaded(bs, ModeMean); }
void BM_ShowGraphOpenSpectrum(benchmark::State& bs) { runOpen(bs, ModeSpectrum); }

}  // namespace

BENCHMARK(BM_DrawGraphMean30720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowGraphOpenMean30720)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowGraphLoadMean30720)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowGraphOpenSpectrum)->UseManualTime()->Unit(benchmark::kMillisecond);
