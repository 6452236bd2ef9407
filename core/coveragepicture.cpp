// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/coveragepicture.h"

#include <algorithm>
#include <cmath>

#include "core/coverage.h"
#include "core/errors.h"
#include "core/numeric.h"

namespace estlab {

namespace {

constexpr int kBins = CoverageBins;
constexpr int kHalfBins = 32;
// The histogram's counts, one past the bins drawn.
constexpr std::size_t kHistogramSlots = decltype(ExperimentState::EstimateHistogram){}.size();
constexpr double kCircleRadius = 10;
// The fixed vertical scale: a count of 27 reaches 25 twips below the top.
constexpr double kFullCount = 27;

// A 32-bit result that overflowed (or divided zero by zero) is an error of
// the drawing, never a value drawn or shown.
float finite(float v) {
    if (!std::isfinite(v)) throw ProcError("float overflow");
    return v;
}

// The cursor one key press further, as StepCoverageCursor moves it.
float movedCursor(float cursorX, float binWidth, CursorStep cursorStep) {
    int step = 0;
    if (cursorStep == CursorStep::Left) step = 1;
    if (cursorStep == CursorStep::Right) step = -1;
    return toFloat32(cursorX - step * static_cast<double>(binWidth) / 2);
}

// The bin whose step is drawn under the cursor, worked as the read-out
// works it (see drawIntervalsAndReadOuts); a double so that no cursor
// overflows it.
double binUnder(float cursorX, float binWidth) {
    const float o = cursorX / binWidth - static_cast<float>(kHalfBins);
    return std::floor(static_cast<double>(o) + kHalfBins - 0.5);
}

// Bins 0..62 get a flat step and a riser up or down to the next bin's level;
// bin 63 has only the riser that ends at its level.
void drawSteps(const CoverageView& v, CoverageSurface& out) {
    const double bw = v.BinWidth;
    for (int i = 0; i <= kBins - 2; ++i) {
        const double level = v.BarLevels[i];
        out.line(bw * (i + 0.5), level, bw * (i + 1.5), level, PaletteColour::Black);
        out.line(bw * (i + 1.5), level, bw * (i + 1.5), v.BarLevels[i + 1], PaletteColour::Black);
    }
}

// The last part of both the full drawing and the cursor step.
void drawIntervalsAndReadOuts(ExperimentState& s, const CoverageView& v, double H,
                              CoverageSurface& out) {
    // The realizations of the averaging shown, whatever M was typed since.
    const std::int32_t M = s.AveragedRealizationCount;
    const double half = v.HalfWidth;
    const double cursor = v.CursorX;

    // Realization 0 lies on the middle line, the last one just above the
    // bottom: the intervals fill the lower half.
    for (std::int32_t i = 0; i < M; ++i) {
        const float y = toFloat32(divide(H, 2.0 * M) * i + H / 2.0);
        const double pos = v.EstimatePositions[i];
        PaletteColour colour = PaletteColour::LightCyan;
        if (IntervalCovers(v.EstimatePositions[i], v.HalfWidth, v.CursorX)) {
            colour = PaletteColour::Green;
            s.CoveredCount = checkedInt16(std::int64_t{s.CoveredCount} + 1);
        }
        out.line(pos - half, y, pos + half, y, colour);
        out.circle(pos, y, kCircleRadius, PaletteColour::Black);
    }

    out.line(cursor, 0, cursor, H, PaletteColour::Blue);
    out.line(cursor + half, 0, cursor + half, H, PaletteColour::LightRed);
    out.line(cursor - half, 0, cursor - half, H, PaletteColour::LightRed);

    out.showCoveredShare(divide(s.CoveredCount, M) * 100.0);

    // The cursor's offset from the true mean in units of the value, worked
    // in 32-bit floats: exactly 0 at the start position.
    if (v.BinWidth == 0.0f) throw ProcError("division by zero");
    const float o = finite(finite(v.CursorX / v.BinWidth) - static_cast<float>(kHalfBins));
    out.showCursorValue(finite(o + s.TrueMean));

    // The bin whose step is drawn under the cursor: bin j spans
    // [j + 0.5, j + 1.5) bin widths, so a cursor on a boundary counts for
    // the bin above it.
    const std::int16_t k = toInt16(std::floor(static_cast<double>(o) + kHalfBins - 0.5));
    out.showBinCount(s.EstimateHistogram[k]);
}

}  // namespace

void DrawCoveragePicture(ExperimentState& s, CoverageView& v, double W, double H,
                         CoverageSurface& out) {
    s.CoveredCount = 0;

    v.BinWidth = toFloat32((W - 30) / kBins);

    for (int i = 0; i < kBins; ++i) v.BinValues[i] = static_cast<float>(s.EstimateHistogram[i]);

    // A count of 0 lies 75 above the middle line; larger counts than 27 run
    // above the top edge and are cut off.
    for (int i = 0; i < kBins; ++i) {
        v.BarLevels[i] = toFloat32(H / 2 - 75 - v.BinValues[i] / kFullCount * (H / 2 - 100));
    }

    // One standard deviation of the estimate, in twips.
    const float sko = toFloat32((W - 30) * static_cast<double>(s.EstimateSko) / kBins);

    for (std::int32_t i = 0; i < s.AveragedRealizationCount; ++i) {
        v.EstimatePositions[i] =
            toFloat32((static_cast<double>(s.MeanEstimates[i]) + kHalfBins - s.TrueMean) * v.BinWidth);
    }

    switch (s.DisplayMode) {
        case ModeCoverageConfidence:
            v.HalfWidth = toFloat32(static_cast<double>(sko) * s.ConfidenceFactor);
            break;
        case ModeCoverage1: v.HalfWidth = sko; break;
        case ModeCoverage2: v.HalfWidth = toFloat32(2.0 * sko); break;
        case ModeCoverage3: v.HalfWidth = toFloat32(3.0 * sko); break;
        default: break;  // a refused display choice: the last half-width stays
    }

    drawSteps(v, out);
    v.CursorX = toFloat32((W - 30) / 2);
    drawIntervalsAndReadOuts(s, v, H, out);
}

void StepCoverageCursor(ExperimentState& s, CoverageView& v, double H, CursorStep cursorStep,
                        CoverageSurface& out) {
    s.CoveredCount = 0;

    out.clear();
    drawSteps(v, out);

    // No bound: the cursor may leave the picture.
    v.CursorX = movedCursor(v.CursorX, v.BinWidth, cursorStep);
    drawIntervalsAndReadOuts(s, v, H, out);
}

int CoverageCursorMovesTo(const CoverageView& v, double x) {
    const float bw = v.BinWidth;
    if (!(bw > 0) || !std::isfinite(bw) || !std::isfinite(v.CursorX) || std::isnan(x)) return 0;
    const auto hasBin = [bw](float cursor) {
        const double k = binUnder(cursor, bw);
        return k >= 0 && k < static_cast<double>(kHistogramSlots);
    };
    // The walk never needs to pass more than every position of the picture
    // and the way back from wherever the keys took the cursor.
    const double far = std::min(std::fabs(static_cast<double>(v.CursorX) / bw) * 2 + 4 * kBins, 1e6);
    const double wanted = std::clamp(std::floor((x - v.CursorX) / (bw / 2.0) + 0.5), -far, far);
    const int moves = static_cast<int>(std::fabs(wanted));
    const CursorStep way = wanted < 0 ? CursorStep::Left : CursorStep::Right;
    const int sign = wanted < 0 ? -1 : 1;
    // The last position on the way that has a bin under it; none (the cursor
    // beyond the picture and sent further away) leaves the cursor alone.
    int best = 0;
    float cursor = v.CursorX;
    for (int i = 1; i <= moves; ++i) {
        cursor = movedCursor(cursor, bw, way);
        if (hasBin(cursor)) best = i;
    }
    return sign * best;
}

}  // namespace estlab
