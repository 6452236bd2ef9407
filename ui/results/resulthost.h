// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a result window needs from the bench it belongs to: the experiment
// state, the bench session (what the windows keep between drawings), where
// the bench's screen area lies, the read-outs it writes, the runs whose
// results it shows (which its exports name, never the lists' texts), and
// the other result window it closes. The main window is one such bench; a
// test may be another.

#include <QMargins>
#include <QRect>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/benchsession.h"
#include "core/chartcontent.h"
#include "core/journal.h"
#include "core/runparameters.h"
#include "core/state.h"

namespace estlab {

class ResultHost {
public:
    virtual ~ResultHost() = default;

    virtual ExperimentState& state() = 0;

    // FRM1Pic, the screen area the result windows lie over, in screen
    // coordinates; its left edge counted from the bench window's outer
    // frame (title bar and borders included), so that a result window's
    // frame lines up with it.
    virtual QRect screenArea() const = 0;
    // The frame the window system puts around the bench window: the best
    // guess of a result window's own frame before it is shown.
    virtual QMargins frameMargins() const = 0;

    // The bench session (core/benchsession.h): what the result windows keep
    // between their drawings (the chart handed over, the theory curve on or
    // off, the coverage view), and the coverage cursor's moves it journals.
    virtual BenchSession& session() = 0;

    // A read-out of the bench the window writes (core/readouts.h): the
    // chart's points per set (0 when none), the coverage picture's share of
    // the intervals covering its cursor in percent, the cursor's place on
    // the value axis and the count of the bin under it.
    virtual void showReadout(WindowReadout readout, const QString& text) = 0;
    // The coverage picture's cursor moved (before the picture writes its
    // read-outs): an arrow key, or the picture drawn anew. The session has
    // journaled it; the bench keeps its journal.
    virtual void coverageCursorMoved(CursorMove /*move*/) {}

    // The chart of the display shown, worked out now from the run it shows.
    // Throws where it cannot be worked out.
    virtual ChartContent chartToDraw() = 0;

    // Only one result window is open after a chart is drawn.
    virtual void closeCoverageWindow() = 0;

    // The runs whose results the windows show, as they ran (the lists may
    // show other values since): the signal now in SignalBuffer, which the
    // source displays show; the last averaging, which the averaged displays
    // and the coverage picture show (none before the first); the study of
    // each curve of the spread chart, in order.
    virtual RunParameters signalRun() const = 0;
    virtual std::optional<RunParameters> averagingRun() const = 0;
    virtual std::vector<RunParameters> studyCurves() const = 0;

    // The folder the coefficient files are read from.
    virtual std::filesystem::path coefficientDir() const = 0;
    // The lab's variant the bench was started with, if any.
    virtual std::optional<int> variant() const = 0;
};

}  // namespace estlab
