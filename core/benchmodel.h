// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bench as a model, without Qt: the student's actions as methods and what
// the bench shows as values. Every rule of the main window lives here (which
// displays are offered, what a display choice needs, the redraws after each
// command, the read-outs, the keyboard guard, the study's invalidation,
// several curves and «Сброс», the task check marks); a front end forwards its
// controls' signals to the methods and applies `view()` and each `Answer`.
// Each action is also written to the journal (core/journal.h), which replays
// to the same state (core/replay.h).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/chartcontent.h"
#include "core/journal.h"
#include "core/messages.h"
#include "core/readouts.h"
#include "core/session.h"
#include "core/spectrum.h"
#include "core/state.h"

namespace estlab {

inline constexpr int DisplayCount = 13;

// What the controls of the bench show.
struct BenchView {
    struct List {
        std::string text;
        bool enabled = true;
        friend bool operator==(const List&, const List&) = default;
    };
    std::array<List, BenchListCount> lists;       // by BenchListId
    std::array<bool, DisplayCount> displayOffered{};  // by DisplayCode - 1
    DisplayCode display = ModeNone;               // the option checked
    TaskCode task = TaskNone;                     // the task item checked
    bool severalCurves = false;                   // Check1
    std::array<std::string, ReadoutCount> readouts;  // by ReadoutId
    // The result windows the answers so far left open, and the coverage
    // window's title.
    bool chartOpen = false;
    bool coverageOpen = false;
    std::string coverageTitle;
    // Half-bins the coverage cursor stands right of the true mean.
    int cursorSteps = 0;
    friend bool operator==(const BenchView&, const BenchView&) = default;
};

// Which result window shows what after an action, besides the messages.
struct BenchAnswer {
    // The program's messages, in the order to show them.
    std::vector<Message> messages;
    // What went wrong beyond the first message (a coefficient file that
    // could not be read: CommandFailed::reason()); empty where the message
    // says enough.
    std::string reason;
    bool closeChart = false;     // the chart window closes
    bool closeCoverage = false;  // the coverage window closes
    bool drawChart = false;      // the chart window shows (opening it) and draws the current display
    bool drawCoverage = false;   // the coverage window shows (opening it) and draws
    // The coverage window's title when the choice of a display sets it.
    std::optional<std::string> coverageTitle;
};

// The coverage windows' titles.
inline constexpr const char* CoverageConfidenceTitle = "ГИСТОГРАММА ОЦЕНОК СРЕДНЕГО (ДОВЕР. ИНТЕРВ.)";
inline constexpr const char* CoverageSkoTitle = "ГИСТОГРАММА ОЦЕНОК СРЕДНЕГО (С.К.О.)";

// Asked between a study's passes: the pass about to run (1 …) and how many
// there are; answers whether to go on.
using StudyProgress = std::function<PassAnswer(int pass, int passes)>;

class BenchModel {
public:
    // A model is started up once; a new experiment (a variant, a journal
    // opened) is a new model.
    BenchModel(ExperimentState& state, std::filesystem::path coefficientDir);

    // The start-up: the lists' start-up texts, the task «Усреднение», the
    // true mean and the first signal. A failed generation answers its
    // message; the bench is still usable (every command then refuses).
    // `trueMean`, when given, stands for the true mean drawn (estlab-cli's
    // --true-mean; the journal's start then records it, but a replay draws
    // its own).
    BenchAnswer startUp(std::uint64_t seed, std::optional<int> variant = {}, std::optional<float> trueMean = {});
    // The same with `signal` (SignalLength values) in place of the first
    // generation, whose correlation time is read from `tauText`, which the
    // correlation-time list then shows (estlab-cli's --signal). Its journal
    // does not replay: a replay generates the first signal.
    BenchAnswer startUpWith(const std::vector<float>& signal, const std::string& tauText, std::uint64_t seed,
                            std::optional<float> trueMean = {});

    const BenchView& view() const { return view_; }
    const Experiment& experiment() const { return experiment_; }
    ExperimentState& state() { return s_; }
    const ExperimentState& state() const { return s_; }
    // Whether an averaging run has been accepted since the start-up.
    bool hasAveraged() const { return hasAveraged_; }
    // Whether the last display chosen was drawn (not refused), for the
    // marking of a journal.
    bool lastDisplayDrawn() const { return lastDisplayDrawn_; }

    // A list's text, changed by the front end without a rule of its own
    // (a test or the program setting it). The front end reports every text
    // change it did not make from `view()`.
    void setText(BenchListId list, const std::string& text);
    // Typed or pasted into a list: the keyboard guard.
    BenchAnswer type(BenchListId list, const std::string& text);
    // An item chosen from a list (or the text it shows chosen again).
    BenchAnswer choose(BenchListId list, const std::string& text);
    // The correlation-time list left for another control of the bench.
    void leaveCorrelationTimeList();

    BenchAnswer generate();  // «Запуск»
    BenchAnswer average();   // «Усреднение»
    // «Вычисление с.к.о.»; `progress` is asked before each pass. The passes
    // before `drawOnlyBefore` only draw their numbers (StudySkoVsStep): for
    // a study that `progress` stops after them, known to have run to there.
    BenchAnswer study(const StudyProgress& progress = {}, std::int32_t drawOnlyBefore = 0);
    BenchAnswer chooseDisplay(DisplayCode display);
    void openTaskMenu();
    void chooseTask(TaskCode task);
    void switchCurves();  // «Несколько графиков»
    BenchAnswer reset();  // «Сброс»
    // The coverage picture's cursor moved (the window moves it and writes
    // its read-outs): an arrow key, or the picture drawn anew.
    void moveCoverageCursor(CursorMove move);
    // A result window wrote a read-out on the bench.
    void showWindowReadout(WindowReadout readout, const std::string& text);
    // The chart the chart window draws for the current display, worked out
    // now from the run it shows, its curves named by their studies. A front
    // end asks for it when an answer says drawChart (and may draw it again
    // as it stands on a new look at the window). Not an action: nothing is
    // journaled; the bench keeps the point count of the chart (the count an
    // answer that draws it has already set). Throws ProcError where the chart
    // cannot be worked out.
    ChartContent drawChart();
    // The spectrum a spectrum display's chart draws (Experiment::spectrum):
    // not an action, nothing is journaled. Throws CommandFailed (Drawing).
    std::vector<float> spectrum(SpectrumOf which) { return experiment_.spectrum(which); }
    // A result window closed by the student (not by an answer).
    void chartClosed() { view_.chartOpen = false; }
    void coverageClosed() { view_.coverageOpen = false; }

    // Everything done since the start-up.
    const Journal& journal() const { return journal_; }

private:
    // The start-up's journal start, task and read-outs around `start`.
    BenchAnswer startUpBy(std::uint64_t seed, std::optional<int> variant, const std::function<void()>& start);
    // Writes the entry; its index (actions during a study grow the journal
    // while the study's entry waits for its results).
    std::size_t record(JournalEntry entry);
    // The text entry of `list` that the next keystroke or choice replaces:
    // the last entry, when it is one at the same place.
    JournalEntry* pendingText(BenchListId list);
    std::string text(BenchListId list) const;
    // Keeps in the view which windows the answer leaves open.
    BenchAnswer& track(BenchAnswer& answer);
    void offer(std::initializer_list<DisplayCode> displays, bool offered);
    // The point count the chart of the current display leaves (kept as it
    // is when the chart cannot be worked out).
    void derivePointCount();
    void showAveragingReadouts();
    BenchAnswer redrawAfterAveraging();

    ExperimentState& s_;
    Experiment experiment_;
    BenchView view_;
    bool hasAveraged_ = false;
    bool lastDisplayDrawn_ = false;
    Journal journal_;
    // The studies running, innermost last: the pass each is about to run.
    std::vector<std::int32_t> studyPasses_;
};

}  // namespace estlab
