// SPDX-License-Identifier: GPL-3.0-or-later
// The coverage picture worked out without its window: the cursor's steps and
// the read-outs, drawn on a surface that records what it is given.

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
}  // namespace estlab
