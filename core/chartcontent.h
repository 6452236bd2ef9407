// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the chart window shows for each display, as a value: the title, the
// axis titles, the sets and their values, the point labels, the grid step
// and the look. In core/ because it needs no Qt: the chart adapter below the
// windows renders it and tests read it without painting anything.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/runparameters.h"
#include "core/state.h"

namespace estlab {

enum class ChartKind { Curves, Histogram };

// How a set is drawn: a measured set solid in a colour of its own, a theory
// set dashed in black and never marked.
enum class SetStyle { Measured, Theory };

struct ChartSet {
    std::string name;  // the legend entry; a chart without any name has no legend
    SetStyle style = SetStyle::Measured;
};

// The look a display asks for beyond its data.
struct ChartLook {
    bool markers = false;  // measured points marked while a set has at most 50
};

struct ChartContent {
    std::string title;  // UTF-8, as every text here
    std::string xTitle, yTitle;
    ChartKind kind = ChartKind::Curves;
    std::vector<ChartSet> sets{1};
    int pointsPerSet = 0;
    // The values of the sets one after another, pointsPerSet each: values
    // beyond the last set are not drawn, a set they do not reach stays short
    // or empty. No value is a point the chart leaves empty.
    std::vector<std::optional<float>> values;
    std::vector<std::string> labels;  // of points 0, 1, ...; none: the points are numbered
    int step = 0;                     // labelled points and grid lines every `step` points
    float halfStep = 0;               // minor ticks
    ChartLook look;
};

// The title of a display's chart; empty for a display without a chart of
// its own.
std::string ChartTitle(DisplayCode displayMode);

// The samples a signal chart shows for a correlation time: 512, or ten
// correlation times beyond 50.
std::int16_t SignalWindowPoints(std::int16_t correlationTime);

// The two displays of a power spectrum.
bool IsSpectrumDisplay(DisplayCode displayMode);

// The values of the spread chart's curves with several curves kept, one
// vector per curve in its order, each of the points its study stored
// (Experiment::studyCurveValues).
using StudyCurveValues = std::vector<std::vector<double>>;

// The chart of the current DisplayMode, worked out from the buffers of the
// run it shows; nothing in the state changes. The signal displays, the
// histogram and a single spread curve chart PointCount points, several
// spread curves `curves`, each with its own points (a set shorter than the
// longest ends early), the others the sizes of their run. A display without
// a chart of its own has an empty, untitled chart. Throws ProcError where it
// cannot be worked out (a count beyond 16 bits, an index past a buffer or
// past the chart's capacity, a value beyond a float).
ChartContent ChartOf(const ExperimentState& s, const StudyCurveValues& curves = {});

// The point count the bench keeps once the chart of the current display is
// drawn: the number of values it charts (several spread curves: the points
// they have), one segment for a spectrum. Throws
// ProcError where ChartOf would fail on the count.
std::int16_t ChartPointCount(const ExperimentState& s, const StudyCurveValues& curves = {});

// Step of the labels and grid lines along the horizontal axis for sets of
// `points` points.
std::int16_t AxisStepFor(std::int16_t points);

// The legend entries of the spread chart with the theory curve.
inline constexpr const char* MeasuredSetName = "Измерение";
inline constexpr const char* TheorySetName = "Теория";

// Adds the theory curve as a last, dashed set named `name`; a lone
// measured set without a name is named MeasuredSetName. Nothing is added
// unless the values fill the measured sets exactly, or the curve would not
// line up with their points.
void AddTheoryCurve(ChartContent& chart, const std::vector<float>& curve, const std::string& name = TheorySetName);

// The theory curve's legend entry: with several curves it names the one it
// belongs to ("Теория (к кривой 3)").
std::string TheoryNameFor(std::size_t curves);

// Names the numbered curves of the spread chart by the studies that made
// them ("2: M 64, шаг 1, τ 10"); a chart without curve names keeps none.
void NameStudyCurves(ChartContent& chart, const std::vector<RunParameters>& curves);

}  // namespace estlab
