// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The coverage picture worked out without its window: the step histogram of
// the mean estimates, one confidence interval per realization and the cursor,
// all in twips, handed to a drawing surface together with the three
// read-outs of the main window.

#include <cstdint>

#include "core/buffer.h"
#include "core/state.h"

namespace estlab {

// The bins of the histogram of the mean estimates.
inline constexpr int CoverageBins = 64;

// The colours of the 16-colour palette that the picture uses, by index.
enum class PaletteColour : int {
    Black = 0,
    Blue = 1,
    Green = 2,
    LightCyan = 11,
    LightRed = 12,
};

// What a key press does to the cursor: the left and right arrow keys move
// it, every other key leaves it in place.
enum class CursorStep { Left, Right, None };

// Where the picture goes. Coordinates are twips with the origin at the
// picture's top-left corner and y downwards; every line and circle replaces
// what lies beneath it.
class CoverageSurface {
public:
    virtual ~CoverageSurface() = default;

    virtual void clear() = 0;
    virtual void line(double x1, double y1, double x2, double y2, PaletteColour colour) = 0;
    virtual void circle(double x, double y, double radius, PaletteColour colour) = 0;

    // Label10: the share of covering intervals, in percent.
    virtual void showCoveredShare(double percent) = 0;
    // Label3: the cursor's place on the value axis.
    virtual void showCursorValue(float value) = 0;
    // Label18: the histogram count of the bin under the cursor.
    virtual void showBinCount(std::int16_t count) = 0;
};

// What the window keeps between two full drawings; all zero when it loads.
struct CoverageView {
    float BinWidth = 0;   // twips per bin, and per unit of the value axis
    float CursorX = 0;    // x of the cursor line
    float HalfWidth = 0;  // half-width of every interval drawn
    CheckedBuffer<float, LongBuffer> BinValues;           // counts of bins 0..63
    CheckedBuffer<float, LongBuffer> BarLevels;           // y of the step of bins 0..63
    CheckedBuffer<float, ShortBuffer> EstimatePositions;  // x of estimates 0..M-1
};

// The full drawing on a picture of W x H twips that has been cleared and laid
// out: sets CoveredCount to 0, rebuilds the whole view from the experiment
// state (the half-width only for displays 6, 9, 12 and 13), draws the
// histogram steps
// and puts the cursor on the true mean, then draws the intervals and writes
// the read-outs. Throws ProcError where it stops; what it set and drew up to
// there stays.
void DrawCoveragePicture(ExperimentState& s, CoverageView& view, double W, double H,
                         CoverageSurface& out);

// One key press on a picture H twips high: moves the cursor half a bin left
// for CursorStep::Left, right for CursorStep::Right, not at all for
// CursorStep::None, then clears and draws everything again from the stored
// view with the M of the averaging shown (AveragedRealizationCount). Throws ProcError where
// it stops (typically when the bin under a far-moved cursor leaves 0..64,
// after Label10 and Label3 are written and with the cursor already moved).
void StepCoverageCursor(ExperimentState& s, CoverageView& view, double H, CursorStep step,
                        CoverageSurface& out);

// The arrow-key moves (positive: right, negative: left) that take the cursor
// from where it stands to the half-bin position nearest x twips; half-way
// between two positions counts for the right one. The cursor goes no further
// than the outermost positions whose bin count the read-out shows (bins
// 0..64: half a bin inside the histogram's left end, one bin past its right
// end), beyond which a key's drawing fails; a cursor the keys took beyond
// them is brought back to them, or left alone if the point lies further out. Works the moves out
// with StepCoverageCursor's own float steps, so that making them by keys
// ends on the same cursor. 0 when the picture has not been drawn.
int CoverageCursorMovesTo(const CoverageView& view, double x);

}  // namespace estlab
