// SPDX-License-Identifier: GPL-3.0-or-later
// The coverage picture worked out without its window: the cursor's steps and
// the read-outs, drawn on a surface that records what it is given.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/coveragepicture.h"
#include "core/errors.h"

namespace estlab {
namespace {

struct RecordingSurface final : CoverageSurface {
    void clear() override { ++clears; }
    void line(double, double, double, double, PaletteColour colour) override { colours.push_back(colour); }
    void circle(double, double, double, PaletteColour) override {}
    void showCoveredShare(double percent) override { share = percent; }
    void showCursorValue(float value) override { cursorValue = value; }
    void showBinCount(std::int16_t count) override { binCount = count; }

    int clears = 0;
    std::vector<PaletteColour> colours;
    double share = -1;
    float cursorValue = -1;
    std::int16_t binCount = -1;
};

// A picture 64 * 20 + 30 twips wide (bins of 20 twips) with three estimates:
// one on the true mean 4, one at 5.5 and one at 3, intervals of a quarter of
// a unit to either side (ModeCoverage1 with SKO 0.25).
class CoveragePictureTest : public testing::Test {
protected:
    void SetUp() override {
        s->DisplayMode = ModeCoverage1;
        s->TrueMean = 4;
        s->EstimateSko = 0.25f;
        s->AveragedRealizationCount = 3;
        s->MeanEstimates[0] = 4;
        s->MeanEstimates[1] = 5.5f;
        s->MeanEstimates[2] = 3.0f;
        s->EstimateHistogram[31] = 1;
        s->EstimateHistogram[32] = 2;
        DrawCoveragePicture(*s, view, kW, kH, surface);
    }

    static constexpr double kW = 64 * 20 + 30;
    static constexpr double kH = 3000;
    std::unique_ptr<ExperimentState> s = std::make_unique<ExperimentState>();
    CoverageView view;
    RecordingSurface surface;
};

TEST_F(CoveragePictureTest, FullDrawingPutsTheCursorOnTheTrueMean) {
    EXPECT_EQ(view.BinWidth, 20.0f);
    EXPECT_EQ(view.HalfWidth, 5.0f);
    EXPECT_EQ(view.CursorX, 640.0f);
    EXPECT_EQ(surface.cursorValue, 4.0f);
    // Bin j spans [j + 0.5, j + 1.5) bin widths: 32 lies over bin 31.
    EXPECT_EQ(surface.binCount, 1);
    EXPECT_DOUBLE_EQ(surface.share, 100.0 / 3);
    EXPECT_EQ(s->CoveredCount, 1);
}

// Each arrow moves the cursor half a bin and recounts; no step redraws and
// recounts in place. The steps accumulate from the cursor's last place.
TEST_F(CoveragePictureTest, CursorStepsMoveHalfABinAndRecount) {
    struct Case {
        CursorStep step;
        float cursorX;
        float cursorValue;
        std::int16_t binCount;
        std::int16_t covered;
    };
    const Case cases[] = {
        {CursorStep::None, 640, 4.0f, 1, 1},
        {CursorStep::Right, 650, 4.5f, 2, 0},  // 32.5: a boundary counts for the bin above
        {CursorStep::Right, 660, 5.0f, 2, 0},
        {CursorStep::Right, 670, 5.5f, 0, 1},  // on the estimate 5.5
        {CursorStep::None, 670, 5.5f, 0, 1},
        {CursorStep::Left, 660, 5.0f, 2, 0},
        {CursorStep::Left, 650, 4.5f, 2, 0},
        {CursorStep::Left, 640, 4.0f, 1, 1},
        {CursorStep::Left, 630, 3.5f, 1, 0},  // 31.5: the boundary of bin 31
        {CursorStep::Left, 620, 3.0f, 0, 1},  // on the estimate 3
    };
    int clears = surface.clears;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to " << c.cursorX);
        StepCoverageCursor(*s, view, kH, c.step, surface);
        EXPECT_EQ(surface.clears, ++clears);
        EXPECT_EQ(view.CursorX, c.cursorX);
        EXPECT_EQ(surface.cursorValue, c.cursorValue);
        EXPECT_EQ(surface.binCount, c.binCount);
        EXPECT_EQ(s->CoveredCount, c.covered);
        EXPECT_DOUBLE_EQ(surface.share, c.covered * 100.0 / 3);
    }
}

// A cursor moved far enough that no bin lies under it stops the drawing
// with the cursor already moved and the first two read-outs written.
TEST_F(CoveragePictureTest, CursorBeyondTheBinsStopsAfterMoving) {
    for (int i = 0; i < 63; ++i) StepCoverageCursor(*s, view, kH, CursorStep::Left, surface);
    EXPECT_EQ(view.CursorX, 10.0f);  // 0.5 bin widths: bin 0
    EXPECT_EQ(surface.binCount, 0);
    surface.binCount = -1;
    EXPECT_THROW(StepCoverageCursor(*s, view, kH, CursorStep::Left, surface), ProcError);
    EXPECT_EQ(view.CursorX, 0.0f);
    EXPECT_EQ(surface.cursorValue, -28.0f);
    EXPECT_EQ(surface.binCount, -1);
}

// A point on the picture names the half-bin position nearest it, in arrow
// moves from where the cursor stands; the cursor goes no further than the
// outermost positions whose bin count the read-out shows: bins 0..64, 10 and
// 1300 twips here.
TEST_F(CoveragePictureTest, PointGivesTheMovesToTheHalfBinUnderIt) {
    struct Case {
        const char* what;
        double x;
        int moves;
    };
    const Case cases[] = {
        {"on the cursor", 640, 0},
        {"just short of half-way to the next position", 644.9, 0},
        {"half-way: the right one", 645, 1},
        {"half-way on the left: the right one, the cursor", 635, 0},
        {"just left of half-way on the left", 634.9, -1},
        {"on the edge of bins 31 and 32", 650, 1},
        {"on the edge of bins 10 and 11", 230, -41},
        {"the first bin's left edge", 10, -63},
        {"the picture's left edge", 0, -63},
        {"left of the picture", -5000, -63},
        {"the last bin's right edge", 1290, 65},
        {"the last position", 1300, 66},
        {"the picture's right edge", kW, 66},
        {"far right of the picture", 1e12, 66},
        {"not a number", std::nan(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CoverageCursorMovesTo(view, c.x), c.moves);
    }
}

// The moves counted are the moves the keys make: made one by one they end on
// the position nearest the point and every drawing on the way succeeds, from
// either end and from a cursor the keys took off the picture.
TEST_F(CoveragePictureTest, MovesToAPointEndThereByKeys) {
    // Only the last drawing must succeed: on the way back from off the
    // picture the keys' drawings fail until a bin lies under the cursor.
    const auto walk = [&](int moves) {
        const CursorStep way = moves < 0 ? CursorStep::Left : CursorStep::Right;
        for (int i = 1; i < std::abs(moves); ++i) {
            try {
                StepCoverageCursor(*s, view, kH, way, surface);
            } catch (const ProcError&) {
            }
        }
        if (moves != 0) StepCoverageCursor(*s, view, kH, way, surface);
    };
    struct Case {
        double x;
        float cursorX;
    };
    const Case cases[] = {{-100, 10}, {1000, 1000}, {333, 330}, {2000, 1300}, {10, 10}, {641, 640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << view.CursorX << " to " << c.x);
        walk(CoverageCursorMovesTo(view, c.x));
        EXPECT_EQ(view.CursorX, c.cursorX);
        EXPECT_EQ(CoverageCursorMovesTo(view, c.x), 0);
    }
    // The keys took the cursor off the picture on the left: a point to the
    // left leaves it there, a point on the picture brings it back.
    for (int i = 0; i < 70; ++i) {
        try {
            StepCoverageCursor(*s, view, kH, CursorStep::Left, surface);
        } catch (const ProcError&) {
        }
    }
    EXPECT_LT(view.CursorX, 0.0f);
    EXPECT_EQ(CoverageCursorMovesTo(view, -2000), 0);
    walk(CoverageCursorMovesTo(view, 650));
    EXPECT_EQ(view.CursorX, 650.0f);
    EXPECT_EQ(surface.cursorValue, 4.5f);
}

// With bins of a width no float holds exactly, the moves still end on the
// position nearest the point and never past the ends (0.5 and 65 bin widths).
TEST(CoverageCursorMovesTo, FollowsTheFloatStepsOfAnInexactBinWidth) {
    auto s = std::make_unique<ExperimentState>();
    s->DisplayMode = ModeCoverage1;
    s->AveragedRealizationCount = 1;
    CoverageView view;
    RecordingSurface surface;
    const double W = 5000.0 / 3 + 30;
    DrawCoveragePicture(*s, view, W, 3870, surface);
    for (const double x : {-1.0, 0.0, 734.5, 992.5, 1500.0, W, 1e9}) {
        SCOPED_TRACE(x);
        const int moves = CoverageCursorMovesTo(view, x);
        const CursorStep way = moves < 0 ? CursorStep::Left : CursorStep::Right;
        for (int i = 0; i < std::abs(moves); ++i) {
            ASSERT_NO_THROW(StepCoverageCursor(*s, view, 3870, way, surface));
        }
        const double half = view.BinWidth / 2.0;
        const double nearest = std::clamp(x, half, 130 * half);
        EXPECT_LE(std::fabs(view.CursorX - nearest), half / 2 + 0.01);
        // One more move beyond an end would fail.
        if (x <= 0) {
            EXPECT_THROW(StepCoverageCursor(*s, view, 3870, CursorStep::Left, surface), ProcError);
        }
        if (x >= 130 * half) {
            EXPECT_THROW(StepCoverageCursor(*s, view, 3870, CursorStep::Right, surface), ProcError);
        }
        DrawCoveragePicture(*s, view, W, 3870, surface);
    }
}

}  // namespace
}  // namespace estlab
