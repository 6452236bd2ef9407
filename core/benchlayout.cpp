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

// Tops closer than this lie on one row: a caption and its list or read-out
// are placed a pixel or two apart.
constexpr int kRowTolerance = 120;

struct Box {
    int left, top, right, bottom;
};

Box boxOf(const LayoutControl& c) {
    if (c.kind == ControlKind::Line) {
        // A line gives its two ends and is two pixels wide.
        const int thick = static_cast<int>(2 * DesignTwipsPerPixel);
        return {std::min(c.left, c.width), std::min(c.top, c.height),
                std::max(std::max(c.left, c.width), std::min(c.left, c.width) + thick),
                std::max(std::max(c.top, c.height), std::min(c.top, c.height) + thick)};
    }
    return {c.left, c.top, c.left + c.width, c.top + c.height};
}

bool overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

std::vector<std::size_t> ReadingOrder(std::span<const LayoutControl> controls) {
    const std::size_t n = controls.size();
    std::vector<std::size_t> byTop(n);
    for (std::size_t i = 0; i < n; ++i) byTop[i] = i;
    std::stable_sort(byTop.begin(), byTop.end(),
                     [&](std::size_t a, std::size_t b) { return controls[a].top < controls[b].top; });
    // Rows: each starts at the highest control not yet in one.
    std::vector<int> row(n);
    int rows = 0, rowTop = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const int top = controls[byTop[k]].top;
        if (k == 0 || top - rowTop > kRowTolerance) {
            ++rows;
            rowTop = top;
        }
        row[byTop[k]] = rows;
    }
    // Lines have nothing to read and come first, so that a line under a
    // panel holds no panel back.
    std::vector<std::size_t> visual = byTop;
    std::stable_sort(visual.begin(), visual.end(), [&](std::size_t a, std::size_t b) {
        const bool lineA = controls[a].kind == ControlKind::Line, lineB = controls[b].kind == ControlKind::Line;
        if (lineA != lineB) return lineA;
        if (row[a] != row[b]) return row[a] < row[b];
        return controls[a].left < controls[b].left;
    });
    // The first control in visual order that no unplaced control lies below
    // and overlaps (the table lists the upper one first).
    std::vector<Box> boxes(n);
    for (std::size_t i = 0; i < n; ++i) boxes[i] = boxOf(controls[i]);
    std::vector<bool> placed(n, false);
    std::vector<std::size_t> order;
    order.reserve(n);
    while (order.size() < n) {
        for (std::size_t candidate : visual) {
            if (placed[candidate]) continue;
            bool free = true;
            for (std::size_t below = candidate + 1; below < n && free; ++below) {
                if (!placed[below] && overlap(boxes[candidate], boxes[below])) free = false;
            }
            if (free) {
                placed[candidate] = true;
                order.push_back(candidate);
                break;
            }
        }
    }
    return order;
}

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
