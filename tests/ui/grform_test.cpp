// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window: what each display hands to the chart, the counts it
// shows in Label14, its layout, its events and its failures.

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "core/averaging.h"
#include "core/benchsession.h"
#include "ui/platform/chart.h"
#include "ui/results/chartmenu.h"
#include "tests/ui/fixed_messages.h"
#include "ui/results/gistogr.h"
#include "ui/results/grform.h"
#include "core/numtext.h"
#include "core/spectrum.h"
#include "tests/ui/window_fixture.h"

namespace estlab {
namespace {

// Only the spread chart marks its points.
const ChartLook kPlain{false};
const ChartLook kMarked{true};

// Converts the leading entries to 32-bit floats, so the double StudyResults and the float buffers
// can both be compared exactly with ChartModel::values. The caller must keep count within the
// buffer, as b[i] is read without a check.
template <typename Buffer>
std::vector<float> first(const Buffer& b, int count) {
    std::vector<float> out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<float>(b[i]));
    return out;
}

// Distinct values in every buffer a display reads; StudyResults holds values
// that a 32-bit float cannot hold exactly.
void fillBuffers(ExperimentState& s) {
    // Each buffer follows a formula of its own, so a display that reads the wrong buffer, or
    // starts at the wrong entry, gives values that fail the exact comparisons.
    for (int i = 0; i < static_cast<int>(LongBuffer); ++i) {
        s.SignalBuffer[i] = 0.25f * i - 100.0f;
        s.AveragedSignal[i] = 1000.0f - 0.5f * i;
        // The remainder repeats after 97 entries, which no curve length used here divides evenly,
        // so neighbouring realizations differ: entry 0 is 0.125 and entry 256 is 62.125, as 256 -
        // 2 * 97 = 62. The added 0.125 keeps zeros out.
        s.RunningMeans[i] = static_cast<float>(i % 97) + 0.125f;
        s.RunningVariances[i] = 2.0f * i + 1.0f;
        s.StudyResults[i] = 0.1 * i + 1.0 / 3.0;
    }
    // Counting from i + 1 keeps bin 0 above zero, so it cannot be mistaken for the zero points
    // that the distribution display puts before the first bin.
    for (int i = 0; i < static_cast<int>(ShortBuffer); ++i) s.ProcessHistogram[i] = 0.001f * (i + 1);
}

// The first 77 bins of the spectrum of 12 segments of 512 samples.
std::vector<float> spectrumOf(const ExperimentState& s, bool averaged) {
    // The expected bins come from the same SpectrumDensity call with 512 given as the segment
    // length, so comparisons with them check the choice of source, the segment length and the cut
    // at 77 bins, not the estimate's own arithmetic.
    std::vector<float> bins = SpectrumDensity(averaged ? s.AveragedSignal : s.SignalBuffer, 512);
    bins.resize(77);
    return bins;
}

class GrFormTest : public MainWindowTest {
protected:
    // The order matters: the chart window must be the active one before a test starts, or a late
    // activation could fall into the test and draw. The message list is emptied last, so messages
    // from the opening do not count against the test.
    void SetUp() override {
        MainWindowTest::SetUp();
        open();
        form = window->loadGraphWindow();
        form->show();
        ASSERT_TRUE(becomesActive(form));
        shown.clear();
    }

    const ChartModel& chart() const { return form->chartAdapter()->model(); }
    // The data the chart window exports (the bench session's file), without
    // its notes.
    QString exportedCsv() const {
        const std::optional<ChartContent> shown = window->session().chartShown();
        return shown ? QString::fromStdString(ChartCsvOf(*shown, {})) : QString();
    }
    QString label14() const { return ui().pointsReadout->text(); }
    QChart* qchart() const { return form->chartAdapter()->findChild<QChartView*>()->chart(); }

    // Sets the fields a display reads.
    void prepare(DisplayCode mode, std::int16_t pointCount, std::int32_t n = 256, std::int32_t m = 120) {
        // TaskMode, MultiCurve, CurveCount and TrueMean are not set here. They keep the value of
        // an earlier step, so a test whose display depends on them must set them itself.
        state->DisplayMode = mode;
        state->PointCount = pointCount;
        state->SampleCount = n;
        state->RealizationCount = m;
        // The sizes stand for those of the run shown, too.
        state->AveragedSampleCount = n;
        state->AveragedRealizationCount = m;
        state->VarianceRealizationCount = m;
        state->StudySampleCount = n;
        state->StepStudySampleCount = n;
    }

    // Waits until the widget is the application's active window. (A window
    // counts as active for QTest while one of its own windows is.)
    static bool becomesActive(QWidget* w) {
        // Returns false when the wait times out, which is why callers wrap it in an assertion.
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
    }

    // Makes the main window the active one, so that the chart window's next
    // activation is a real one.
    void activateMain() {
        // Activating a window that is already active brings no new activation event, so tests move
        // the focus here before they activate the chart window again. A failed assertion here
        // leaves this helper but does not end the calling test.
        window->activateWindow();
        ASSERT_TRUE(becomesActive(window.get()));
    }

    // Becomes null by itself when the window is deleted. Tests that go through the main window's
    // controls fetch the pointer again from graphWindow().
    QPointer<GrForm> form;
};

TEST_F(GrFormTest, EveryDisplayHandsItsBlockToTheChart) {
    struct Case {
        const char* what;
        std::function<void(ExperimentState&)> setUp;
        std::function<std::vector<float>(const ExperimentState&)> values;  // fed in order
        QString title, xTitle, yTitle;
        ChartKind kind;
        int sets, pointsPerSet, step;
        float halfStep;
        int labels;
        ChartLook look;
        int pointCountAfter;
        QStringList names;
    };
    auto sko = [](TaskCode task, std::int16_t multi, std::int16_t curves, std::int16_t entry, std::int32_t n) {
        return [=](ExperimentState& s) {
            s.DisplayMode = ModeSko;
            s.TaskMode = task;
            s.MultiCurve = multi;
            s.CurveCount = curves;
            s.PointCount = entry;
            s.StudySampleCount = n;
        };
    };
    const QString sampled = QStringLiteral("РЕАЛИЗАЦИЯ СИГНАЛА");
    const QString averagedSampled = QStringLiteral("РЕАЛИЗАЦИЯ УСРЕДНЕНОГО СИГНАЛА");
    const QString spectrum = QStringLiteral("ПЛОТНОСТЬ СПЕКТРА МОЩНОСТИ РЕАЛИЗАЦИИ СИГНАЛА");
    const QString averagedSpectrum = QStringLiteral("ПЛОТНОСТЬ СПЕКТРА МОЩНОСТИ УСРЕДНЕНОГО СИГНАЛА");
    const QString distribution = QStringLiteral("ОЦЕНКА ВЕРОЯТНОСТНОГО РАСПРЕДЕЛЕНИЯ (гистограмма процесса)");
    const QString variance = QStringLiteral("ОЦЕНКА ДИСПЕРСИИ ОЦЕНКИ СРЕДНЕГО СИГНАЛА");
    const QString mean = QStringLiteral("ОЦЕНКА СРЕДНЕГО СИГНАЛА");
    const QString spread = QStringLiteral("СРЕДНЕ-КВАДРАТИЧЕСКОЕ ОТКЛОНЕНИЕ");
    const QString skoTitle = QStringLiteral("C.K.O. оценки");

    const std::vector<Case> cases = {
        {"source signal, 512 points", [](ExperimentState& s) { s.DisplayMode = ModeSignal; s.PointCount = 512; },
         [](const ExperimentState& s) { return first(s.SignalBuffer, 512); }, sampled, "t", "x(t)",
         ChartKind::Curves, 1, 512, 50, 25, 0, kPlain, 512, {}},
        {"source signal, ten correlation times", [](ExperimentState& s) { s.DisplayMode = ModeSignal; s.PointCount = 1000; },
         [](const ExperimentState& s) { return first(s.SignalBuffer, 1000); }, sampled, "t", "x(t)",
         ChartKind::Curves, 1, 1000, 50, 25, 0, kPlain, 1000, {}},
        {"spectrum of the source", [](ExperimentState& s) { s.DisplayMode = ModeSpectrum; s.PointCount = 512; },
         [](const ExperimentState& s) { return spectrumOf(s, false); }, spectrum, "f", "S(f)", ChartKind::Curves,
         1, 77, 10, 10, 76, kPlain, 512, {}},
        {"distribution", [](ExperimentState& s) { s.DisplayMode = ModeDistribution; s.PointCount = 100; s.TrueMean = 4.2f; },
         [](const ExperimentState& s) {
             std::vector<float> v(4, 0.0f);
             for (int k = 0; k < 96; ++k) v.push_back(s.ProcessHistogram[k]);
             return v;
         },
         distribution, "x", "W(x)", ChartKind::Histogram, 1, 100, 10, 5, 100, kPlain, 100, {}},
        {"variance of the estimate", [](ExperimentState& s) { s.DisplayMode = ModeEstimateVariance; s.VarianceRealizationCount = 512; },
         [](const ExperimentState& s) { return first(s.RunningVariances, 512); }, variance, "m", "D",
         ChartKind::Curves, 8, 64, 10, 5, 0, kPlain, 512, {}},
        {"confidence, 8 realizations of 32",
         [](ExperimentState& s) { s.DisplayMode = ModeConfidence; s.PointCount = 32; s.AveragedSampleCount = 32; s.AveragedRealizationCount = 8; },
         [](const ExperimentState& s) { return first(s.RunningMeans, 256); }, mean, "n", "<x>", ChartKind::Curves,
         8, 32, 4, 2, 0, kPlain, 256, {}},
        {"mean, 120 realizations of 256",
         [](ExperimentState& s) { s.DisplayMode = ModeMean; s.PointCount = 256; s.AveragedSampleCount = 256; s.AveragedRealizationCount = 120; },
         [](const ExperimentState& s) { return first(s.RunningMeans, 30720); }, mean, "n", "<x>", ChartKind::Curves,
         16, 256, 25, 12.5f, 0, kPlain, 30720, {}},
        {"spread against the step, one curve", sko(TaskSkoVsStep, 0, 0, 32, 256),
         [](const ExperimentState& s) { return first(s.StudyResults, 32); }, spread, "_t", skoTitle,
         ChartKind::Curves, 1, 32, 4, 2, 32, kMarked, 32, {}},
        {"spread against N, one curve", sko(TaskSkoVsN, 0, 0, 100, 100),
         [](const ExperimentState& s) { return first(s.StudyResults, 100); }, spread, "n", skoTitle,
         ChartKind::Curves, 1, 100, 10, 5, 0, kMarked, 100, {}},
        {"several curves under the averaging task: one curve", sko(TaskAveraging, 1, 3, 20, 256),
         [](const ExperimentState& s) { return first(s.StudyResults, 20); }, spread, "n", skoTitle,
         ChartKind::Curves, 1, 20, 4, 2, 0, kMarked, 20, {}},
        {"spectrum of the averaged signal", [](ExperimentState& s) { s.DisplayMode = ModeAveragedSpectrum; s.PointCount = 512; },
         [](const ExperimentState& s) { return spectrumOf(s, true); }, averagedSpectrum, "f", "S(f)",
         ChartKind::Curves, 1, 77, 10, 10, 76, kPlain, 512, {}},
        {"averaged signal", [](ExperimentState& s) { s.DisplayMode = ModeAveragedSignal; s.PointCount = 512; },
         [](const ExperimentState& s) { return first(s.AveragedSignal, 512); }, averagedSampled, "t", "<x>(t)",
         ChartKind::Curves, 1, 512, 50, 25, 0, kPlain, 512, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillBuffers(*state);
        c.setUp(*state);
        const std::vector<float> expected = c.values(*state);
        window->loadCoverageWindow();
        shown.clear();

        form->drawGraph();

        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(form->windowTitle(), c.title);
        const ChartModel& m = chart();
        EXPECT_TRUE(m.drawn);
        EXPECT_EQ(m.xTitle, c.xTitle);
        EXPECT_EQ(m.yTitle, c.yTitle);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.setCount, c.sets);
        EXPECT_EQ(m.pointsPerSet, c.pointsPerSet);
        EXPECT_EQ(m.step, c.step);
        EXPECT_EQ(m.halfStep, c.halfStep);
        EXPECT_EQ(m.labels.size(), c.labels);
        EXPECT_EQ(m.look.markers, c.look.markers);
        EXPECT_EQ(m.setNames, c.names);
        EXPECT_EQ(m.values, expected);
        EXPECT_EQ(label14(), QString::number(c.pointsPerSet));
        EXPECT_EQ(state->PointCount, c.pointCountAfter);
        EXPECT_EQ(window->coverageWindow(), nullptr);
    }
}

// The chart on screen is the one the bench last handed over: a display
// choice the bench refuses, or results made since, do not slip into it when
// the window is looked at again.
// Several curves as the studies made them: the N-32 curve keeps its 32
// points after an N-16 study, which ends its set after 16; the legend names
// each curve by its own study.
TEST_F(GrFormTest, SeveralCurvesKeepThePointsOfTheirOwnStudies) {
    ui().nTaskItem->trigger();
    QTest::mouseClick(ui().severalCurvesCheck, Qt::LeftButton);
    setTexts(QStringLiteral("32"), QStringLiteral("64"));
    QTest::mouseClick(ui().studyButton, Qt::LeftButton);
    const std::vector<float> curve1 = first(state->StudyResults, 32);
    ui().nList->setEditText(QStringLiteral("16"));
    QTest::mouseClick(ui().studyButton, Qt::LeftButton);
    std::vector<float> expected = curve1;
    for (int k = 0; k < 16; ++k) expected.push_back(static_cast<float>(state->StudyResults[16 + k]));
    for (int k = 0; k < 16; ++k) expected.push_back(std::numeric_limits<float>::quiet_NaN());
    shown.clear();
    QTest::mouseClick(ui().spreadOption, Qt::LeftButton);
    ASSERT_TRUE(shown.empty());
    ASSERT_NE(window->graphWindow(), nullptr);
    const ChartModel& m = window->graphWindow()->chartAdapter()->model();
    EXPECT_EQ(m.setCount, 2);
    EXPECT_EQ(m.pointsPerSet, 32);
    EXPECT_EQ(m.setNames, (QStringList{QStringLiteral("1: M 64, шаг 1, τ 10"), QStringLiteral("2: M 64, шаг 1, τ 10")}));
    ASSERT_EQ(m.values.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        if (std::isnan(expected[k])) {
            EXPECT_TRUE(std::isnan(m.values[k])) << k;
        } else {
            EXPECT_EQ(m.values[k], expected[k]) << k;
        }
    }
    EXPECT_EQ(state->PointCount, 48);
    // The export has a column per curve; the shorter one's cells end empty.
    const QStringList rows = exportedCsv().split(QStringLiteral("\r\n"));
    EXPECT_EQ(rows.at(1), QStringLiteral("n;C.K.O. оценки (1: M 64, шаг 1, τ 10);C.K.O. оценки (2: M 64, шаг 1, τ 10)"));
    EXPECT_EQ(rows.at(2), QStringLiteral("1;%1;%2").arg(QString::fromStdString(formatGeneral(expected[0])), QString::fromStdString(formatGeneral(expected[32]))));
    EXPECT_EQ(rows.at(33), QStringLiteral("32;%1;").arg(QString::fromStdString(formatGeneral(expected[31]))));
}

// The chart on screen is the one the bench last handed over: a display
// choice the bench refuses, or results made since, do not slip into it when
// the window is looked at again.
TEST_F(GrFormTest, ANewLookAtTheWindowKeepsTheChartTheBenchHandedOver) {
    // With one sample per realization the distribution can still be charted but the mean cannot,
    // which gives an accepted display followed by a refused one.
    ui().nList->setEditText(QStringLiteral("1"));
    QTest::mouseClick(ui().averageButton, Qt::LeftButton);
    ASSERT_TRUE(shown.empty()) << texts().join(u'|').toStdString();
    QTest::mouseClick(ui().distributionOption, Qt::LeftButton);
    form = window->graphWindow();
    ASSERT_NE(form, nullptr);
    // A copy, not a reference, since the redrawings below write to the live model.
    const ChartModel histogram = chart();
    ASSERT_EQ(histogram.kind, ChartKind::Histogram);
    const QString title = form->windowTitle();

    // The mean of one-sample realizations is refused, yet stays chosen.
    shown.clear();
    QTest::mouseClick(ui().meanOption, Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList{kTooFewPoints});
    ASSERT_EQ(state->DisplayMode, ModeMean);
    // A study's results in the buffers meanwhile.
    for (int i = 0; i < 100; ++i) state->RunningMeans[i] = 1e6f;

    // The question mark is a marker that no drawing writes. When the readout turns to 100 again, a
    // redrawing has really taken place and the unchanged values are not just left over.
    ui().pointsReadout->setText(QStringLiteral("?"));
    activateMain();
    form->activateWindow();
    ASSERT_TRUE(becomesActive(form));
    EXPECT_EQ(label14(), QStringLiteral("100"));
    EXPECT_EQ(chart().kind, ChartKind::Histogram);
    EXPECT_EQ(chart().values, histogram.values);
    EXPECT_EQ(form->windowTitle(), title);
    // A change of size draws again too, and that path must also use the chart handed over rather
    // than the altered RunningMeans.
    form->resize(form->width() + 30, form->height() + 20);
    EXPECT_EQ(chart().values, histogram.values);
}

// The block variances are charted from the run that wrote them, with its
// own M; the entries its block rule skipped are gaps, never the values an
// older run left there.
TEST_F(GrFormTest, BlockVariancesShowOnlyWhatTheirRunWrote) {
    auto average = [this](const char* m) {
        ui().nList->setEditText(QStringLiteral("16"));
        ui().mList->setEditText(QString::fromUtf8(m));
        QTest::mouseClick(ui().averageButton, Qt::LeftButton);
        ASSERT_TRUE(shown.empty()) << texts().join(u'|').toStdString();
    };
    average("512");
    const std::vector<float> of512 = first(state->RunningVariances, 512);
    state->DisplayMode = ModeEstimateVariance;

    // A run of M <= 100 writes none: the chart keeps the last ones, all 512.
    average("64");
    form = window->graphWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(chart().setCount, 8);
    EXPECT_EQ(chart().pointsPerSet, 64);
    EXPECT_EQ(chart().values, of512);
    EXPECT_EQ(label14(), QStringLiteral("64"));

    // M = 300 skips entries 37, 149, 187 and 299, which still hold values
    // of the run of 512.
    average("300");
    const ChartModel& m = chart();
    EXPECT_EQ(m.pointsPerSet, 38);
    ASSERT_EQ(m.values.size(), 300u);
    for (int t = 0; t < 300; ++t) {
        const bool skipped = t == 37 || t == 149 || t == 187 || t == 299;
        if (skipped) {
            EXPECT_TRUE(ChartAdapter::isMissing(m.values[t])) << t;
            EXPECT_EQ(state->RunningVariances[t], of512[t]) << t;
        } else {
            EXPECT_EQ(m.values[t], state->RunningVariances[t]) << t;
        }
    }
    // The exported data: after a comment line and the header, one row per
    // point; entry 37 is set 0's last point, entry 36 the one before.
    const QStringList rows = exportedCsv().split(QStringLiteral("\r\n"));
    EXPECT_EQ(rows.at(2 + 37).split(QLatin1Char(';')).at(1), QString());
    EXPECT_EQ(rows.at(2 + 36).split(QLatin1Char(';')).at(1).toStdString(), formatGeneral(m.values[36]));
}

// The spread against the step is drawn over the steps 0..31 themselves,
// labelled every fourth; against N the points keep their numbers.
TEST_F(GrFormTest, TheStepAxisIsLabelledWithTheStepsThemselves) {
    fillBuffers(*state);
    QStringList steps;
    for (int d = 0; d < 32; ++d) steps << QString::number(d);
    for (std::int16_t multi : {0, 1}) {
        SCOPED_TRACE(multi);
        prepare(ModeSko, 32, 16);
        ui().stepTaskItem->trigger();
        if (multi == 1) {
            // Two curves made by two studies.
            QTest::mouseClick(ui().severalCurvesCheck, Qt::LeftButton);
            setTexts(QStringLiteral("16"), QStringLiteral("8"));
            QTest::mouseClick(ui().studyButton, Qt::LeftButton);
            QTest::mouseClick(ui().studyButton, Qt::LeftButton);
            state->DisplayMode = ModeSko;
        }
        shown.clear();
        form->drawGraph();
        ASSERT_TRUE(shown.empty());
        EXPECT_EQ(chart().labels, steps);
        QCategoryAxis* axis = nullptr;
        for (QAbstractAxis* a : qchart()->axes(Qt::Horizontal)) axis = qobject_cast<QCategoryAxis*>(a);
        ASSERT_NE(axis, nullptr);
        QStringList shownLabels;
        for (QString label : axis->categoriesLabels()) {
            const double at = axis->endValue(label);
            shownLabels << label.remove(QChar(0x200B));
            EXPECT_EQ(at, shownLabels.back().toDouble() + 1) << "step " << shownLabels.back().toStdString();
        }
        EXPECT_EQ(shownLabels, (QStringList{"0", "4", "8", "12", "16", "20", "24", "28"}));
        const QStringList rows = exportedCsv().split(QStringLiteral("\r\n"));
        EXPECT_TRUE(rows.at(2).startsWith(QStringLiteral("0;")));
        EXPECT_TRUE(rows.at(33).startsWith(QStringLiteral("31;")));
    }
    state->MultiCurve = 0;
    prepare(ModeSko, 32, 32);
    state->TaskMode = TaskSkoVsN;
    form->drawGraph();
    EXPECT_TRUE(chart().labels.isEmpty());
}

TEST_F(GrFormTest, ADisplayWithoutAChartOfItsOwnDrawsAnEmptyChart) {
    fillBuffers(*state);
    for (DisplayCode mode : {ModeNone, ModeCoverage1}) {
        SCOPED_TRACE(mode);
        prepare(mode, 5);
        form->drawGraph();
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(form->windowTitle(), QStringLiteral("   ГРАФИКИ"));
        EXPECT_TRUE(chart().values.empty());
        EXPECT_TRUE(chart().xTitle.isEmpty());
        EXPECT_EQ(label14(), QStringLiteral("0"));
        EXPECT_EQ(state->PointCount, 5);
    }
    // The caption of the last chart stays until another chart replaces it.
    prepare(ModeSignal, 8);
    form->drawGraph();
    prepare(ModeNone, 8);
    form->drawGraph();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("РЕАЛИЗАЦИЯ СИГНАЛА"));
}

TEST_F(GrFormTest, AxisStepFollowsThePointsPerSet) {
    struct Case {
        std::int16_t points;
        int step;
        float halfStep;
    };
    const std::vector<Case> cases = {{40, 4, 2},       {41, 10, 5},     {100, 10, 5},     {101, 20, 10},
                                     {200, 20, 10},    {201, 25, 12.5f}, {301, 25, 12.5f}, {302, 50, 25},
                                     {1000, 50, 25},   {1001, 500, 250}, {0, 500, 250},    {-3, 500, 250},
                                     {1, 4, 2}};
    fillBuffers(*state);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        prepare(ModeSignal, c.points);
        form->drawGraph();
        EXPECT_EQ(chart().pointsPerSet, c.points);
        EXPECT_EQ(chart().step, c.step);
        EXPECT_EQ(chart().halfStep, c.halfStep);
        EXPECT_EQ(chart().values.size(), static_cast<std::size_t>(std::max<int>(c.points, 0)));
        EXPECT_EQ(label14(), QString::number(c.points));
    }
}

TEST_F(GrFormTest, DistributionIsShiftedByTheRoundedTrueMean) {
    struct Case {
        float trueMean;
        int d;
    };
    for (const Case& c : std::vector<Case>{{3.5f, 4}, {4.5f, 4}, {5.5f, 6}, {3.49f, 3}}) {
        SCOPED_TRACE(c.trueMean);
        fillBuffers(*state);
        prepare(ModeDistribution, 100);
        state->TrueMean = c.trueMean;
        form->drawGraph();

        // The points before the first bin are empty; the last bins fall
        // off the end.
        ASSERT_EQ(chart().values.size(), 100u);
        for (int p = 0; p < c.d; ++p) EXPECT_EQ(chart().values[p], 0.0f) << p;
        for (int k = 0; k + c.d < 100; ++k) EXPECT_EQ(chart().values[k + c.d], state->ProcessHistogram[k]) << k;
        ASSERT_EQ(chart().labels.size(), 100);
        EXPECT_EQ(chart().labels.front(), QStringLiteral("-50"));
        EXPECT_EQ(chart().labels[50], QStringLiteral("0"));
        EXPECT_EQ(chart().labels.back(), QStringLiteral("49"));
        EXPECT_EQ(label14(), QStringLiteral("100"));
    }
}

TEST_F(GrFormTest, MeanDisplayChartsAtMostSixteenRealizations) {
    struct Case {
        std::int32_t m;
        int sets;
    };
    const std::int32_t n = 64;
    for (const Case& c : std::vector<Case>{{1, 1}, {16, 16}, {32, 16}}) {
        SCOPED_TRACE(c.m);
        fillBuffers(*state);
        prepare(ModeMean, static_cast<std::int16_t>(n), n, c.m);
        form->drawGraph();

        EXPECT_EQ(chart().setCount, c.sets);
        EXPECT_EQ(chart().pointsPerSet, n);
        EXPECT_EQ(chart().values, first(state->RunningMeans, n * c.m));
        EXPECT_EQ(state->PointCount, n * c.m);
        EXPECT_EQ(label14(), QStringLiteral("64"));
        // On the chart: one curve of N points per realization shown.
        const QList<QAbstractSeries*> series = qchart()->series();
        ASSERT_EQ(series.size(), c.sets);
        auto* last = qobject_cast<QLineSeries*>(series.back());
        ASSERT_NE(last, nullptr);
        ASSERT_EQ(last->count(), n);
        const int lastFirst = (c.sets - 1) * n;
        EXPECT_EQ(static_cast<float>(last->at(0).y()), state->RunningMeans[lastFirst]);
        EXPECT_EQ(static_cast<float>(last->at(n - 1).y()), state->RunningMeans[lastFirst + n - 1]);
    }
}

TEST_F(GrFormTest, VarianceDisplayHasEightSetsOfAnEighthOfM) {
    struct Case {
        std::int32_t m;
        int pointsPerSet;  // M / 8, halves to even
    };
    for (const Case& c : std::vector<Case>{{128, 16}, {2048, 256}, {20, 2}, {28, 4}, {12, 2}}) {
        SCOPED_TRACE(c.m);
        fillBuffers(*state);
        prepare(ModeEstimateVariance, 7, 256, c.m);
        form->drawGraph();
        EXPECT_EQ(chart().setCount, 8);
        EXPECT_EQ(chart().pointsPerSet, c.pointsPerSet);
        ASSERT_EQ(chart().values.size(), static_cast<std::size_t>(c.m));
        if (c.m > 100) {
            EXPECT_EQ(chart().values, first(state->RunningVariances, c.m));
        } else {
            // A run of M <= 100 writes no block variance: every point is a gap.
            for (float v : chart().values) EXPECT_TRUE(ChartAdapter::isMissing(v));
        }
        EXPECT_EQ(state->PointCount, c.m);
        EXPECT_EQ(label14(), QString::number(c.pointsPerSet));
    }
}

TEST_F(GrFormTest, SpectrumShowsSeventySevenLabelledBinsOfTheGeneratedSignal) {
    // The signal generated at start-up.
    ASSERT_FALSE(allZero(*state));
    const std::vector<float> expected = spectrumOf(*state, false);

    // A study may leave another count behind; the estimate still uses
    // segments of 512 samples.
    for (std::int16_t entry : {512, 32, 77, 512}) {
        SCOPED_TRACE(entry);
        prepare(ModeSpectrum, entry);
        form->drawGraph();
        EXPECT_EQ(chart().values, expected);
        EXPECT_EQ(chart().pointsPerSet, 77);
        EXPECT_EQ(chart().step, 10);
        EXPECT_EQ(chart().halfStep, 10.0f);
        EXPECT_EQ(label14(), QStringLiteral("77"));
        EXPECT_EQ(state->PointCount, 512);
        ASSERT_EQ(chart().labels.size(), 76);
        EXPECT_EQ(chart().labels[0], QStringLiteral("0,00"));
        EXPECT_EQ(chart().labels[1], QStringLiteral("0,00"));
        EXPECT_EQ(chart().labels[2], QStringLiteral("0,01"));
        EXPECT_EQ(chart().labels[10], QStringLiteral("0,02"));
        EXPECT_EQ(chart().labels[75], QStringLiteral("0,15"));
    }
    // The averaged signal is another source.
    AverageFromTexts(*state, {"256", "120", "1", "0,9"});
    prepare(ModeAveragedSpectrum, 512);
    form->drawGraph();
    EXPECT_EQ(chart().values, spectrumOf(*state, true));
    EXPECT_NE(chart().values, expected);
}

TEST_F(GrFormTest, MinimisedWindowDrawsNothing) {
    fillBuffers(*state);
    prepare(ModeSignal, 300);
    form->drawGraph();
    const ChartModel before = chart();
    const QString title = form->windowTitle();
    form->showMinimized();
    ASSERT_TRUE(form->isMinimized());
    QPointer<GistoGR> coverage = window->loadCoverageWindow();

    struct Case {
        DisplayCode mode;
        std::int16_t entry, after;
    };
    // The bench still keeps the count of the chart it handed over.
    for (const Case& c : std::vector<Case>{{ModeSpectrum, 77, 512},
                                           {ModeAveragedSpectrum, 32, 512},
                                           {ModeMean, 40, 256 * 120},
                                           {ModeSignal, 512, 512}}) {
        SCOPED_TRACE(c.mode);
        prepare(c.mode, c.entry);
        ui().pointsReadout->setText(QStringLiteral("?"));
        form->drawGraph();
        EXPECT_EQ(label14(), QStringLiteral("0"));
        EXPECT_EQ(state->PointCount, c.after);
        EXPECT_EQ(chart().values, before.values);
        EXPECT_EQ(chart().pointsPerSet, before.pointsPerSet);
        EXPECT_EQ(form->windowTitle(), title);
        EXPECT_EQ(window->coverageWindow(), coverage.data());
    }

    // A resize of the minimised window draws nothing either.
    ui().pointsReadout->setText(QStringLiteral("?"));
    form->resize(form->width() + 40, form->height() + 30);
    EXPECT_EQ(label14(), QStringLiteral("?"));
    EXPECT_TRUE(shown.empty());
}

TEST_F(GrFormTest, ChartAndButtonFollowTheWindowSize) {
    struct Case {
        QSize client;  // the window inside its frame
        QPoint button;
    };
    // Chart: the whole client area, whatever frame the window has; ">" 10
    // twips down and 30 in from the chart's right edge, at 15 twips a pixel.
    const std::vector<Case> cases = {
        {{600, 400}, {581, 1}},
        {{406, 283}, {387, 1}},
        {{60, 20}, {41, 1}},
    };
    fillBuffers(*state);
    prepare(ModeSignal, 64);
    form->drawGraph();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client.width());
        ui().pointsReadout->setText(QStringLiteral("?"));
        form->resize(c.client);
        ASSERT_EQ(form->size(), c.client);
        // Each resize draws the chart again.
        EXPECT_EQ(label14(), QStringLiteral("64"));
        EXPECT_EQ(chart().values.size(), 64u);
        EXPECT_EQ(form->chartAdapter()->geometry(), QRect(QPoint(0, 0), c.client));
        EXPECT_EQ(form->placeButton()->pos(), c.button);
        EXPECT_EQ(form->placeButton()->size(), QSize(17, 19));
    }
}

TEST_F(GrFormTest, ButtonPutsANormalWindowBackOverTheScreenArea) {
    // FRM1Pic lies at 2040, 2520 and measures 6030 × 4200 twips: the window
    // goes 2040 right of the main window's corner, down to FRM1Pic's top as
    // it lies on the screen, and is (6030 + 65) × (4200 + 45) twips large.
    const QPoint corner = window->frameGeometry().topLeft();
    const QPoint home(corner.x() + 136, ui().analyzerScreen->mapToGlobal(QPoint(0, 0)).y());
    const QSize homeSize(406, 283);
    ASSERT_EQ(form->pos(), home);
    ASSERT_EQ(form->frameGeometry().size(), homeSize);  // outer size, frame included

    form->move(corner + QPoint(300, 350));
    form->resize(250, 180);
    QTest::mouseClick(form->placeButton(), Qt::LeftButton);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(form->pos(), home);
    EXPECT_EQ(form->frameGeometry().size(), homeSize);

    for (auto show : {&QWidget::showMaximized, &QWidget::showMinimized}) {
        shown.clear();
        form->showNormal();
        form->move(corner + QPoint(300, 350));
        form->resize(250, 180);
        (form->*show)();
        const QRect before = form->geometry();
        const Qt::WindowStates state = form->windowState();
        form->placeButton()->click();
        EXPECT_EQ(texts(), QStringList{kCannotPlace});
        EXPECT_EQ(form->geometry(), before);
        EXPECT_EQ(form->windowState(), state);
    }
}

TEST_F(GrFormTest, FailureStopsTheDrawingWhereItIs) {
    struct Case {
        const char* what;
        std::function<void(ExperimentState&)> setUp;
        std::int16_t pointCountAfter;
        std::size_t valuesFed;  // what the chart took up to the failure
    };
    const std::vector<Case> cases = {
        {"M times N beyond 16 bits",
         [](ExperimentState& s) {
             s.DisplayMode = ModeMean; s.AveragedSampleCount = 256; s.AveragedRealizationCount = 200; s.PointCount = 256;
         },
         256, 0},
        {"M beyond 16 bits",
         [](ExperimentState& s) { s.DisplayMode = ModeEstimateVariance; s.VarianceRealizationCount = 40000; s.PointCount = 9; },
         9, 0},
        {"a sample that is not a number",
         [](ExperimentState& s) {
             s.DisplayMode = ModeSignal; s.PointCount = 512;
             s.SignalBuffer[3] = std::numeric_limits<float>::quiet_NaN();
         },
         512, 3},
        {"a signal stretch past the buffer",
         [](ExperimentState& s) { s.DisplayMode = ModeSignal; s.PointCount = 31000; },
         31000, 0},
        // A bin that is not a number fails the estimate itself.
        {"a spectrum that is not a number",
         [](ExperimentState& s) {
             s.DisplayMode = ModeSpectrum; s.PointCount = 512;
             s.SignalBuffer[100] = std::numeric_limits<float>::quiet_NaN();
         },
         512, 0},
        {"a distribution past the histogram",
         [](ExperimentState& s) { s.DisplayMode = ModeDistribution; s.PointCount = 2050; s.TrueMean = 4.0f; },
         2050, 0},
        {"a spread beyond a 32-bit float",
         [](ExperimentState& s) {
             s.DisplayMode = ModeSko; s.MultiCurve = 0; s.PointCount = 32;
             s.StudyResults[5] = 1e300;
         },
         32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillBuffers(*state);
        c.setUp(*state);
        window->loadCoverageWindow();
        ui().pointsReadout->setText(QStringLiteral("?"));
        shown.clear();

        form->drawGraph();

        EXPECT_EQ(texts(), QStringList{kDrawing});
        EXPECT_EQ(label14(), QStringLiteral("?"));
        EXPECT_EQ(state->PointCount, c.pointCountAfter);
        EXPECT_FALSE(chart().drawn);
        EXPECT_EQ(chart().values.size(), c.valuesFed);
        EXPECT_EQ(window->coverageWindow(), nullptr);
        // A new look at the window draws nothing and asks for no message.
        shown.clear();
        activateMain();
        form->activateWindow();
        ASSERT_TRUE(becomesActive(form));
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(label14(), QStringLiteral("?"));
    }
}

// Checks that showAndDraw has finished the chart when it returns, and that the activation event it
// causes is not taken for a new look by the user.
TEST_F(GrFormTest, ShowAndDrawDrawsAtOnceAndTheFollowingActivationDoesNotRepeatIt) {
    fillBuffers(*state);
    activateMain();
    prepare(ModeSignal, 300);
    form->showAndDraw();
    EXPECT_EQ(chart().values.size(), 300u);
    EXPECT_EQ(label14(), QStringLiteral("300"));

    // The activation it asked for arrives later and draws nothing new.
    prepare(ModeSignal, 100);
    ASSERT_TRUE(becomesActive(form));
    // Lets events that are still queued run, so a second drawing that came late would be caught by
    // the next check.
    QTest::qWait(20);
    EXPECT_EQ(chart().values.size(), 300u);

    // A later activation by the user draws again the chart the bench handed
    // over, not one of whatever the state holds since.
    ui().pointsReadout->setText(QStringLiteral("?"));
    activateMain();
    form->activateWindow();
    ASSERT_TRUE(becomesActive(form));
    EXPECT_EQ(chart().values.size(), 300u);
    EXPECT_EQ(label14(), QStringLiteral("300"));
    EXPECT_TRUE(shown.empty());
}

// A failure message must not start the drawing again when it closes, or a
// failing display would ask for its message for ever; any other modal dialog
// of the program is no new look at the chart either.
TEST_F(GrFormTest, ComingBackFromAMessageBoxOrAModalDialogDoesNotDrawAgain) {
    fillBuffers(*state);
    for (const bool messageBox : {true, false}) {
        SCOPED_TRACE(messageBox ? "message box" : "modal dialog");
        prepare(ModeSignal, 300);
        form->drawGraph();
        {
            std::unique_ptr<QDialog> dialog;
            if (messageBox) {
                dialog = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QString(), QStringLiteral("?"),
                                                       QMessageBox::Ok, form);
            } else {
                dialog = std::make_unique<QDialog>(form);
                dialog->setWindowModality(Qt::ApplicationModal);
            }
            dialog->show();
            ASSERT_TRUE(becomesActive(dialog.get()));
            ui().pointsReadout->setText(QStringLiteral("?"));
            dialog->close();
        }
        form->activateWindow();
        ASSERT_TRUE(becomesActive(form));
        EXPECT_EQ(label14(), QStringLiteral("?"));

        // Coming from another window of the program it draws again.
        activateMain();
        form->activateWindow();
        ASSERT_TRUE(becomesActive(form));
        EXPECT_EQ(label14(), QStringLiteral("300"));
    }
}

TEST_F(GrFormTest, ShowGraphEndsInADrawingOfTheCurrentDisplay) {
    fillBuffers(*state);
    window->unloadGraphWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QPointer<GistoGR> coverage = window->loadCoverageWindow();

    prepare(ModeAveragedSignal, 512);
    window->showGraph();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->graphWindow() && window->graphWindow()->chartAdapter()->model().drawn; }));
    GrForm* shownForm = window->graphWindow();
    EXPECT_EQ(shownForm->windowTitle(), QStringLiteral("РЕАЛИЗАЦИЯ УСРЕДНЕНОГО СИГНАЛА"));
    EXPECT_EQ(shownForm->chartAdapter()->model().values, first(state->AveragedSignal, 512));
    EXPECT_EQ(label14(), QStringLiteral("512"));
    EXPECT_EQ(window->coverageWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(coverage.isNull());
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace estlab
