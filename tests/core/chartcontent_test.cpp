// SPDX-License-Identifier: GPL-3.0-or-later
// The content of every display's chart, built from the state without any
// window: titles, sets, points, labels, look and
// the values against the buffers they come from; the point count the bench
// keeps for each.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/chartcontent.h"
#include "core/errors.h"
#include "core/spectrum.h"
#include "core/state.h"

using namespace estlab;

namespace {

// Distinct values in every buffer a display reads, and a signal with some
// spectrum to it.
std::unique_ptr<ExperimentState> filledState() {
    // make_unique value-initializes the state and keeps its buffers off the stack. A caller
    // changes the returned copy freely, because nothing is shared between tests.
    auto s = std::make_unique<ExperimentState>();
    // Each buffer follows its own formula, so a chart reading the wrong buffer or a shifted index
    // shows up in the comparison. RunningMeans is the exception within itself: it repeats every 97
    // entries, so an offset of exactly 97 would go unnoticed there.
    for (int i = 0; i < static_cast<int>(LongBuffer); ++i) {
        s->SignalBuffer[i] = std::sin(0.3f * static_cast<float>(i)) + 0.01f * static_cast<float>(i % 13);
        s->AveragedSignal[i] = 1000.0f - 0.5f * static_cast<float>(i);
        s->RunningMeans[i] = static_cast<float>(i % 97) + 0.125f;
        s->RunningVariances[i] = 2.0f * static_cast<float>(i) + 1.0f;
        // StudyResults holds doubles, and these values mostly have no exact float form, so the
        // comparison also covers the narrowing to float.
        s->StudyResults[i] = 0.1 * i + 1.0 / 3.0;
    }
    // Counting from i + 1 keeps entry 0 at 0.001 rather than zero, which tells a real first bin
    // from the empty points put before it.
    for (int i = 0; i < static_cast<int>(ShortBuffer); ++i) s->ProcessHistogram[i] = 0.001f * static_cast<float>(i + 1);
    s->TrueMean = 3.2f;
    s->PointCount = 512;
    // 64 samples times 20 realizations give the 1280 values expected of the confidence and mean
    // charts.
    s->AveragedSampleCount = 64;
    s->AveragedRealizationCount = 20;
    s->VarianceRealizationCount = 300;
    s->StudySampleCount = 40;
    s->TaskMode = TaskSkoVsN;
    return s;
}

TEST(ChartOf, EveryDisplay) {
    struct Case {
        const char* what;
        std::function<void(ExperimentState&)> setUp;
        std::string title, xTitle, yTitle;
        ChartKind kind;
        std::vector<std::string> names;  // one per set
        int pointsPerSet;
        std::size_t values, labels;
        int step;
        float halfStep;
        bool markers;
        // Where value k of the chart comes from, checked at a few points.
        std::function<float(const ExperimentState&, int)> source;
        std::int16_t pointCount;  // kept once drawn
    };
    auto mode = [](DisplayCode m) { return [m](ExperimentState& s) { s.DisplayMode = m; }; };
    auto signal = [](const ExperimentState& s, int k) { return s.SignalBuffer[k]; };
    auto spectrum = [](const CheckedBuffer<float, LongBuffer> ExperimentState::*buffer) {
        return [buffer](const ExperimentState& s, int k) { return SpectrumDensity(s.*buffer, 512).at(k); };
    };
    auto means = [](const ExperimentState& s, int k) { return s.RunningMeans[k]; };
    auto spreads = [](const ExperimentState& s, int k) { return static_cast<float>(s.StudyResults[k]); };
    const std::vector<std::string> one{""};
    const std::vector<Case> cases = {
        {"source signal", mode(ModeSignal), "РЕАЛИЗАЦИЯ СИГНАЛА", "t", "x(t)", ChartKind::Curves, one, 512, 512,
         0, 50, 25, false, signal, 512},
        {"averaged signal", mode(ModeAveragedSignal), "РЕАЛИЗАЦИЯ УСРЕДНЕНОГО СИГНАЛА", "t", "<x>(t)",
         ChartKind::Curves, one, 512, 512, 0, 50, 25, false,
         [](const ExperimentState& s, int k) { return s.AveragedSignal[k]; }, 512},
        {"spectrum", mode(ModeSpectrum), "ПЛОТНОСТЬ СПЕКТРА МОЩНОСТИ РЕАЛИЗАЦИИ СИГНАЛА", "f", "S(f)",
         ChartKind::Curves, one, 77, 77, 76, 10, 10, false, spectrum(&ExperimentState::SignalBuffer), 512},
        {"averaged spectrum", mode(ModeAveragedSpectrum), "ПЛОТНОСТЬ СПЕКТРА МОЩНОСТИ УСРЕДНЕНОГО СИГНАЛА", "f",
         "S(f)", ChartKind::Curves, one, 77, 77, 76, 10, 10, false, spectrum(&ExperimentState::AveragedSignal), 512},
        // Shifted by the rounded true mean 3: three empty points first.
        {"distribution", [](ExperimentState& s) { s.DisplayMode = ModeDistribution; s.PointCount = 100; },
         "ОЦЕНКА ВЕРОЯТНОСТНОГО РАСПРЕДЕЛЕНИЯ (гистограмма процесса)", "x", "W(x)", ChartKind::Histogram, one, 100,
         100, 100, 10, 5, false,
         [](const ExperimentState& s, int k) { return k < 3 ? 0.0f : s.ProcessHistogram[k - 3]; }, 100},
        {"variance of the estimate", mode(ModeEstimateVariance), "ОЦЕНКА ДИСПЕРСИИ ОЦЕНКИ СРЕДНЕГО СИГНАЛА", "m",
         "D", ChartKind::Curves, std::vector<std::string>(8), 38, 300, 0, 4, 2, false,
         [](const ExperimentState& s, int k) { return s.RunningVariances[k]; }, 300},
        // Twenty realizations of 64: all fed, the first sixteen charted.
        {"confidence", mode(ModeConfidence), "ОЦЕНКА СРЕДНЕГО СИГНАЛА", "n", "<x>", ChartKind::Curves,
         std::vector<std::string>(16), 64, 1280, 0, 10, 5, false, means, 1280},
        {"mean", mode(ModeMean), "ОЦЕНКА СРЕДНЕГО СИГНАЛА", "n", "<x>", ChartKind::Curves,
         std::vector<std::string>(16), 64, 1280, 0, 10, 5, false, means, 1280},
        {"spread against N, one curve", [](ExperimentState& s) { s.DisplayMode = ModeSko; s.PointCount = 40; },
         "СРЕДНЕ-КВАДРАТИЧЕСКОЕ ОТКЛОНЕНИЕ", "n", "C.K.O. оценки", ChartKind::Curves, one, 40, 40, 0, 4, 2, true,
         spreads, 40},
        {"a display without a chart of its own: an empty chart",
         [](ExperimentState& s) { s.DisplayMode = ModeCoverage1; s.PointCount = 5; }, "", "", "", ChartKind::Curves, one,
         0, 0, 0, 500, 250, false, nullptr, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = filledState();
        c.setUp(*s);
        const ChartContent chart = ChartOf(*s);

        EXPECT_EQ(chart.title, c.title);
        EXPECT_EQ(chart.xTitle, c.xTitle);
        EXPECT_EQ(chart.yTitle, c.yTitle);
        EXPECT_EQ(chart.kind, c.kind);
        std::vector<std::string> names;
        for (const ChartSet& set : chart.sets) {
            names.push_back(set.name);
            EXPECT_EQ(set.style, SetStyle::Measured);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(chart.pointsPerSet, c.pointsPerSet);
        ASSERT_EQ(chart.values.size(), c.values);
        EXPECT_EQ(chart.labels.size(), c.labels);
        EXPECT_EQ(chart.step, c.step);
        EXPECT_EQ(chart.halfStep, c.halfStep);
        EXPECT_EQ(chart.look.markers, c.markers);
        EXPECT_EQ(ChartPointCount(*s), c.pointCount);
        if (c.values == 0) continue;
        for (int k : {0, 1, 3, static_cast<int>(c.values) / 2, static_cast<int>(c.values) - 2}) {
            ASSERT_TRUE(chart.values[k].has_value()) << k;
            EXPECT_EQ(*chart.values[k], c.source(*s, k)) << k;
        }
    }
}

// A run of M = 300 skips entries 37, 149, 187 and 299 of its block
// variances: they are gaps, whatever the buffer still holds there.
// Several spread curves are charted from the points each study stored, not
// from the results buffer cut by the sizes of the last study: curves of
// other lengths keep theirs, a shorter curve ends early.
TEST(ChartOf, SeveralCurvesChartThePointsOfTheirOwnStudies) {
    auto ramp = [](int points, double from) {
        std::vector<double> v;
        for (int k = 0; k < points; ++k) v.push_back(from + 0.25 * k);
        return v;
    };
    struct Case {
        const char* what;
        TaskCode task;
        StudyCurveValues curves;
        std::vector<std::string> names;
        int pointsPerSet;
        std::size_t labels;
        int step;
        std::int16_t pointCount;
    };
    const std::vector<Case> cases = {
        {"against the step, three curves", TaskSkoVsStep, {ramp(32, 1), ramp(32, 2), ramp(32, 3)},
         {"1", "2", "3"}, 32, 32, 4, 96},
        {"against N, N 32 then N 16", TaskSkoVsN, {ramp(32, 1), ramp(16, 50)}, {"1", "2"}, 32, 0, 4, 48},
        {"against N, N 16 then N 100", TaskSkoVsN, {ramp(16, 1), ramp(100, 7)}, {"1", "2"}, 100, 0, 10, 116},
        {"against the step, a study ended after ten steps", TaskSkoVsStep, {ramp(32, 1), ramp(10, 9)}, {"1", "2"},
         32, 32, 4, 42},
        {"one curve kept", TaskSkoVsN, {ramp(40, 1)}, {""}, 40, 0, 4, 40},
        {"nine curves have no legend", TaskSkoVsN, std::vector<std::vector<double>>(9, ramp(8, 1)),
         std::vector<std::string>(9), 8, 0, 4, 72},
        {"no curve since the count started anew", TaskSkoVsN, {}, {}, 0, 0, 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = filledState();
        s->DisplayMode = ModeSko;
        s->TaskMode = c.task;
        s->MultiCurve = 1;
        // What the buffer and the last study's sizes say must not matter.
        s->CurveCount = 7;
        s->StudySampleCount = 3;
        s->PointCount = 3;
        const ChartContent chart = ChartOf(*s, c.curves);
        std::vector<std::string> names;
        for (const ChartSet& set : chart.sets) names.push_back(set.name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(chart.pointsPerSet, c.pointsPerSet);
        EXPECT_EQ(chart.labels.size(), c.labels);
        EXPECT_EQ(chart.step, c.step);
        EXPECT_TRUE(chart.look.markers);
        ASSERT_EQ(chart.values.size(), c.curves.size() * static_cast<std::size_t>(c.pointsPerSet));
        for (std::size_t curve = 0; curve < c.curves.size(); ++curve) {
            for (int k = 0; k < c.pointsPerSet; ++k) {
                const auto& got = chart.values[curve * static_cast<std::size_t>(c.pointsPerSet) + static_cast<std::size_t>(k)];
                if (k < static_cast<int>(c.curves[curve].size())) {
                    ASSERT_TRUE(got.has_value()) << curve << ' ' << k;
                    EXPECT_EQ(*got, static_cast<float>(c.curves[curve][static_cast<std::size_t>(k)])) << curve << ' ' << k;
                } else {
                    EXPECT_FALSE(got.has_value()) << curve << ' ' << k;
                }
            }
        }
        EXPECT_EQ(ChartPointCount(*s, c.curves), c.pointCount);
    }

    // A point beyond a float fails the drawing; so do more points than the
    // bench counts in 16 bits.
    auto s = filledState();
    s->DisplayMode = ModeSko;
    s->TaskMode = TaskSkoVsN;
    s->MultiCurve = 1;
    EXPECT_THROW(ChartOf(*s, {ramp(4, 1), {1.0, 1e300}}), ProcError);
    const StudyCurveValues many(2, ramp(20000, 1));
    EXPECT_NO_THROW(ChartOf(*s, many));
    EXPECT_THROW(ChartPointCount(*s, many), ProcError);
}

// A run of M = 300 skips entries 37, 149, 187 and 299 of its block
// variances: they are gaps, whatever the buffer still holds there.
TEST(ChartOf, SkippedBlockVariancesAreGaps) {
    auto s = filledState();
    s->DisplayMode = ModeEstimateVariance;
    const ChartContent chart = ChartOf(*s);
    ASSERT_EQ(chart.values.size(), 300u);
    for (int k = 0; k < 300; ++k) {
        // The buffer holds ordinary nonzero numbers at these places, for example 2 * 37 + 1 = 75
        // at entry 37, so a gap must come from the position and not from the value.
        const bool skipped = k == 37 || k == 149 || k == 187 || k == 299;
        EXPECT_EQ(chart.values[k].has_value(), !skipped) << k;
    }
}

TEST(ChartOf, TheSpectrumIsEstimatedFromTheChosenSignal) {
    auto direct = filledState();
    const std::vector<float> density = SpectrumDensity(direct->SignalBuffer, 512);
    auto s = filledState();
    s->PointCount = 32;  // what a study may leave behind
    s->DisplayMode = ModeSpectrum;
    const ChartContent chart = ChartOf(*s);
    // Still 77 points with PointCount at 32: the estimate uses 512 samples whatever that count
    // says.
    ASSERT_EQ(chart.values.size(), 77u);
    for (int k = 0; k < 77; ++k) EXPECT_EQ(*chart.values[k], density[k]) << k;
    // Index 0 has no label, so the first label belongs to point 1 and the last to point 76.
    EXPECT_EQ(chart.labels.front(), FrequencyLabel(1, 77));
    EXPECT_EQ(chart.labels.back(), FrequencyLabel(76, 77));
}

// A chart that cannot be worked out throws, and its count with it.
TEST(ChartOf, FailuresThrow) {
    auto s = filledState();
    s->DisplayMode = ModeMean;
    s->AveragedSampleCount = 256;
    s->AveragedRealizationCount = 200;  // 51200 values: beyond 16 bits
    s->PointCount = 256;
    EXPECT_THROW(ChartOf(*s), ProcError);
    EXPECT_THROW(ChartPointCount(*s), ProcError);

    s = filledState();
    s->DisplayMode = ModeSko;
    s->PointCount = 32;
    // Far above the largest float, about 3.4e38, and within the 32 points charted, so the value
    // cannot be narrowed.
    s->StudyResults[5] = 1e300;
    EXPECT_THROW(ChartOf(*s), ProcError);

    // Bins of the histogram shifted past what a chart holds.
    s = filledState();
    s->DisplayMode = ModeDistribution;
    s->PointCount = 100;
    s->TrueMean = 30700.0f;
    EXPECT_THROW(ChartOf(*s), ProcError);
    // A shift of -1 would put the first bin at index -1, before the start of the chart.
    s->TrueMean = -1.0f;
    EXPECT_THROW(ChartOf(*s), ProcError);
}

TEST(AddTheoryCurve, AppendsADashedSetOnlyToCompleteMeasuredSets) {
    struct Case {
        const char* what;
        std::vector<ChartSet> sets;
        // Complete means sets times the four points per set: two sets need 8 values, so 7 is one
        // short and the chart must stay as it was.
        std::size_t values;
        std::vector<std::string> names;  // afterwards; unchanged when nothing is added
        bool added;
    };
    const std::vector<Case> cases = {
        {"one unnamed set gets a name", {{}}, 4, {"Измерение", "Теория"}, true},
        {"numbered curves keep their numbers", {{"1"}, {"2"}}, 8, {"1", "2", "Теория"}, true},
        {"many unnamed curves stay unnamed", {{}, {}, {}}, 12, {"", "", "", "Теория"}, true},
        {"short sets get none", {{}, {}}, 7, {"", ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartContent chart;
        chart.sets = c.sets;
        chart.pointsPerSet = 4;
        // Measured values are all 1, which none of the theory values 2 to 5 equals, so the last
        // value shows which curve it came from.
        chart.values.assign(c.values, 1.0f);
        AddTheoryCurve(chart, {2.0f, 3.0f, 4.0f, 5.0f});
        std::vector<std::string> names;
        for (const ChartSet& set : chart.sets) names.push_back(set.name);
        EXPECT_EQ(names, c.names);
        // The theory set goes last, matching its values, which are appended after the measured
        // ones.
        EXPECT_EQ(chart.sets.back().style, c.added ? SetStyle::Theory : SetStyle::Measured);
        ASSERT_EQ(chart.values.size(), c.values + (c.added ? 4 : 0));
        if (c.added) {
            EXPECT_EQ(*chart.values.back(), 5.0f);
        }
    }
}

}  // namespace

namespace {

// The spread chart's numbered curves are told apart by their studies' sizes;
// the theory names the curve it belongs to once there are several.
TEST(NameStudyCurves, LegendsSayWhichCurveIsWhich) {
    RunParameters againstN;
    againstN.task = TaskSkoVsN;
    againstN.correlationTime = 10;
    againstN.realizationCount = 64;
    againstN.step = 4;
    // Copies the step of 4 as well, yet the second legend leaves it out: the step is that study's
    // axis, just as N is the axis of the first.
    RunParameters againstStep = againstN;
    againstStep.task = TaskSkoVsStep;
    againstStep.sampleCount = 16;
    ChartContent chart;
    chart.sets = {{"1"}, {"2"}};
    // Parameters pair with sets by position, and the old number stays as the prefix of the new
    // name.
    NameStudyCurves(chart, {againstN, againstStep});
    EXPECT_EQ(chart.sets[0].name, "1: M 64, шаг 4, τ 10");
    EXPECT_EQ(chart.sets[1].name, "2: N 16, M 64, τ 10");
    // A chart without names (one curve, or too many to name) keeps none.
    ChartContent single;
    // A default chart already has one unnamed set, so index 0 exists below.
    NameStudyCurves(single, {againstN});
    EXPECT_EQ(single.sets[0].name, "");
    EXPECT_EQ(TheoryNameFor(1), "Теория");
    EXPECT_EQ(TheoryNameFor(3), "Теория (к кривой 3)");
}

}  // namespace
