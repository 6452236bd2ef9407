// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/benchhost.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>

#include "ui/main/mainwindow.h"
#include "ui/results/placement.h"

namespace estlab {

// Each call is answered from the main window at the moment it is made; nothing is cached here, so
// the main window must outlive this object.
ExperimentState& BenchHost::state() { return main_.state(); }

BenchSession& BenchHost::session() { return main_.session(); }

QRect BenchHost::screenArea() const {
    const QFrame& pic = *main_.controls().analyzerScreen;
    // The left edge counts from the window's outer frame, the top from the picture's true place on
    // screen: with the frame at x = 100, a side border of 4 and the picture 50 inside the client
    // area, left is 150, not 154.
    const int left = main_.frameGeometry().left() + pic.mapTo(&main_, QPoint(0, 0)).x();
    return QRect(QPoint(left, pic.mapToGlobal(QPoint(0, 0)).y()), pic.size());
}

QMargins BenchHost::frameMargins() const { return FrameMarginsOf(main_); }

// The bench's own read-outs are the model's: what a window writes goes there.
void BenchHost::showReadout(WindowReadout readout, const QString& text) { main_.showWindowReadout(readout, text); }

// Which move it was is dropped here; the main window learns only that the cursor moved.
void BenchHost::coverageCursorMoved(CursorMove) { main_.coverageCursorJournaled(); }

ChartContent BenchHost::chartToDraw() { return main_.chartToDraw(); }

void BenchHost::closeCoverageWindow() { main_.unloadCoverageWindow(); }

RunParameters BenchHost::signalRun() const { return main_.experiment().signalRun(); }

std::optional<RunParameters> BenchHost::averagingRun() const { return main_.experiment().averagingRun(); }

std::vector<RunParameters> BenchHost::studyCurves() const { return main_.experiment().studyCurves(); }

std::filesystem::path BenchHost::coefficientDir() const { return main_.coefficientDir(); }

std::optional<int> BenchHost::variant() const { return main_.variant(); }

}  // namespace estlab
