// SPDX-License-Identifier: GPL-3.0-or-later
// A probe that scripts/bench loads into the real estlab executable with
// LD_PRELOAD, so the program is timed and measured exactly as it is shipped.
// What it does is chosen by ESTLAB_PROBE:
//   startup  prints the monotonic time at which the main window has been
//            painted for the first time, then ends the process;
//   drive    prints that time too, then runs the heaviest commands of a lesson
//            through the window's own controls and prints the resident
//            memory after each, then ends the process.
// Every line it prints starts with "estlab-probe". A message box the program
// opens is closed and printed, so a refused command cannot hang the run.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace {

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// VmRSS and VmHWM of this process, in kB.
std::pair<long, long> residentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    long rss = -1, hwm = -1;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) rss = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0) hwm = std::atol(line.c_str() + 6);
    }
    return {rss, hwm};
}

void report(const char* what, const QString& readout = {}) {
    const auto [rss, hwm] = residentKb();
    std::printf("estlab-probe %s rss_kb=%ld hwm_kb=%ld", what, rss, hwm);
    if (!readout.isEmpty()) std::printf(" readout=\"%s\"", readout.toUtf8().constData());
    std::printf("\n");
    std::fflush(stdout);
}

[[noreturn]] void finish(int status) {
    std::fflush(stdout);
    _exit(status);
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class Probe : public QObject {
public:
    explicit Probe(bool drive) : drive_(drive) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* window = qobject_cast<QMainWindow*>(static_cast<QWidget*>(watched)->window());
            if (window) {
                painted_ = true;
                main_ = window;
                // Queued, so it runs once the whole paint pass has finished.
                QMetaObject::invokeMethod(this, [this] { afterFirstPaint(); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void afterFirstPaint() {
        std::printf("estlab-probe painted_ns=%lld\n", monotonicNs());
        report("after=start-up");
        if (!drive_) finish(0);
        closeMessageBoxes();
        runLesson();
    }

    // Message boxes are modal: a timer, which also runs inside their own
    // event loop, closes them.
    void closeMessageBoxes() {
        auto* boxes = new QTimer(this);
        connect(boxes, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                std::printf("estlab-probe message=\"%s\"\n", box->text().toUtf8().constData());
                ++messages_;
                box->close();
            }
        });
        boxes->start(20);
    }

    template <typename T>
    T* control(const char* name) {
        T* c = main_->findChild<T*>(QString::fromLatin1(name));
        if (!c) {
            std::printf("estlab-probe missing=%s\n", name);
            finish(1);
        }
        return c;
    }

    void type(const char* list, const char* text) { control<QComboBox>(list)->setEditText(QString::fromUtf8(text)); }
    void click(const char* button) {
        control<QAbstractButton>(button)->click();
        settle(300);
    }

    // The largest runs and pictures the program makes in one sitting.
    void runLesson() {
        type("ComN", "256");
        type("ComM", "120");
        click("StartCommand");
        report("after=averaging-N256-M120", control<QLabel>("FRM1Label7")->text());
        click("OptYsred");
        report("after=chart-mean-30720", control<QLabel>("Label14")->text());
        click("OptSpectr");
        click("OptSigYsr");
        click("OptSpecSR");
        report("after=spectra-and-signals");
        type("ComN", "14");
        type("ComM", "2049");
        click("StartCommand");
        click("OptGistoGR");
        report("after=coverage-M2049", control<QLabel>("FRM1Label7")->text());
        type("ComN", "256");
        type("ComM", "512");
        control<QAction>("menyC_K_O_n")->trigger();
        click("C_K_O_Command");
        click("OptS_K_O");
        report("after=study-n-N256-M512");
        finish(messages_ ? 1 : 0);
    }

    bool drive_;
    bool painted_ = false;
    int messages_ = 0;
    QMainWindow* main_ = nullptr;
};

void installProbe() {
    const QByteArray mode = qgetenv("ESTLAB_PROBE");
    if (mode != "startup" && mode != "drive") return;
    auto* probe = new Probe(mode == "drive");
    probe->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
