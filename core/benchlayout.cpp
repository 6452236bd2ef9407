// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/benchlayout.h"

#include <algorithm>
#include <cmath>

namespace estlab {

namespace {

// The bench's scale goes in twentieths up to one and a half: fine enough to
// fill a laptop's screen, and every factor a round number to state and
// test. Beyond it in halves, so that a large screen keeps room beside the
// bench for the manual's window.
constexpr double kScaleStep = 0.05;
constexpr double kFineScaleEnd = 1.5;
constexpr double kCoarseScaleStep = 0.5;

}  // namespace

BenchScale BenchScaleToFit(double availableWidth, double availableHeight, double logicalDpi, const BenchFrame& frame) {
    const double dpi = std::max(1.0, logicalDpi / 96.0);
    // At a total scale t the window is t * bench + frame wide and
    // t * (bench + menu) + title high.
    const double width = BenchWidthTwips / DesignTwipsPerPixel;
    const double height = BenchHeightTwips / DesignTwipsPerPixel + frame.menuHeight;
    const double fit = std::min((availableWidth - frame.frameWidth * dpi) / (width * dpi),
                                (availableHeight - frame.titleHeight * dpi) / (height * dpi));
    // Counted in whole steps, so that a fit of exactly 1,2 is not taken
    // for 1,1999… and floored to 1,15.
    const double step = fit + 1e-9 >= kFineScaleEnd ? kCoarseScaleStep : kScaleStep;
    const double steps = std::floor(fit / step + 1e-9);
    return BenchScale{dpi, std::max(1.0, steps * step)};
}

}  // namespace estlab
