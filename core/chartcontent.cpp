// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chartcontent.h"

#include <algorithm>

#include "core/averaging.h"
#include "core/numeric.h"
#include "core/numtext.h"
#include "core/spectrum.h"
#include "core/studies.h"

namespace estlab {

namespace {

// Spectra are always estimated over segments of this length: the frequency
// labels are worked out for it.

// The realizations charted at most in the mean-estimate displays.
constexpr std::int32_t kMaxMeanSets = 16;

// Study curves up to this count get a legend; more would crowd the chart.
constexpr std::int16_t kMaxNamedCurves = 8;


// PlotData[0 .. count-1] <- source[0 .. count-1], each access checked.
template <typename Buffer>
void copyToPlot(ExperimentState& s, const Buffer& source, std::int16_t count) {
    for (std::int16_t k = 0; k < count; ++k) s.PlotData[k] = source[k];
}

// PlotData[0 .. PointCount) as the chart's values; entries not `written`
// (when a mask is given) stay empty.
void feedPlotData(const ExperimentState& s, ChartContent& c, const std::vector<bool>& written = {}) {
    c.values.reserve(static_cast<std::size_t>(std::max<std::int16_t>(s.PointCount, 0)));
    for (std::int16_t k = 0; k < s.PointCount; ++k) {
        if (k < static_cast<std::int64_t>(written.size()) && !written[k]) {
            c.values.push_back(std::nullopt);
        } else {
            c.values.push_back(s.PlotData[k]);
        }
    }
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

ChartContent signalChart(ExperimentState& s) {
    const bool averaged = s.DisplayMode == ModeAveragedSignal;
    ChartContent c = titled(s.DisplayMode, "t", averaged ? "<x>(t)" : "x(t)", s.PointCount);
    copyToPlot(s, averaged ? s.AveragedSignal : s.SignalBuffer, s.PointCount);
    feedPlotData(s, c);
    return c;
}

ChartContent spectrumChart(ExperimentState& s) {
    EstimateShownSpectrum(s, s.DisplayMode == ModeAveragedSpectrum ? SpectrumOf::AveragedSignal : SpectrumOf::Signal);
    ChartContent c = titled(s.DisplayMode, "f", "S(f)", s.PointCount);
    // The last point carries no label.
    for (std::int16_t k = 1; k <= s.PointCount - 1; ++k) c.labels.push_back(FrequencyLabel(k, s.PointCount));
    feedPlotData(s, c);
    return c;
}

// Bin k lies under the label k - 50 once shifted by the rounded true mean;
// the points before the first bin are empty.
ChartContent distributionChart(ExperimentState& s) {
    ChartContent c = titled(s.DisplayMode, "x", "W(x)", s.PointCount);
    c.kind = ChartKind::Histogram;
    const std::int16_t d = toInt16(s.TrueMean);
    for (std::int16_t p = 0; p < d; ++p) s.PlotData[p] = 0;
    for (std::int16_t k = 0; k < s.PointCount; ++k) {
        s.PlotData[checkedInt16(k + d)] = s.ProcessHistogram[k];
        c.labels.push_back(formatInt(k - 50));
    }
    feedPlotData(s, c);
    return c;
}

// The variances of the run that wrote them last, with its own M (a later
// run of M <= 100 writes none), in eight sets; entries its block rule
// skipped hold another run's values and are left out.
ChartContent varianceChart(ExperimentState& s) {
    const std::int32_t runM = s.VarianceRealizationCount;
    s.PointCount = checkedInt16(runM);
    ChartContent c = titled(s.DisplayMode, "m", "D", toInt16(static_cast<double>(runM) / 8.0));
    setSetCount(c, 8);
    const std::vector<bool> written = BlockVarianceWritten(runM);
    for (std::int16_t k = 0; k < s.PointCount; ++k) s.PlotData[k] = written[k] ? s.RunningVariances[k] : 0.0f;
    feedPlotData(s, c, written);
    return c;
}

// Every realization's running mean is fed; the chart shows the first 16.
ChartContent meanChart(ExperimentState& s) {
    const std::int32_t N = s.AveragedSampleCount;
    const std::int32_t M = s.AveragedRealizationCount;
    s.PointCount = checkedInt16(checkedInt32(static_cast<std::int64_t>(N) * M));
    ChartContent c = titled(s.DisplayMode, "n", "<x>", checkedInt16(N));
    setSetCount(c, M > kMaxMeanSets ? kMaxMeanSets : checkedInt16(M));
    copyToPlot(s, s.RunningMeans, s.PointCount);
    feedPlotData(s, c);
    return c;
}

ChartContent spreadChart(ExperimentState& s) {
    const bool againstStep = s.TaskMode == TaskSkoVsStep;
    ChartContent c = titled(s.DisplayMode, againstStep ? "_t" : "n", "C.K.O. оценки", s.PointCount);
    c.look.markers = true;
    // Against the step the points are the steps 0..31 themselves.
    if (againstStep) {
        for (std::int32_t d = 0; d < StudyStepPoints; ++d) c.labels.push_back(formatInt(d));
    }
    if (s.MultiCurve == 1 && (s.TaskMode == TaskSkoVsN || againstStep)) {
        const std::int16_t curves = s.CurveCount;
        setSetCount(c, curves);
        const std::int32_t perCurve = againstStep ? StudyStepPoints : s.StudySampleCount;
        s.PointCount = checkedInt16(checkedInt32(static_cast<std::int64_t>(curves) * perCurve));
        c.pointsPerSet = checkedInt16(perCurve);
        // Curves numbered in the order the studies made them.
        if (curves >= 2 && curves <= kMaxNamedCurves) {
            for (int k = 0; k < curves; ++k) c.sets[k].name = formatInt(k + 1);
        }
    }
    for (std::int16_t k = 0; k < s.PointCount; ++k) s.PlotData[k] = toFloat32(s.StudyResults[k]);
    feedPlotData(s, c);
    return c;
}

ChartContent chartOfDisplay(ExperimentState& s) {
    switch (s.DisplayMode) {
        case ModeSignal:
        case ModeAveragedSignal: return signalChart(s);
        case ModeSpectrum:
        case ModeAveragedSpectrum: return spectrumChart(s);
        case ModeDistribution: return distributionChart(s);
        case ModeEstimateVariance: return varianceChart(s);
        case ModeConfidence:
        case ModeMean: return meanChart(s);
        case ModeSko: return spreadChart(s);
        default: {
            ChartContent c = titled(s.DisplayMode, "", "", s.PointCount);
            feedPlotData(s, c);
            return c;
        }
    }
}

}  // namespace

std::int16_t SignalWindowPoints(std::int16_t correlationTime) {
    return correlationTime > 50 ? saturatedInt16(10 * static_cast<std::int64_t>(correlationTime)) : std::int16_t{512};
}

bool IsSpectrumDisplay(DisplayCode displayMode) {
    return displayMode == ModeSpectrum || displayMode == ModeAveragedSpectrum;
}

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

std::int16_t AxisStepFor(std::int16_t p) {
    if (p >= 1 && p <= 40) return 4;
    if (p >= 41 && p <= 100) return 10;
    if (p >= 101 && p <= 200) return 20;
    if (p >= 201 && p <= 301) return 25;
    if (p >= 302 && p <= 1000) return 50;
    return 500;
}

ChartContent ChartOf(ExperimentState& s) {
    ChartContent c = chartOfDisplay(s);
    const std::int16_t step = AxisStepFor(static_cast<std::int16_t>(c.pointsPerSet));
    c.step = IsSpectrumDisplay(s.DisplayMode) ? 10 : step;
    c.halfStep = IsSpectrumDisplay(s.DisplayMode) ? 10.0f : static_cast<float>(step) / 2.0f;
    return c;
}

void AddTheoryCurve(ChartContent& chart, const std::vector<float>& curve, const std::string& name) {
    const long long measured = static_cast<long long>(chart.sets.size()) * chart.pointsPerSet;
    if (static_cast<long long>(chart.values.size()) != measured) return;
    if (chart.sets.size() == 1 && chart.sets.front().name.empty()) chart.sets.front().name = MeasuredSetName;
    chart.sets.push_back({name, SetStyle::Theory});
    for (float v : curve) chart.values.push_back(v);
}

std::string TheoryNameFor(std::size_t curves) {
    return curves > 1 ? std::string(TheorySetName) + " (к кривой " + formatInt(static_cast<std::int64_t>(curves)) + ")"
                      : std::string(TheorySetName);
}

void NameStudyCurves(ChartContent& chart, const std::vector<RunParameters>& curves) {
    for (std::size_t k = 0; k < chart.sets.size() && k < curves.size(); ++k) {
        if (chart.sets[k].name.empty() || chart.sets[k].style != SetStyle::Measured) continue;
        chart.sets[k].name = formatInt(static_cast<std::int64_t>(k) + 1) + ": " + StudyCurveLegend(curves[k]);
    }
}

}  // namespace estlab
