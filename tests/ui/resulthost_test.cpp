// SPDX-License-Identifier: GPL-3.0-or-later
// The result windows on a bench of their own: no main window, only a host
// that records what they write and tells them where to lie.

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "core/theory.h"
#include "ui/platform/chart.h"
#include "tests/ui/fixed_messages.h"
#include "ui/common/messages.h"
#include "ui/results/chartmenu.h"
#include "ui/results/gistogr.h"
#include "ui/results/grform.h"
#include "ui/results/placement.h"
#include "ui/results/resulthost.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace estlab {
namespace {

class FakeHost final : public ResultHost {
public:
    ExperimentState& state() override { return *experiment; }
    BenchSession& session() override {
        if (!bench) bench = std::make_unique<BenchSession>(*experiment, folder);
        return *bench;
    }
    QRect screenArea() const override { return area; }
    QMargins frameMargins() const override { return margins; }
    void showReadout(WindowReadout readout, const QString& text) override { readouts[readout] = text; }
    void closeCoverageWindow() override { ++coverageClosed; }
    ChartContent chartToDraw() override { return ChartOf(*experiment); }
    RunParameters signalRun() const override {
        RunParameters run;
        run.kindText = signalKind;
        run.signal = 1;
        run.signalCorrelationTime = signalTau;
        run.correlationTime = signalTau;
        return run;
    }
    std::optional<RunParameters> averagingRun() const override { return averaging; }
    std::vector<RunParameters> studyCurves() const override { return curves; }
    std::filesystem::path coefficientDir() const override { return folder; }
    std::optional<int> variant() const override { return labVariant; }

    std::unique_ptr<ExperimentState> experiment = std::make_unique<ExperimentState>();
    // FRM1Pic's 6030 × 4200 twips, somewhere on the screen.
    QRect area{130, 95, 402, 280};
    QMargins margins{5, 24, 5, 5};
    std::map<WindowReadout, QString> readouts;
    int coverageClosed = 0;
    std::string signalKind = "Равномерный";
    std::optional<RunParameters> averaging;
    std::vector<RunParameters> curves;
    std::filesystem::path folder = ESTLAB_DATA_DIR;
    std::int16_t signalTau = 0;
    std::optional<int> labVariant;
    std::unique_ptr<BenchSession> bench;
};

class ResultHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageHandler([this](QWidget*, const QString& t) { shown << t; });
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMessageHandler(nullptr);
    }

    FakeHost host;
    QStringList shown;
};

// Before it is shown a result window takes the host's frame for its own;
// once the window system has framed it (none on this platform), it is laid
// again so that its outer frame covers the place exactly.
TEST_F(ResultHostTest, BothWindowsLieOverTheHostsScreenArea) {
    // 6030 + 65 and 4200 + 45 twips at 15 twips a pixel.
    const QRect outer(130, 95, 406, 283);
    ASSERT_EQ(ResultWindowPlace(host), outer);
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<GrForm>(host));
    windows.push_back(std::make_unique<GistoGR>(host));
    for (const auto& w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(w->geometry(), outer.marginsRemoved(host.margins));
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->frameGeometry() == outer; })) << w->frameGeometry().x();
    }
}

TEST_F(ResultHostTest, TheChartWindowWritesItsPointsPerSetAndClosesTheCoverageWindow) {
    ExperimentState& s = *host.experiment;
    for (int i = 0; i < 300; ++i) s.SignalBuffer[i] = 0.5f * i - 20.0f;
    s.DisplayMode = ModeSignal;
    s.PointCount = 300;
    GrForm form(host);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.drawGraph();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(host.readouts, (std::map<WindowReadout, QString>{{WindowReadout::Points, "300"}}));
    EXPECT_EQ(host.coverageClosed, 1);
    EXPECT_EQ(form.chartAdapter()->model().values.size(), 300u);
    EXPECT_EQ(form.chartAdapter()->model().values[299], s.SignalBuffer[299]);

    // A drawing that fails writes nothing to the bench.
    host.readouts.clear();
    s.PointCount = 31000;
    form.drawGraph();
    EXPECT_EQ(shown, QStringList{kDrawing});
    EXPECT_TRUE(host.readouts.empty());
}

// The coverage window's three read-outs go to the host, from the state the
// host holds: three estimates around the true mean 4, the cursor on it.
TEST_F(ResultHostTest, TheCoverageWindowWritesItsThreeReadouts) {
    ExperimentState& s = *host.experiment;
    s.TrueMean = 4;
    s.RealizationCount = s.AveragedRealizationCount = 3;
    const float estimates[] = {4.0f, 6.0f, 2.0f};
    for (int i = 0; i < 3; ++i) s.MeanEstimates[i] = estimates[i];
    for (int b = 0; b < 64; ++b) s.EstimateHistogram[b] = static_cast<std::int16_t>(b + 1);
    s.EstimateSko = 1;
    s.DisplayMode = ModeCoverage1;
    GistoGR w(host);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.drawCoverage();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(host.readouts, (std::map<WindowReadout, QString>{{WindowReadout::CoveredShare, "33,3333333333333"},
                                                         {WindowReadout::CursorValue, "4"},
                                                         {WindowReadout::BinCount, "32"}}));
    w.stepCursor(CursorStep::Right);
    EXPECT_EQ(host.readouts[WindowReadout::CursorValue], "4,5");
    EXPECT_EQ(host.coverageClosed, 0);
}

// The exported notes name the run whose results the display shows, not what
// the lists show now: the signal for its displays, the last averaging for
// the averaged ones (with the signal's own correlation time where the run
// read another), each study for its curve.
TEST_F(ResultHostTest, ExportNotesNameTheRunTheDisplayShows) {
    host.signalTau = 100;
    host.experiment->TaskMode = TaskSkoVsN;
    host.experiment->MultiCurve = 1;
    RunParameters averaging;
    averaging.task = TaskAveraging;
    averaging.kindText = KindGaussianText;
    averaging.signalCorrelationTime = 10;
    averaging.correlationTime = 30;
    averaging.sampleCount = 16;
    averaging.realizationCount = 256;
    averaging.step = 4;
    averaging.betaText = "0,98";
    averaging.confidenceFactor = 2.325f;
    RunParameters first = averaging, second = averaging;
    first.task = second.task = TaskSkoVsN;
    first.correlationTime = 10;
    first.realizationCount = 64;
    first.step = 1;
    second.sampleCount = 32;
    second.step = 2;
    struct Case {
        const char* name;
        DisplayCode shown;
        bool averaged;
        QStringList present, absent;
    };
    const std::vector<Case> cases{
        {"averaged", ModeMean, true,
         {"Окно: ОКНО", "Задание: Усреднение", "Вид сигнала: Гауссов", "Время корреляции: 30",
          "Время корреляции, с которым получен сигнал: 10", "N (отсчетов в реализации): 16",
          "M (число реализаций): 256", "Шаг между отсчетами: 4", "Доверительная вероятность: 0,98",
          "Коэффициент для доверительной вероятности: 2,325"},
         {"Несколько графиков: кривых 2"}},
        {"coverage", ModeCoverage2, true, {"N (отсчетов в реализации): 16", "Доверительная вероятность: 0,98"}, {}},
        {"no averaging yet", ModeMean, false,
         {"N (отсчетов в реализации): —", "M (число реализаций): —", "Доверительная вероятность: —"}, {}},
        {"signal", ModeSignal, true,
         {"Задание: Зависимость С.К.О. от N", "Вид сигнала: Равномерный", "Время корреляции: 100",
          "N (отсчетов в реализации): —", "Доверительная вероятность: —"},
         {"Время корреляции, с которым получен сигнал: 10"}},
        {"curves", ModeSko, true,
         {"Задание: Зависимость С.К.О. от N", "Время корреляции: 30", "N (отсчетов в реализации): 32",
          "Несколько графиков: кривых 2", "Кривая 1: N 1…16, M 64, шаг 1, τ 10",
          "Кривая 2: N 1…32, M 256, шаг 2, τ 30"},
         {"Доверительная вероятность: 0,98"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.averaging = c.averaged ? std::optional<RunParameters>(averaging) : std::nullopt;
        host.curves = {first, second};
        const QStringList notes = ExperimentNotes(host, QStringLiteral(" ОКНО "), c.shown);
        for (const QString& line : c.present) EXPECT_TRUE(notes.contains(line)) << line.toStdString();
        for (const QString& line : c.absent) EXPECT_FALSE(notes.contains(line)) << line.toStdString();
    }
}

// Every export names the lab's variant, so a teacher can match a file to a
// student's key.
TEST_F(ResultHostTest, ExportNotesNameTheVariant) {
    struct Case {
        std::optional<int> variant;
        QString line;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, "Вариант: без варианта"}, {1, "Вариант: 1"},
                                           {9999, "Вариант: 9999"}}) {
        SCOPED_TRACE(c.line.toStdString());
        host.labVariant = c.variant;
        const QStringList notes = ExperimentNotes(host, QStringLiteral("ОКНО"), ModeMean);
        EXPECT_EQ(notes.filter(QStringLiteral("Вариант")), QStringList{c.line});
        EXPECT_EQ(notes.indexOf(c.line), notes.indexOf(QRegularExpression("^Дата: .*")) + 1);
    }
}

// The theory curve reads the coefficient file of the signal's own
// correlation time from the host's folder.
TEST_F(ResultHostTest, TheTheoryCurveReadsTheHostsCoefficientFolder) {
    ExperimentState& s = *host.experiment;
    for (int i = 0; i < SignalLength; ++i) s.SignalBuffer[i] = static_cast<float>(i % 7);
    s.TaskMode = TaskSkoVsN;
    s.StudyStep = 1;
    GrForm form(host);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    QString why;

    host.signalTau = 0;
    EXPECT_FALSE(form.theoryCurve(16, why));
    EXPECT_EQ(why, QStringLiteral("Теоретическая кривая строится для гауссова сигнала."));

    host.signalTau = 10;
    const auto curve = form.theoryCurve(16, why);
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->size(), 16u);
    // One sample alone spreads as the signal does.
    EXPECT_NEAR(curve->front(), std::sqrt(SignalVariance(s)), 1e-4);

    host.folder = std::filesystem::path(ESTLAB_DATA_DIR) / "no such folder";
    EXPECT_FALSE(form.theoryCurve(16, why));
    EXPECT_TRUE(why.contains(QStringLiteral("файл коэффициентов"))) << why.toStdString();

    // A FIFO in the file's place is refused at once, as by the generator,
    // instead of waiting for a writer that never comes.
    const std::filesystem::path fifoDir =
        std::filesystem::temp_directory_path() / ("estlab-theory-fifo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(fifoDir);
    ASSERT_EQ(::mkfifo((fifoDir / "10").c_str(), 0600), 0);
    host.folder = fifoDir;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(form.theoryCurve(16, why));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(why.contains(QStringLiteral("файл коэффициентов"))) << why.toStdString();
    std::filesystem::remove_all(fifoDir);
}

}  // namespace
}  // namespace estlab
