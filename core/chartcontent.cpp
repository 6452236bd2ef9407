// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chartcontent.h"

#include <algorithm>
#include <string>

#include "core/averaging.h"
#include "core/errors.h"
#include "core/numeric.h"
#include "core/numtext.h"
#include "core/spectrum.h"
#include "core/studies.h"

namespace estlab {

namespace {

// The realizations charted at most in the mean-estimate displays.
constexpr std::int32_t kMaxMeanSets = 16;

// Study curves up to this count get a legend; more would crowd the chart.
constexpr std::int16_t kMaxNamedCurves = 8;

// A chart holds at most as many values as the signal has samples.
void requireChartIndex(std::int64_t k) {
    // The limit itself is refused, as indices run from 0 to LongBuffer - 1.
    if (k < 0 || k >= static_cast<std::int64_t>(LongBuffer)) {
        throw ProcError("chart point " + std::to_string(k) + " outside " + std::to_string(LongBuffer));
    }
}

// source[0 .. count) as the chart's values, each access checked.
template <typename Buffer>
void feed(ChartContent& c, const Buffer& source, std::int16_t count) {
    // A negative count must become 0 before the cast, which would otherwise turn it into a huge
    // size.
    c.values.reserve(static_cast<std::size_t>(std::max<std::int16_t>(count, 0)));
    for (std::int16_t k = 0; k < count; ++k) c.values.push_back(static_cast<float>(source[k]));
}

// `count` sets, none when the count is not positive.
void setSetCount(ChartContent& c, std::int32_t count) { c.sets.resize(static_cast<std::size_t>(std::max(count, 0))); }

// A chart of the display's title with its axes, one set of `points` points.
ChartContent titled(DisplayCode mode, const char* x, const char* y, std::int16_t points) {
    ChartContent c;
    c.title = ChartTitle(mode);
    c.xTitle = x;
    c.yTitle = y;
    c.pointsPerSet = points;
    return c;
}

// Tells whether the spread display takes its data from the study curves or from the state's own
// results. spreadChart and ChartPointCount both ask here, so the chart and its point count agree
// on the source.
bool severalStudyCurves(const ExperimentState& s) {
    return s.MultiCurve == 1 && (s.TaskMode == TaskSkoVsN || s.TaskMode == TaskSkoVsStep);
}

ChartContent signalChart(const ExperimentState& s) {
    const bool averaged = s.DisplayMode == ModeAveragedSignal;
    ChartContent c = titled(s.DisplayMode, "t", averaged ? "<x>(t)" : "x(t)", s.PointCount);
    feed(c, averaged ? s.AveragedSignal : s.SignalBuffer, s.PointCount);
    return c;
}

ChartContent spectrumChart(const ExperimentState& s) {
    // Only the two spectrum modes lead here, so any mode but the averaged one means the signal's
    // own spectrum.
    const std::vector<float> bins =
        ShownSpectrum(s, s.DisplayMode == ModeAveragedSpectrum ? SpectrumOf::AveragedSignal : SpectrumOf::Signal);
    ChartContent c = titled(s.DisplayMode, "f", "S(f)", SpectrumPoints);
    // The last point carries no label.
    for (std::int16_t k = 1; k <= SpectrumPoints - 1; ++k) c.labels.push_back(FrequencyLabel(k, SpectrumPoints));
    c.values.assign(bins.begin(), bins.end());
    return c;
}

// Bin k lies under the label k - 50 once shifted by the rounded true mean;
// the points before the first bin are empty.
ChartContent distributionChart(const ExperimentState& s) {
    const std::int16_t count = s.PointCount;
    ChartContent c = titled(s.DisplayMode, "x", "W(x)", count);
    c.kind = ChartKind::Histogram;
    const std::int16_t d = toInt16(s.TrueMean);
    // A positive shift d puts empty points at 0 to d - 1; this checks the last of them before
    // anything is filled.
    if (d > 0) requireChartIndex(d - 1);
    for (std::int16_t k = 0; k < count; ++k) {
        // The value read is discarded; the line is there for the access alone. The loop goes over
        // all bins and their shifted places before any value is added to the chart.
        static_cast<void>(s.ProcessHistogram[k]);
        requireChartIndex(checkedInt16(k + d));
        c.labels.push_back(formatInt(k - 50));
    }
    // With d = 3, points 0 to 2 are zero, point 3 takes bin 0, and the last three bins find no
    // place. With d = -2, point 0 takes bin 2.
    for (std::int16_t p = 0; p < count; ++p) c.values.push_back(p < d ? 0.0f : s.ProcessHistogram[p - d]);
    return c;
}

// The variances of the run that wrote them last, with its own M (a later
// run of M <= 100 writes none), in eight sets; entries its block rule
// skipped hold another run's values and are left out.
ChartContent varianceChart(const ExperimentState& s) {
    const std::int32_t runM = s.VarianceRealizationCount;
    const std::int16_t count = checkedInt16(runM);
    // The run's M values are split among the eight sets, so M = 200 gives 25 points each.
    ChartContent c = titled(s.DisplayMode, "m", "D", toInt16(static_cast<double>(runM) / 8.0));
    setSetCount(c, 8);
    const std::vector<bool> written = BlockVarianceWritten(runM);
    for (std::int16_t k = 0; k < count; ++k) {
        const float v = s.RunningVariances[k];
        // The size test must come first, as it guards the index into written. An entry beyond that
        // list counts as written and is charted.
        if (k < static_cast<std::int64_t>(written.size()) && !written[k]) {
            c.values.push_back(std::nullopt);
        } else {
            c.values.push_back(v);
        }
    }
    return c;
}

// Every realization's running mean is fed; the chart shows the first 16.
ChartContent meanChart(const ExperimentState& s) {
    const std::int32_t N = s.AveragedSampleCount;
    const std::int32_t M = s.AveragedRealizationCount;
    // The product is formed in 64 bits, so it cannot overflow before the narrowing calls see it.
    const std::int16_t count = checkedInt16(checkedInt32(static_cast<std::int64_t>(N) * M));
    ChartContent c = titled(s.DisplayMode, "n", "<x>", checkedInt16(N));
    // Only the number of sets is capped. With N = 100 and M = 20 the chart stores 2000 values but
    // its 16 sets cover 1600; ChartValueAxis ignores the rest, and AddTheoryCurve leaves such a
    // chart unchanged.
    setSetCount(c, M > kMaxMeanSets ? kMaxMeanSets : checkedInt16(M));
    feed(c, s.RunningMeans, count);
    return c;
}

// Points per set of several spread curves: the steps 0..31 against the step,
// the longest curve's against N.
std::int32_t pointsPerCurve(const ExperimentState& s, const StudyCurveValues& curves) {
    // The step axis has a fixed set of points, so a curve shorter than that is padded rather than
    // shortening the axis.
    if (s.TaskMode == TaskSkoVsStep) return StudyStepPoints;
    std::size_t longest = 0;
    for (const auto& curve : curves) longest = std::max(longest, curve.size());
    return checkedInt32(static_cast<std::int64_t>(longest));
}

// Builds either one set from the state's StudyResults or one set per study curve. In the second
// case the point count set by titled is replaced with the common length of the curves.
ChartContent spreadChart(const ExperimentState& s, const StudyCurveValues& studyCurves) {
    const bool againstStep = s.TaskMode == TaskSkoVsStep;
    ChartContent c = titled(s.DisplayMode, againstStep ? "_t" : "n", "C.K.O. оценки", s.PointCount);
    c.look.markers = true;
    // Against the step the points are the steps 0..31 themselves.
    if (againstStep) {
        for (std::int32_t d = 0; d < StudyStepPoints; ++d) c.labels.push_back(formatInt(d));
    }
    if (severalStudyCurves(s)) {
        const std::int16_t curves = checkedInt16(static_cast<std::int64_t>(studyCurves.size()));
        setSetCount(c, curves);
        const std::int32_t perCurve = pointsPerCurve(s, studyCurves);
        c.pointsPerSet = checkedInt16(perCurve);
        // Curves numbered in the order the studies made them.
        if (curves >= 2 && curves <= kMaxNamedCurves) {
            // A lone curve or more than eight get no number here, and NameStudyCurves later passes
            // over sets without a name.
            for (int k = 0; k < curves; ++k) c.sets[k].name = formatInt(k + 1);
        }
        c.values.reserve(static_cast<std::size_t>(curves) * static_cast<std::size_t>(perCurve));
        for (const auto& curve : studyCurves) {
            // Sets are told apart only by position, so each must fill exactly perCurve places.
            // Curves of 3 and 5 points give 10 values: the first set ends in two empty ones and
            // the second starts at index 5.
            for (std::int32_t k = 0; k < perCurve; ++k) {
                if (k < static_cast<std::int64_t>(curve.size())) {
                    c.values.push_back(toFloat32(curve[static_cast<std::size_t>(k)]));
                } else {
                    c.values.push_back(std::nullopt);
                }
            }
        }
        return c;
    }
    const std::int16_t count = s.PointCount;
    c.values.reserve(static_cast<std::size_t>(std::max<std::int16_t>(count, 0)));
    for (std::int16_t k = 0; k < count; ++k) c.values.push_back(toFloat32(s.StudyResults[k]));
    return c;
}

// Picks the builder for the display mode. A mode without one gets a chart with no points instead
// of an error.
ChartContent chartOfDisplay(const ExperimentState& s, const StudyCurveValues& curves) {
    switch (s.DisplayMode) {
        case ModeSignal:
        case ModeAveragedSignal: return signalChart(s);
        case ModeSpectrum:
        case ModeAveragedSpectrum: return spectrumChart(s);
        case ModeDistribution: return distributionChart(s);
        case ModeEstimateVariance: return varianceChart(s);
        case ModeConfidence:
        case ModeMean: return meanChart(s);
        case ModeSko: return spreadChart(s, curves);
        default: return titled(s.DisplayMode, "", "", 0);
    }
}

}  // namespace

// A correlation time of 60 gives 600 points, while 50 or less gives 512. The product is formed in
// 64 bits because 4000 already gives 40000, more than 16 bits hold, and is then brought into
// range.
std::int16_t SignalWindowPoints(std::int16_t correlationTime) {
    return correlationTime > 50 ? saturatedInt16(10 * static_cast<std::int64_t>(correlationTime)) : std::int16_t{512};
}

bool IsSpectrumDisplay(DisplayCode displayMode) {
    return displayMode == ModeSpectrum || displayMode == ModeAveragedSpectrum;
}

// The confidence and mean displays share a title just as they share meanChart. An unknown code
// gives an empty title.
std::string ChartTitle(DisplayCode displayMode) {
    switch (displayMode) {
        case ModeSignal: return "РЕАЛИЗАЦИЯ СИГНАЛА";
        case ModeAveragedSignal: return "РЕАЛИЗАЦИЯ УСРЕДНЕНОГО СИГНАЛА";
        case ModeSpectrum: return "ПЛОТНОСТЬ СПЕКТРА МОЩНОСТИ РЕАЛИЗАЦИИ СИГНАЛА";
        case ModeAveragedSpectrum: return "ПЛОТНОСТЬ СПЕКТРА МОЩНОСТИ УСРЕДНЕНОГО СИГНАЛА";
        case ModeDistribution: return "ОЦЕНКА ВЕРОЯТНОСТНОГО РАСПРЕДЕЛЕНИЯ (гистограмма процесса)";
        case ModeEstimateVariance: return "ОЦЕНКА ДИСПЕРСИИ ОЦЕНКИ СРЕДНЕГО СИГНАЛА";
        case ModeConfidence:
        case ModeMean: return "ОЦЕНКА СРЕДНЕГО СИГНАЛА";
        case ModeSko: return "СРЕДНЕ-КВАДРАТИЧЕСКОЕ ОТКЛОНЕНИЕ";
        default: return {};
    }
}

// The ranges join without gaps, so 301 points still get 25 and 302 get 50. Zero, negative counts
// and counts above 1000 all end at 500.
std::int16_t AxisStepFor(std::int16_t p) {
    if (p >= 1 && p <= 40) return 4;
    if (p >= 41 && p <= 100) return 10;
    if (p >= 101 && p <= 200) return 20;
    if (p >= 201 && p <= 301) return 25;
    if (p >= 302 && p <= 1000) return 50;
    return 500;
}

// Counts the points behind the display, which can differ from what ChartOf draws: the mean display
// counts all N * M values even when only 16 sets are shown, and a spectrum counts its segment
// length, not its bins.
std::int16_t ChartPointCount(const ExperimentState& s, const StudyCurveValues& curves) {
    switch (s.DisplayMode) {
        case ModeSpectrum:
        case ModeAveragedSpectrum: return SpectrumSegmentLength;
        case ModeEstimateVariance: return checkedInt16(s.VarianceRealizationCount);
        case ModeConfidence:
        case ModeMean:
            return checkedInt16(checkedInt32(static_cast<std::int64_t>(s.AveragedSampleCount) * s.AveragedRealizationCount));
        case ModeSko:
            if (severalStudyCurves(s)) {
                // The points the curves have, not the empty ends of the shorter ones.
                std::int64_t points = 0;
                // Curves of 3 and 5 points count as 8 here, though the chart holds 10 places for
                // them.
                for (const auto& curve : curves) points += static_cast<std::int64_t>(curve.size());
                return checkedInt16(points);
            }
            return s.PointCount;
        default: return s.PointCount;
    }
}

ChartContent ChartOf(const ExperimentState& s, const StudyCurveValues& curves) {
    ChartContent c = chartOfDisplay(s, curves);
    // The step can be chosen only after the chart is built, as each builder sets its own points
    // per set.
    const std::int16_t step = AxisStepFor(static_cast<std::int16_t>(c.pointsPerSet));
    c.step = IsSpectrumDisplay(s.DisplayMode) ? 10 : step;
    // A curve of 60 points gets step 10 and half step 5. For spectra the half step equals the
    // step.
    c.halfStep = IsSpectrumDisplay(s.DisplayMode) ? 10.0f : static_cast<float>(step) / 2.0f;
    return c;
}

void AddTheoryCurve(ChartContent& chart, const std::vector<float>& curve, const std::string& name) {
    const long long measured = static_cast<long long>(chart.sets.size()) * chart.pointsPerSet;
    // The new set begins where the stored values end, so those must fill the existing sets
    // exactly. Otherwise the curve would be drawn out of place, and the chart is returned as it
    // was.
    if (static_cast<long long>(chart.values.size()) != measured) return;
    // A lone unnamed set needs a name once a second one stands beside it; names already given are
    // kept.
    if (chart.sets.size() == 1 && chart.sets.front().name.empty()) chart.sets.front().name = MeasuredSetName;
    chart.sets.push_back({name, SetStyle::Theory});
    // The curve is neither padded nor cut. If its length differs from pointsPerSet, the size check
    // above turns away any further curve.
    for (float v : curve) chart.values.push_back(v);
}

std::string TheoryNameFor(std::size_t curves) {
    // The count serves as the curve's number: with three curves the suffix names curve 3, the last
    // one made.
    return curves > 1 ? std::string(TheorySetName) + " (к кривой " + formatInt(static_cast<std::int64_t>(curves)) + ")"
                      : std::string(TheorySetName);
}

// Replaces the bare numbers from spreadChart with number and legend, such as "2: " and the legend
// of the second run. Parameters are matched by position, so they must be in the order of the sets;
// extra entries on either side are ignored.
void NameStudyCurves(ChartContent& chart, const std::vector<RunParameters>& curves) {
    for (std::size_t k = 0; k < chart.sets.size() && k < curves.size(); ++k) {
        // Unnamed sets stay unnamed and theory curves keep their name. A single set that
        // AddTheoryCurve has already named does count as named, so the order of the two calls
        // matters.
        if (chart.sets[k].name.empty() || chart.sets[k].style != SetStyle::Measured) continue;
        chart.sets[k].name = formatInt(static_cast<std::int64_t>(k) + 1) + ": " + StudyCurveLegend(curves[k]);
    }
}

}  // namespace estlab
