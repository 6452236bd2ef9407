// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's axes as numbers: the drawings' spans and ticks worked out by
// hand, the label texts, the label spacing for a width, the zoomed labels
// and the zoom's limits.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/chartaxis.h"

namespace estlab {
namespace {

std::vector<std::string> labelsOf(const ValueAxis& axis) {
    std::vector<std::string> out;
    for (double v : AxisTicks(axis)) out.push_back(AxisLabelText(v, axis.form));
    return out;
}

TEST(ChartAxisTest, AVerticalAxisSpansItsValuesWithRoundTicks) {
    struct Case {
        const char* what;
        double lo, hi;
        bool any, histogram;
        double axisLo, axisHi;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        // 3 % room above, read from zero; the step 0,25 needs two decimals.
        {"0 to 1", 0, 1, true, false, 0, 1.25, {"0,00", "0,25", "0,50", "0,75", "1,00", "1,25"}},
        {"across zero", -3, 7, true, false, -5, 7.5, {"-5,0", "-2,5", "0,0", "2,5", "5,0", "7,5"}},
        // Far from zero: room on both sides, zero not shown.
        {"8 to 10", 8, 10, true, false, 7.5, 10.5, {"7,5", "8,0", "8,5", "9,0", "9,5", "10,0", "10,5"}},
        // A histogram is always read from zero.
        {"histogram 8 to 10", 8, 10, true, true, 0, 12.5, {"0,0", "2,5", "5,0", "7,5", "10,0", "12,5"}},
        {"flat", 5, 5, true, false, 4, 6, {"4,0", "4,5", "5,0", "5,5", "6,0"}},
        {"no values", 3, 4, false, false, 0, 1, {"0,0", "0,2", "0,4", "0,6", "0,8", "1,0"}},
        {"ten millions", 0, 2e7, true, false, 0, 2.5e7, {"0", "5E+06", "1E+07", "1,5E+07", "2E+07", "2,5E+07"}},
        {"tiny", 0, 2e-5, true, false, 0, 2.5e-5, {"0", "5E-06", "1E-05", "1,5E-05", "2E-05", "2,5E-05"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ValueAxis axis = ChartValueAxis(c.lo, c.hi, c.any, c.histogram);
        EXPECT_DOUBLE_EQ(axis.lo, c.axisLo);
        EXPECT_DOUBLE_EQ(axis.hi, c.axisHi);
        EXPECT_EQ(axis.ticks, static_cast<int>(c.labels.size()));
        EXPECT_EQ(labelsOf(axis), c.labels);
    }
}

TEST(ChartAxisTest, TheContentsAxesSpanOnlyWhatIsDrawn) {
    ChartContent c;
    c.sets.resize(2);
    c.pointsPerSet = 3;
    // Beyond the second set: not drawn, so not spanned. An empty point is none.
    c.values = {1.0f, std::nullopt, 2.0f, -1.0f, 1.5f, std::nullopt, 900.0f};
    const ValueAxis y = ChartValueAxis(c);
    const ValueAxis expected = ChartValueAxis(-1, 2, true, false);
    EXPECT_DOUBLE_EQ(y.lo, expected.lo);
    EXPECT_DOUBLE_EQ(y.hi, expected.hi);
    EXPECT_DOUBLE_EQ(y.lo, -2);
    EXPECT_DOUBLE_EQ(y.hi, 3);

    struct Case {
        ChartKind kind;
        int points, step;
        float halfStep;
        double lo, hi;
        int axisStep;
        bool minor;
    };
    for (const Case& x : std::vector<Case>{{ChartKind::Curves, 200, 20, 10, 1, 200, 20, true},
                                           {ChartKind::Curves, 1, 0, 0, 1, 2, 1, false},
                                           {ChartKind::Histogram, 50, 10, 0, 0.5, 50.5, 10, false},
                                           {ChartKind::Curves, 10, 1, 0.5f, 1, 10, 1, false}}) {
        c.kind = x.kind;
        c.pointsPerSet = x.points;
        c.step = x.step;
        c.halfStep = x.halfStep;
        const HorizontalAxis h = ChartHorizontalAxis(c);
        EXPECT_EQ(h.lo, x.lo);
        EXPECT_EQ(h.hi, x.hi);
        EXPECT_EQ(h.step, x.axisStep);
        EXPECT_EQ(h.minorTicks, x.minor);
    }
}

TEST(ChartAxisTest, LabelTextsHaveADecimalCommaAndNoGrouping) {
    struct Case {
        double value;
        AxisLabelForm form;
        const char* text;
        const char* printf;
    };
    for (const Case& c : std::vector<Case>{{-0.5, {false, 2}, "-0,50", "%.2f"},
                                           {1234567, {false, 0}, "1234567", "%.0f"},
                                           {0.3, {false, 1}, "0,3", "%.1f"},
                                           {-1.5e7, {true, 3}, "-1,5E+07", "%.3g"},
                                           {12345, {true, 3}, "1,23E+04", "%.3g"}}) {
        EXPECT_EQ(AxisLabelText(c.value, c.form), c.text);
        EXPECT_EQ(AxisLabelPrintf(c.form), c.printf);
    }
}

TEST(ChartAxisTest, AZoomedAxisTicksAtRoundValuesInsideItsRange) {
    struct Case {
        double lo, hi;
        bool whole;
        std::vector<std::string> labels;
    };
    for (const Case& c : std::vector<Case>{
             {0.13, 0.61, false, {"0,2", "0,3", "0,4", "0,5", "0,6"}},
             {-0.37, 0.2, false, {"-0,2", "0,0", "0,2"}},
             // Points lie at whole x: no tick between them.
             {3.2, 5.9, true, {"4", "5"}},
             {10, 110, true, {"20", "40", "60", "80", "100"}},
         }) {
        SCOPED_TRACE(c.lo);
        const ValueAxis axis = ZoomedValueAxis(c.lo, c.hi, c.whole);
        EXPECT_EQ(axis.lo, c.lo);
        EXPECT_EQ(axis.hi, c.hi);
        EXPECT_EQ(labelsOf(axis), c.labels);
    }
}

TEST(ChartAxisTest, LabelsAreThinnedOutUntilTheyFit) {
    struct Case {
        double plotWidth, span;
        int step;
        double labelWidth;
        int every;
    };
    for (const Case& c : std::vector<Case>{
             {500, 100, 10, 40, 1},   // 50 px a step: every label fits
             {500, 100, 10, 60, 2},   // 50 px: two steps
             {500, 100, 10, 150, 4},  // three steps would do, but 3 is no spacing
             {500, 100, 10, 210, 5},
             {500, 1000, 10, 40, 10},  // 5 px a step
             {500, 1000, 10, 60, 20},
             {500, 1000, 10, 120, 40},
             // No room even for two labels: one label is left, never fewer.
             {50, 100, 10, 400, 10},
             {0, 100, 10, 40, 1},  // before a layout
         }) {
        EXPECT_EQ(LabelEvery(c.plotWidth, c.span, c.step, c.labelWidth), c.every)
            << c.plotWidth << " px, " << c.span << " points, step " << c.step << ", labels " << c.labelWidth;
    }
    EXPECT_EQ(LabelSpacings(1000, 10), (std::vector<int>{1, 2, 4, 5, 10, 20, 40, 50, 100}));
    EXPECT_EQ(LabelSpacings(30, 10), (std::vector<int>{1, 2, 4}));
    // The labelled points of a thinned axis, from the first, inside the view.
    EXPECT_EQ(LabelledPoints(100, 20, 0.5, 100.5), (std::vector<int>{0, 20, 40, 60, 80}));
    EXPECT_EQ(LabelledPoints(100, 5, 12, 31), (std::vector<int>{15, 20, 25, 30}));
    EXPECT_EQ(LabelledPoints(76, 10, 1, 77), (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70}));
}

TEST(ChartAxisTest, ZoomedLabelsComeCloserOnlyInStepsThatDivideTheDrawings) {
    struct Case {
        double span;
        int labelStep, step;
    };
    for (const Case& c : std::vector<Case>{{8, 10, 1},
                                           {15, 10, 2},
                                           {30, 10, 5},
                                           {70, 10, 10},  // wide: the drawing's own
                                           {30, 4, 4},    // 5 does not divide 4
                                           {16, 4, 2},
                                           {300, 100, 50},
                                           {5, 1, 1}}) {
        EXPECT_EQ(ZoomedLabelStep(c.span, c.labelStep), c.step) << c.span << " points, step " << c.labelStep;
    }
}

TEST(ChartAxisTest, AZoomStaysInsideTheFullViewAndNeverNarrowerThanItsLimit) {
    const AxisRange full{0, 100};
    struct Case {
        const char* what;
        AxisRange in, out;
    };
    for (const Case& c : std::vector<Case>{
             {"inside", {10, 20}, {10, 20}},
             {"past the start: moved in whole", {-5, 15}, {0, 20}},
             {"past the end", {90, 110}, {80, 100}},
             {"as wide as the full view", {-50, 50}, {0, 100}},
             {"wider", {-10, 200}, {0, 100}},
             {"too narrow: widened about its middle", {50, 50}, {50 - 5e-5, 50 + 5e-5}},
         }) {
        SCOPED_TRACE(c.what);
        const AxisRange r = KeepInside(c.in, full);
        EXPECT_DOUBLE_EQ(r.lo, c.out.lo);
        EXPECT_DOUBLE_EQ(r.hi, c.out.hi);
    }
    // A degenerate range of nothing (NaN) falls back to the full view.
    EXPECT_EQ(KeepInside({std::nan(""), 1}, full), full);
}

// A zoom labels the range it shows by the zoom's own rule: the full view's
// labels (every 10 points here) cut to the range would leave none of them.
TEST(ChartAxisTest, AZoomedChartIsLabelledForItsRangeInsideTheFullView) {
    ChartContent numbered;
    numbered.sets.resize(1);
    numbered.pointsPerSet = 100;
    numbered.step = 10;
    for (int k = 0; k < 100; ++k) numbered.values.emplace_back(static_cast<float>(k % 11));
    ChartContent labelled = numbered;
    labelled.pointsPerSet = 40;
    labelled.step = 4;
    labelled.values.resize(40);
    for (int k = 0; k < 41; ++k) labelled.labels.push_back(std::string(1, 'a').append(std::to_string(k)));  // one beyond the points

    struct Case {
        const char* what;
        const ChartContent& content;
        AxisRange x, y;
        double xLo, xHi;
        std::vector<double> xTicks;
        std::vector<std::string> xLabels;
    };
    const std::vector<Case> cases{
        {"numbered, inside", numbered, {3.2, 7.9}, {2.02, 2.13}, 3.2, 7.9, {4, 5, 6, 7}, {"4", "5", "6", "7"}},
        {"labelled: every point's label", labelled, {10.3, 15.2}, {2.02, 2.13}, 10.3, 15.2,
         {11, 12, 13, 14, 15}, {"a10", "a11", "a12", "a13", "a14"}},
        {"labelled, past the end: moved inside", labelled, {38, 45}, {2.02, 2.13}, 33, 40,
         {33, 34, 35, 36, 37, 38, 39, 40}, {"a32", "a33", "a34", "a35", "a36", "a37", "a38", "a39"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ZoomedChart z = ZoomedChartOf(c.content, c.x, c.y);
        EXPECT_DOUBLE_EQ(z.x.lo, c.xLo);
        EXPECT_DOUBLE_EQ(z.x.hi, c.xHi);
        EXPECT_EQ(z.x.ticks, c.xTicks);
        EXPECT_EQ(z.x.labels, c.xLabels);
        // 0,11 / 5 rounds up to 0,025: three decimals.
        EXPECT_EQ(z.y.labels, (std::vector<std::string>{"2,025", "2,050", "2,075", "2,100", "2,125"}));
        ASSERT_EQ(z.y.ticks.size(), 5u);
        EXPECT_NEAR(z.y.ticks.front(), 2.025, 1e-12);
    }
    // The vertical axis kept inside its full view (0 to 12,5 for values 0 to 10).
    const ZoomedChart beyond = ZoomedChartOf(numbered, {3.2, 7.9}, {-4, 1});
    EXPECT_DOUBLE_EQ(beyond.y.lo, 0);
    EXPECT_DOUBLE_EQ(beyond.y.hi, 5);
    EXPECT_EQ(beyond.y.labels, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
}

}  // namespace
}  // namespace estlab
