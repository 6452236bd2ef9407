// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/reportcontent.h"

#include <cstring>
#include <string_view>

#include "core/benchlayout.h"
#include "core/benchlists.h"
#include "core/benchmodel.h"
#include "core/numtext.h"
#include "core/studies.h"

namespace estlab {

namespace {

// Gathers what the lab report says about the bench: the parameters of the runs, the read-outs and
// the captions of the pictures. ReportContentOf takes the runs from the model through ShownRunsOf,
// has ExperimentParameterRows turn the last averaging into named rows, and adds the read-outs and
// pictures. A display code decides which run the parameters come from. Names of displays and
// read-outs are looked up in the bench's layout table, so the report words them as the window
// does. This dash stands wherever a value is not known or does not apply.
const std::string kNone = "—";

enum class ShownRun { Signal, Averaging, Study };

// The signal and its spectrum both come from the generation; every code not named here counts as a
// picture of the averaging.
ShownRun shownRunOf(DisplayCode mode) {
    switch (mode) {
        case ModeSignal:
        case ModeSpectrum: return ShownRun::Signal;
        case ModeSko: return ShownRun::Study;
        default: return ShownRun::Averaging;
    }
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n";
    const std::size_t first = text.find_first_not_of(space);
    // Without this return a blank text would pass npos to substr, which throws.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The text of the layout table's control `name`; empty for none.
std::string_view layoutText(std::string_view name) {
    for (const LayoutContainer& container : BenchContainers) {
        for (const LayoutControl& c : container.controls) {
            if (name == c.name) return c.text;
        }
    }
    return {};
}

}  // namespace

// The task here is the one chosen now, which may differ from the task a run was made under.
ShownRuns ShownRunsOf(const BenchModel& model) {
    const Experiment& e = model.experiment();
    return ShownRuns{model.state().TaskMode, e.signalRun(), e.averagingRun(), e.studyCurves(),
                     model.state().MultiCurve == 1};
}

// The literals are joined at compile time, so ESTLAB_VERSION has to be a string literal.
std::string ProgramAndVersion() { return "estlab " ESTLAB_VERSION; }

std::string TaskName(TaskCode task) {
    switch (task) {
        case TaskAveraging: return "Усреднение";
        case TaskSkoVsN: return "Зависимость С.К.О. от N";
        case TaskSkoVsStep: return "Зависимость С.К.О. от _t";
        default: return "нет";
    }
}

std::string DisplayCaption(DisplayCode display) {
    // Keeps the index below inside the table of option names, where display code 1 takes the first
    // entry.
    if (display < ModeSignal || display > ModeCoverage3) return {};
    return std::string(trimmed(layoutText(DisplayOptionNames[display - 1])));
}

std::vector<NamedText> ExperimentParameterRows(const ShownRuns& runs, DisplayCode shown, WithConfidenceFactor factor) {
    const ShownRun which = shownRunOf(shown);
    std::optional<RunParameters> run;
    switch (which) {
        case ShownRun::Signal:
            run = runs.signal;
            // A signal is shown under the task in force now, whatever its own parameters say.
            run->task = runs.task;
            break;
        case ShownRun::Averaging: run = runs.averaging; break;
        case ShownRun::Study:
            // The latest curve speaks for the study; with no curves `run` stays empty and its rows
            // show dashes.
            if (!runs.curves.empty()) run = runs.curves.back();
            break;
    }
    // A generation alone has no N, M or step to show, so these rows get a dash even though its run
    // is known.
    const bool sizes = run && which != ShownRun::Signal;
    // The value is evaluated before the call even when it is not known, which is why the callers
    // pass 0 instead of reading an empty `run`.
    auto number = [&](bool known, std::int64_t value) { return known ? formatInt(value) : kNone; };

    std::vector<NamedText> rows{
        {"Задание", TaskName(run ? run->task : runs.task)},
        {"Вид сигнала", run && !run->kindText.empty() ? run->kindText : kNone},
        {"Время корреляции", number(run.has_value(), run ? run->correlationTime : 0)},
    };
    // A run may have read another correlation time than the signal's own.
    if (run && run->signalCorrelationTime != 0 && run->signalCorrelationTime != run->correlationTime) {
        // With a signal made at 10 and a run that read 20, the row above shows 20 and this one 10.
        // A signal time of 0 adds no row.
        rows.push_back({"Время корреляции, с которым получен сигнал", formatInt(run->signalCorrelationTime)});
    }
    // Such a study goes through the steps itself, so the row shows the span from 0 to
    // StudyStepPoints − 1 instead of one value.
    const bool againstStep = run && run->task == TaskSkoVsStep && which == ShownRun::Study;
    rows.push_back({"N (отсчетов в реализации)", number(sizes, run ? run->sampleCount : 0)});
    rows.push_back({"M (число реализаций)", number(sizes, run ? run->realizationCount : 0)});
    std::string step = "0…";
    step.append(formatInt(StudyStepPoints - 1));
    rows.push_back({"Шаг между отсчетами", againstStep ? step : number(sizes, run ? run->step : 0)});
    const bool averaged = run && which == ShownRun::Averaging;
    rows.push_back({"Доверительная вероятность", averaged ? run->betaText : kNone});
    if (factor == WithConfidenceFactor::Yes) {
        rows.push_back({ConfidenceFactorCaption, averaged ? formatGeneral(run->confidenceFactor) : kNone});
    }
    // The rows above describe the last curve only; these list each curve with its own parameters.
    if (which == ShownRun::Study && runs.severalCurves) {
        std::string count = "кривых ";
        count.append(formatInt(static_cast<std::int64_t>(runs.curves.size())));
        rows.push_back({"Несколько графиков", count});
        for (NamedText& row : StudyCurveRows(runs.curves)) rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<NamedText> StudyCurveRows(const std::vector<RunParameters>& curves) {
    std::vector<NamedText> rows;
    std::int64_t k = 0;
    for (const RunParameters& curve : curves) {
        std::string name = "Кривая ";
        name.append(formatInt(++k));
        rows.push_back({std::move(name), StudyCurveText(curve)});
    }
    return rows;
}

std::vector<NamedText> ReportReadoutRows(const BenchView& view) {
    std::vector<NamedText> rows;
    for (const ReadoutId id : ReportReadoutIds) {
        // The caption must not be null here: the one row of the table without a caption has report
        // row 0, so ReportReadoutIds leaves it out.
        std::string_view name = trimmed(layoutText(ReadoutRowOf(id).caption));
        // Trimmed again after the colon is dropped, so a caption such as "M :" becomes "M".
        if (!name.empty() && name.back() == ':') name = trimmed(name.substr(0, name.size() - 1));
        const std::string& value = view.readouts[static_cast<std::size_t>(id)];
        // The start text marks a read-out with no result yet; it is compared before trimming, so
        // it has to match exactly.
        rows.push_back({std::string(name), value == ReadoutStartText ? kNone : std::string(trimmed(value))});
    }
    return rows;
}

ReportContent ReportContentOf(const BenchModel& model, std::optional<int> variant,
                              const std::vector<DisplayCode>& pictures) {
    ReportContent report;
    report.program = ProgramAndVersion();
    report.variant = variant;
    const ShownRuns runs = ShownRunsOf(model);
    // The read-outs are those of the last averaging: its parameters, under
    // the task the student is on now.
    report.parameters = ExperimentParameterRows(runs, ModeMean, WithConfidenceFactor::Yes);
    // Relies on ExperimentParameterRows putting the task row first; the averaging may have run
    // under another task.
    report.parameters.front().value = TaskName(runs.task);
    report.readouts = ReportReadoutRows(model.view());
    for (const DisplayCode display : pictures) {
        // The spread chart's curves, each with what its study ran with.
        if (display == ModeSko) {
            // The parameters were asked for ModeMean, which lists no curves, so these rows do not
            // repeat any above.
            for (NamedText& row : StudyCurveRows(runs.curves)) report.parameters.push_back(std::move(row));
        }
        report.pictures.push_back({display, DisplayCaption(display)});
    }
    return report;
}

}  // namespace estlab
