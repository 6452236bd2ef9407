// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chart's axes as numbers: where a drawing's axes start and end, where
// their ticks lie, how their labels are written, how densely the labels of
// the horizontal axis are shown for a plot's width, and how far a zoom may
// go. Both editions' charts take their axes from here, so they label a
// chart alike; the pixels (the plot's width, a label's width) are the
// caller's.

#include <string>
#include <vector>

#include "core/chartcontent.h"

namespace estlab {

// How an axis writes its labels: with `digits` decimals, or (`general`)
// with `digits` significant digits where fixed decimals would not do (a tiny
// step, or values of ten million and beyond).
struct AxisLabelForm {
    bool general = false;
    int digits = 0;
    bool operator==(const AxisLabelForm&) const = default;
};

// A 1-2-2,5-5 times a power of ten interval, and its leading digits (1, 2,
// 2,5, 5 or 10).
struct NiceInterval {
    double interval = 1;
    double nice = 1;
};
// The nice interval nearest above `raw` (> 0).
NiceInterval NiceIntervalOf(double raw);

// The label form an axis of this interval needs, its largest value (in
// magnitude) being `largest`.
AxisLabelForm AxisLabelFormOf(const NiceInterval& step, double largest);

// A value axis: [lo, hi], a tick every `interval` (ticks `ticks` of them
// from lo when `fromLo`, else at the whole multiples of the interval inside
// [lo, hi]) and the form of the labels.
struct ValueAxis {
    double lo = 0, hi = 1;
    double interval = 1;
    int ticks = 2;
    bool fromLo = true;
    AxisLabelForm form;
};

// [lo, hi] widened to whole multiples of a nice interval with about five
// intervals; the ticks start at the widened lo.
ValueAxis NiceValueAxis(double lo, double hi);

// The vertical axis of a drawing over values from `lo` to `hi` (`any`:
// whether there is a value at all). Values that are all positive are read
// from zero up (always on a histogram) unless they lie far from it; a flat
// set gets room around it; a drawing without values spans 0 to 1.
ValueAxis ChartValueAxis(double lo, double hi, bool any, bool histogram);
// The same over the values of a chart's content, as drawn (the values
// beyond its last set are not).
ValueAxis ChartValueAxis(const ChartContent& content);

// A zoomed axis shows exactly [lo, hi], with ticks at the whole multiples
// of a nice interval; `wholeNumbers` (the horizontal axis, whose points lie
// at whole x) keeps the interval no finer than 1.
ValueAxis ZoomedValueAxis(double lo, double hi, bool wholeNumbers);

// The values at which the axis has a tick, from the lowest.
std::vector<double> AxisTicks(const ValueAxis& axis);

// The label of a tick as the charts write it: the decimal comma, no digit
// grouping, a hyphen-minus before a negative value ("0,25", "-1,5",
// "1,5E+07").
std::string AxisLabelText(double value, const AxisLabelForm& form);
// The printf form of the same ("%.2f", "%.3g"), for a toolkit that formats
// the labels itself in the Russian locale.
std::string AxisLabelPrintf(const AxisLabelForm& form);

// The horizontal axis of a drawing: point k lies at x = k + 1; a histogram's
// bars reach half a point beyond the first and the last, and a curve spans
// at least 1 to 2. Labels (and grid lines) every `step` points.
struct HorizontalAxis {
    double lo = 1, hi = 2;
    int step = 1;
    bool minorTicks = false;  // one minor tick between two labels at a half step
};
HorizontalAxis ChartHorizontalAxis(const ChartContent& content);

// The labelled points of a labelled axis: k = 0, every, 2 every, ... whose
// x = k + 1 lies in [lo, hi], for `count` labels.
std::vector<int> LabelledPoints(int count, int every, double lo, double hi);

// Every how many steps of `step` points a tick label is shown so that
// labels `labelWidth` pixels wide (their gap included) never crowd a plot
// `plotWidth` pixels wide over a span of `span` points: the smallest of 1,
// 2, 4, 5, 10, 20, 40, 50, ... that has room, or that leaves a single label.
int LabelEvery(double plotWidth, double span, int step, double labelWidth);
// The spacings LabelEvery chooses among for a span and step, from 1 to the
// first that leaves a single label: 1, 2, 4, 5, 10, 20, 40, 50, ...
std::vector<int> LabelSpacings(double span, int step);

// Closer in on a labelled axis, labels come closer together: every 1, 2 or
// 5 times a power of ten points that divides the drawing's own step, once
// about eight of them fill `span`; the drawing's step otherwise.
int ZoomedLabelStep(double span, int labelStep);

// The narrowest part of an axis a zoom may show, against its full span.
inline constexpr double SmallestZoom = 1e-6;

// [lo, hi] kept inside [fullLo, fullHi] and no narrower than the smallest
// zoom; a range as wide as the full one or wider becomes the full one.
struct AxisRange {
    double lo = 0, hi = 0;
    bool operator==(const AxisRange&) const = default;
};
AxisRange KeepInside(AxisRange range, AxisRange full);

// A zoomed chart as both editions draw it: each axis's range kept inside
// the full view (KeepInside), its ticks and their labels. The horizontal
// axis of labelled points shows the points' own labels every
// ZoomedLabelStep points; a numbered one, and the vertical axis, the ticks
// of ZoomedValueAxis. The full view is ChartHorizontalAxis and
// ChartValueAxis of the same content.
struct ZoomedAxis {
    double lo = 0, hi = 0;
    std::vector<double> ticks;
    std::vector<std::string> labels;
};
struct ZoomedChart {
    ZoomedAxis x, y;
};
ZoomedChart ZoomedChartOf(const ChartContent& content, AxisRange x, AxisRange y);

}  // namespace estlab
