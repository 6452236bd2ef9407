// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bench session: the bench model (core/benchmodel.h) with what its
// result windows decide around it, without Qt, for every front end. The
// model holds the bench's rules; the session holds what a window keeps
// between its drawings: the display each result window last drew (which the
// lab report names), the chart handed over and whether the theory curve is
// shown on it, the coverage picture's view and the height it was drawn at,
// and the way the cursor goes home on each full drawing. Around it: the
// theory curve's availability with its messages, a journal read and
// replayed aside before it replaces the bench (the file name and line in the
// messages), the name a journal is saved under and the report's picture
// titles. The desktop's windows and the browser edition's WebBench only
// paint or translate what it hands them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/benchmodel.h"
#include "core/chartcontent.h"
#include "core/coveragepicture.h"
#include "core/journal.h"
#include "core/runparameters.h"
#include "core/state.h"

namespace estlab {

// The theory curve of the spread chart for `points` points of the task's
// study (against N for n = 1 .. points, against the step for steps
// 0 .. points - 1), from the signal now in the buffer (`signal`, its own
// correlation time) and the coefficient file of that correlation time in
// `coefficientDir`; or, where it cannot be worked out, the message that says
// why (the task, a signal that is not Gaussian, a last curve measured on
// another signal, no points, a coefficient file that cannot be read).
struct TheoryCurve {
    std::vector<float> values;  // empty when refused
    std::string refusal;        // the message; empty when the curve is there
};
TheoryCurve TheoryCurveFor(const ExperimentState& s, const RunParameters& signal,
                           const std::vector<RunParameters>& curves, const std::filesystem::path& coefficientDir,
                           int points);

// The coverage display a drawing shows: the display chosen when it is one of
// the coverage picture's, else the one drawn before (a refused display
// choice keeps the last picture's display and half-width).
DisplayCode CoverageDisplayDrawn(DisplayCode chosen, DisplayCode drawnBefore);

// The name «Сохранить опыт…» proposes for the journal of a bench started
// with `variant` (none: without a variant).
std::string JournalFileName(std::optional<int> variant);

// The line of a journal file where entry `entry` stands: the start is line
// 1, entry i line i + 2 (none: the start).
std::size_t JournalLineOf(std::optional<std::size_t> entry);

// The title the lab report gives a window's picture: the window's title
// without its padding and, when the display has one, the option's caption
// («ГРАФИКИ — «Оценки с.к.о.»»).
std::string ReportPictureTitle(std::string_view windowTitle, std::string_view caption);

// The CSV text (core/csv.h, without the byte-order mark) of a chart as the
// chart window draws it: the '#' lines of `notes`, a header line (the
// horizontal axis title, then one column per set that has values, titled
// with the vertical axis title and, where the sets are named or more than
// one, the set's name or «кривая K») and one row per point: its label (or
// its number when the points carry none) and each set's value there, an
// empty cell where a set has no value.
std::string ChartCsvOf(const ChartContent& chart, const std::vector<std::string>& notes);

// The file name the chart's data is exported under.
inline constexpr const char* ChartCsvFileName = "график.csv";

class BenchSession;

// A journal opened: read (its file name in the messages) and replayed aside.
// Either the bench it replays to, with the journal, or the message saying
// where it could not be read or parted from what it recorded.
struct JournalOpening {
    std::shared_ptr<const Journal> journal;  // none when refused
    std::unique_ptr<BenchSession> session;   // the bench replayed aside; none when refused
    std::string refusal;                     // the message; empty when accepted
};

class BenchSession {
public:
    // A session over a state of its own, or over `state` that its owner
    // keeps (the desktop's tests read the state beside the window).
    explicit BenchSession(std::filesystem::path coefficientDir);
    BenchSession(ExperimentState& state, std::filesystem::path coefficientDir);
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    BenchModel& model() { return *model_; }
    const BenchModel& model() const { return *model_; }
    ExperimentState& state() { return *state_; }
    const std::filesystem::path& coefficientDir() const { return coefficientDir_; }

    // Reads a journal with `read` (which throws JournalError where the
    // text cannot be read) and replays it aside on a session of its own;
    // `name` is the file's name the messages give.
    static JournalOpening OpenJournal(const std::function<Journal()>& read, std::string_view name,
                                      const std::filesystem::path& coefficientDir);
    // The result windows a bench built from a journal shows again, as they
    // were left: the coverage window (with its title) and the chart window.
    BenchAnswer reopenedWindows() const;

    // After each answer of the model: a closed coverage window is loaded
    // afresh next time, with a view of its own; a closed chart window
    // forgets its chart and its theory curve.
    void answered(const BenchAnswer& answer);

    // ------------------------------------------------------------ the chart
    // The chart window draws: the chart of the current display as the model
    // works it out (throws ProcError where it cannot be, and the window then
    // keeps no chart), kept for every later look at the window; answers it
    // as shown (chartShown()).
    ChartContent drawChart();
    // The same for a chart the window was handed otherwise.
    ChartContent keepChart(ChartContent chart);
    // The chart handed over, as it was (without the theory curve).
    const std::optional<ChartContent>& chartKept() const { return chart_; }
    // The window could not show the chart: it keeps none.
    void forgetChart() { chart_.reset(); }
    // A chart window loaded afresh: no chart yet, the theory curve off.
    void chartWindowLoaded();
    // The chart as the window shows it now: the one handed over, with the
    // theory curve when it is on and can be worked out; none before a
    // drawing or after a failure.
    std::optional<ChartContent> chartShown() const;
    // The window wrote the point count of the chart it shows (Label14; 0
    // when it shows none) on the bench.
    void chartPointsShown(int pointsPerSet);
    // The display the chart window and the coverage window last drew
    // (ModeNone: not drawn since the bench began).
    DisplayCode chartDrawn() const { return chartDrawn_; }
    DisplayCode coverageDrawn() const { return coverageDrawn_; }

    // The menu item «Теоретическая кривая» is offered on the spread chart
    // only; it is off when the chart window opens.
    bool theoryOffered() const { return chartDrawn_ == ModeSko; }
    bool theoryShown() const { return theoryShown_; }
    // Turns the theory curve on or off: the message when it cannot be
    // turned on (then it stays off), else empty.
    std::string switchTheory();
    // On or off as the window's check mark says, once the window has found
    // that the curve can be drawn.
    void showTheory(bool on) { theoryShown_ = on; }
    // The theory curve for the points of the chart shown now.
    TheoryCurve theoryCurve(int points) const;
    // «Экспорт данных (CSV)…» of the chart shown (ChartCsvOf, with the byte-
    // order mark): its notes the program, `date` (as the front end's clock
    // shows it, "dd.MM.yyyy HH:mm"), the variant, the chart's title and the
    // parameters of the run the display shows, the theory curve's inputs
    // when it is drawn. None before a drawing.
    std::optional<std::string> chartCsv(std::string_view date) const;
    // The same without the byte-order mark, which the desktop's SaveCsv
    // writes before it.
    std::optional<std::string> chartCsvText(std::string_view date) const;

    // ------------------------------------------------------ the coverage picture
    // The full drawing on a picture W x H twips: the cursor goes home (the
    // model journals it), the display drawn is kept, and the whole view is
    // built anew. Throws ProcError where it stops (a picture without room:
    // before anything is done).
    void drawCoverage(double W, double H, CoverageSurface& out);
    // A key in the coverage window: the cursor's move reported to the model
    // first, then the picture drawn again from the kept view on a picture
    // `H` twips high. Throws ProcError where it stops.
    void stepCoverageCursor(CursorStep step, double H, CoverageSurface& out);
    const CoverageView& coverageView() const { return *coverage_; }
    // A coverage window loaded afresh: a view of its own, not drawn yet.
    void coverageWindowLoaded();
    // The height of the picture last drawn in full; 0 when it has not been
    // drawn since the coverage window opened.
    double coverageHeight() const { return coverageHeight_; }

private:
    std::filesystem::path coefficientDir_;
    std::unique_ptr<ExperimentState> ownState_;
    ExperimentState* state_;
    std::unique_ptr<BenchModel> model_;

    DisplayCode chartDrawn_ = ModeNone;
    DisplayCode coverageDrawn_ = ModeNone;
    std::optional<ChartContent> chart_;
    bool theoryShown_ = false;
    std::unique_ptr<CoverageView> coverage_;
    double coverageHeight_ = 0;
};

}  // namespace estlab
