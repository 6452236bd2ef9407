// SPDX-License-Identifier: GPL-3.0-or-later
// The main window from its construction to its first painted frame, with the
// real coefficient folder: seeding, the lists, the true mean, the first
// signal, the layout and the paint. The application itself is already
// running here; scripts/bench times the whole process start on the real
// executable as well. Budget: 500 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <chrono>
#include <memory>

#include "ui/main/mainwindow.h"
#include "ui/common/messages.h"
#include "core/state.h"

using namespace estlab;

namespace {

constexpr qint64 kGiveUpMs = 5000;

// Notes the first paint of any widget of one window.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            seen = true;
        }
        return false;
    }

private:
    QWidget* window_;
};

using Clock = std::chrono::steady_clock;

void BM_StartUpToFirstPaint(benchmark::State& bs) {
    int messages = 0;
    SetMessageHandler([&messages](QWidget*, const QString&) { ++messages; });
    for (auto _ : bs) {
        auto state = std::make_unique<ExperimentState>();
        const auto start = Clock::now();
        auto main = std::make_unique<MainWindow>(*state, StartupOptions{1, ESTLAB_DATA_DIR});
        FirstPaint watch(main.get());
        main->showMaximized();
        QElapsedTimer t;
        t.start();
        // Each turn of the loop ends after a whole paint pass, so the window
        // is fully painted once the first paint has been seen.
        while (!watch.seen && t.elapsed() < kGiveUpMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        bs.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        const bool painted = watch.seen;
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!painted) {
            bs.SkipWithError("the main window was not painted");
            break;
        }
    }
    if (messages) bs.SkipWithError("start-up showed a message");
    SetMessageHandler(nullptr);
}

}  // namespace

BENCHMARK(BM_StartUpToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);
