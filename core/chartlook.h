// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a chart's sets and grid look, for both editions' charts: the colour of
// each measured set, the theory curve's, how strongly a histogram's bars are
// filled, and the grid: solid lines at the labelled ticks, dashed ones at
// the steps and half steps between them.

#include <cstddef>

#include "core/benchlayout.h"

namespace estlab {

// One clearly different colour per set, dark enough on white; the sets
// past the last take them again from the first.
inline constexpr Rgb ChartSetColours[] = {
    {0, 90, 200},  {220, 50, 32}, {0, 150, 60},  {150, 60, 190}, {230, 130, 0},  {0, 160, 170},
    {120, 80, 40}, {230, 60, 150}, {90, 90, 90},  {140, 160, 0},  {30, 30, 140}, {180, 0, 60},
    {0, 100, 100}, {200, 170, 0},  {100, 150, 255}, {0, 0, 0},
};
constexpr Rgb ChartSetColour(int set) {
    return ChartSetColours[static_cast<std::size_t>(set < 0 ? 0 : set) % std::size(ChartSetColours)];
}

// The theory curve: a dashed black line, without markers.
inline constexpr Rgb ChartTheoryColour{0, 0, 0};
// A curve's line width, in pixels.
inline constexpr double ChartLineWidth = 1.5;
// A histogram's bars are filled with their set's colour at this opacity (of 255).
inline constexpr int ChartBarFillAlpha = 110;

// The grid's lines, one pixel wide: solid at the labelled ticks, dashed
// (dash and gap in pixels) at the unlabelled steps and half steps.
inline constexpr Rgb ChartGridColour{226, 226, 226};
inline constexpr double ChartGridDash = 4;
inline constexpr double ChartGridGap = 2;

}  // namespace estlab
