// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chartaxis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace estlab {

// Works out where a chart's axes start and end, where ticks fall and what their labels say. For
// the full view, ChartValueAxis scans the content, pads the range and hands it to NiceValueAxis,
// which widens it to whole intervals. ZoomedChartOf rebuilds that full view, clamps the requested
// ranges to it with KeepInside, then takes ticks at whole multiples of an interval without moving
// the limits. Both paths get their interval here and their label form from AxisLabelFormOf. No
// state is kept between calls.
NiceInterval NiceIntervalOf(double raw) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    // For raw = 0.3 the magnitude is 0.1 and f is 3, so nice is 5 and the interval 0.5.
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 2.5 ? 2.5 : f <= 5 ? 5 : 10;
    return {nice * magnitude, nice};
}

AxisLabelForm AxisLabelFormOf(const NiceInterval& step, double largest) {
    if (step.interval < 1e-4 || largest >= 1e7) return {true, 3};
    // An interval of 0.05 has a log10 of about -1.3, whose floor -2 gives 2 decimals; 20 would
    // give -1, raised to 0. The 1e-9 keeps an exact power such as 0.1 from falling one decade
    // lower through rounding.
    int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step.interval) + 1e-9)));
    // 2,5 times a power of ten needs one decimal more than its power.
    if (step.nice == 2.5 && step.interval < 10) ++decimals;
    return {false, decimals};
}

ValueAxis NiceValueAxis(double lo, double hi) {
    // Needs hi > lo, since the logarithm of zero or less gives no usable interval. For 0 to 1.03
    // the raw step 0.206 becomes 0.25, and the axis runs from 0 to 1.25 with 6 ticks.
    const NiceInterval step = NiceIntervalOf((hi - lo) / 5);
    ValueAxis axis;
    axis.interval = step.interval;
    // The 1e-9 here and below keeps a limit that already lies on a multiple from moving out a
    // whole interval through rounding error.
    axis.lo = std::floor(lo / step.interval + 1e-9) * step.interval;
    axis.hi = std::ceil(hi / step.interval - 1e-9) * step.interval;
    axis.ticks = static_cast<int>(std::lround((axis.hi - axis.lo) / step.interval)) + 1;
    axis.fromLo = true;
    axis.form = AxisLabelFormOf(step, std::max(std::fabs(axis.lo), std::fabs(axis.hi)));
    return axis;
}

// Each branch leaves hi above lo, which NiceValueAxis depends on.
ValueAxis ChartValueAxis(double lo, double hi, bool any, bool histogram) {
    if (!any) {
        lo = 0;
        hi = 1;
    } else if (hi - lo <= 1e-12 * std::max(1.0, std::fabs(hi))) {
        // A flat set at 50 becomes 45 to 55; one at 3 gets the minimum of 1 each way, 2 to 4.
        lo -= std::max(1.0, std::fabs(lo) * 0.1);
        hi += std::max(1.0, std::fabs(hi) * 0.1);
    } else {
        // Taken before lo may drop to zero, so the room is 3% of the data's own spread: values 4
        // to 10 give 0 to 10.18, while 8 to 10 give 7.94 to 10.06.
        const double room = (hi - lo) * 0.03;
        if (lo >= 0 && (histogram || lo <= 0.5 * hi)) {
            lo = 0;
        } else {
            lo -= room;
        }
        hi += room;
    }
    return NiceValueAxis(lo, hi);
}

ValueAxis ChartValueAxis(const ChartContent& content) {
    const long long P = std::max(content.pointsPerSet, 0);
    // Values past the last set are stored but not drawn, so they must not stretch the axis. The
    // product is formed in 64 bits.
    const long long drawn = std::min(static_cast<long long>(content.values.size()),
                                     static_cast<long long>(content.sets.size()) * P);
    double lo = 0, hi = 0;
    bool any = false;
    for (long long i = 0; i < drawn; ++i) {
        const std::optional<float>& v = content.values[static_cast<std::size_t>(i)];
        if (!v) continue;
        const double x = *v;
        // The first value present sets both ends; otherwise the initial zeros would count as data.
        lo = any ? std::min(lo, x) : x;
        hi = any ? std::max(hi, x) : x;
        any = true;
    }
    return ChartValueAxis(lo, hi, any, content.kind == ChartKind::Histogram);
}

ValueAxis ZoomedValueAxis(double lo, double hi, bool wholeNumbers) {
    NiceInterval step = NiceIntervalOf((hi - lo) / 5);
    // The whole step is replaced, not just its interval: a leftover nice of 2.5 would give the
    // labels a needless decimal.
    if (wholeNumbers && step.interval < 1) step = {1, 1};
    ValueAxis axis;
    axis.lo = lo;
    axis.hi = hi;
    axis.interval = step.interval;
    axis.fromLo = false;
    axis.form = AxisLabelFormOf(step, std::max(std::fabs(lo), std::fabs(hi)));
    const double first = std::ceil(lo / step.interval - 1e-9);
    const double last = std::floor(hi / step.interval + 1e-9);
    // From 2.3 to 7.9 the interval is 2, first is 2 and last is 3, so there are two ticks, 4 and
    // 6. A range that holds no multiple gets none.
    axis.ticks = last >= first ? static_cast<int>(last - first) + 1 : 0;
    return axis;
}

std::vector<double> AxisTicks(const ValueAxis& axis) {
    std::vector<double> ticks;
    // Written as a negation so that a NaN interval also yields no ticks.
    if (!(axis.interval > 0) || axis.ticks <= 0) return ticks;
    ticks.reserve(static_cast<std::size_t>(axis.ticks));
    if (axis.fromLo) {
        for (int i = 0; i < axis.ticks; ++i) ticks.push_back(axis.lo + i * axis.interval);
        return ticks;
    }
    // Must stay the same formula as in ZoomedValueAxis, whose tick count starts from this
    // multiple.
    const double first = std::ceil(axis.lo / axis.interval - 1e-9);
    for (int i = 0; i < axis.ticks; ++i) ticks.push_back((first + i) * axis.interval);
    return ticks;
}

std::string AxisLabelText(double value, const AxisLabelForm& form) {
    char buf[64];
    if (form.general) {
        std::snprintf(buf, sizeof buf, "%.*G", form.digits, value);
    } else {
        std::snprintf(buf, sizeof buf, "%.*f", form.digits, value);
    }
    std::string text = buf;
    // The C library writes the separator of the process's locale.
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string AxisLabelPrintf(const AxisLabelForm& form) {
    return "%." + std::to_string(form.digits) + (form.general ? "g" : "f");
}

HorizontalAxis ChartHorizontalAxis(const ChartContent& content) {
    const int P = std::max(content.pointsPerSet, 1);
    HorizontalAxis axis;
    const bool histogram = content.kind == ChartKind::Histogram;
    axis.lo = histogram ? 0.5 : 1.0;
    // Ten points give 0.5 to 10.5 for a histogram and 1 to 10 for a curve; the minimum of 2 keeps
    // a single point from making a zero-width axis.
    axis.hi = histogram ? P + 0.5 : std::max(P, 2);
    axis.step = content.step > 0 ? content.step : 1;
    axis.minorTicks = content.halfStep > 0 && axis.step > 1;
    return axis;
}

std::vector<int> LabelledPoints(int count, int every, double lo, double hi) {
    std::vector<int> points;
    // A spacing below 1 would keep the loop from advancing.
    if (every < 1) return points;
    for (int k = 0; k < count; k += every) {
        if (k + 1 < lo || k + 1 > hi) continue;
        points.push_back(k);
    }
    return points;
}

std::vector<int> LabelSpacings(double span, int step) {
    std::vector<int> spacings;
    if (!(span > 0) || step < 1) return {1};
    for (long long scale = 1;; scale *= 10) {
        for (long long k : {1, 2, 4, 5}) {
            const long long every = k * scale;
            spacings.push_back(static_cast<int>(every));
            // Span 50 with step 4 ends at 20, as 20 * 4 = 80 covers the span. The list always has
            // an entry, so LabelEvery can take its last.
            if (static_cast<double>(every * step) >= span) return spacings;
        }
    }
}

int LabelEvery(double plotWidth, double span, int step, double labelWidth) {
    if (!(plotWidth > 0) || !(span > 0) || step < 1) return 1;
    // 600 pixels over 100 points with step 10 give 60 pixels a step; labels 130 wide then need
    // every 4th step, 240 pixels apart.
    const double perStep = plotWidth * step / span;
    const std::vector<int> spacings = LabelSpacings(span, step);
    for (int every : spacings) {
        if (perStep * every >= labelWidth) return every;
    }
    return spacings.back();
}

int ZoomedLabelStep(double span, int labelStep) {
    for (int candidate : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}) {
        if (candidate >= labelStep) break;
        // Divisibility keeps the points labelled in the full view labelled here too. With a step
        // of 10 and a span of 30, candidate 5 is taken, giving about 6 labels.
        if (span / candidate <= 8 && labelStep % candidate == 0) return candidate;
    }
    return labelStep;
}

AxisRange KeepInside(AxisRange r, AxisRange full) {
    const double span = full.hi - full.lo;
    // The negated comparison also turns a range with NaN limits into the full one.
    if (!(r.hi - r.lo < span)) return full;
    // Widening comes before the shifts, because it may itself push an end past the full range.
    if (r.hi - r.lo < span * SmallestZoom) {
        const double middle = (r.lo + r.hi) / 2;
        r.lo = middle - span * SmallestZoom / 2;
        r.hi = middle + span * SmallestZoom / 2;
    }
    // The shifts move both ends and so keep the width: 8 to 13 inside 0 to 10 becomes 5 to 10.
    if (r.lo < full.lo) {
        r.hi += full.lo - r.lo;
        r.lo = full.lo;
    }
    if (r.hi > full.hi) {
        r.lo -= r.hi - full.hi;
        r.hi = full.hi;
    }
    return r;
}

ZoomedChart ZoomedChartOf(const ChartContent& content, AxisRange x, AxisRange y) {
    const HorizontalAxis fullX = ChartHorizontalAxis(content);
    const ValueAxis fullY = ChartValueAxis(content);
    x = KeepInside(x, {fullX.lo, fullX.hi});
    y = KeepInside(y, {fullY.lo, fullY.hi});
    ZoomedChart zoomed;
    zoomed.x.lo = x.lo;
    zoomed.x.hi = x.hi;
    zoomed.y.lo = y.lo;
    zoomed.y.hi = y.hi;
    // The labels of the points drawn (as many as a set has points).
    const int points = std::max(content.pointsPerSet, 1);
    // There may be fewer labels than points, as on a spectrum, whose last point has none; the
    // limit keeps k inside the labels.
    const int labelled = std::min(static_cast<int>(content.labels.size()), points);
    if (labelled > 0) {
        for (int k : LabelledPoints(labelled, ZoomedLabelStep(x.hi - x.lo, fullX.step), x.lo, x.hi)) {
            zoomed.x.ticks.push_back(k + 1);
            zoomed.x.labels.push_back(content.labels[static_cast<std::size_t>(k)]);
        }
    } else {
        const ValueAxis axis = ZoomedValueAxis(x.lo, x.hi, true);
        zoomed.x.ticks = AxisTicks(axis);
        for (double v : zoomed.x.ticks) zoomed.x.labels.push_back(AxisLabelText(v, axis.form));
    }
    const ValueAxis axis = ZoomedValueAxis(y.lo, y.hi, false);
    zoomed.y.ticks = AxisTicks(axis);
    for (double v : zoomed.y.ticks) zoomed.y.labels.push_back(AxisLabelText(v, axis.form));
    return zoomed;
}

}  // namespace estlab
