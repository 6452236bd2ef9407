// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the lab report of the menu «Печать» says, row by row, and the
// parameters the exports name: worked out from the bench's runs and
// read-outs without Qt, so that the desktop's printed report and the
// browser edition's print view list the same rows. How the rows are drawn
// is the front end's. Nothing here ever reads the hidden true mean.

#include <optional>
#include <string>
#include <vector>

#include "core/runparameters.h"
#include "core/state.h"

namespace estlab {

class BenchModel;
struct BenchView;

// The report's fixed texts, as the desktop prints them and the browser
// edition shows them.
inline constexpr const char* ReportHeading = "Отчёт по лабораторной работе";
inline constexpr const char* ReportLabTitle =
    "Лабораторная установка по определению статистических характеристик случайного процесса";
inline constexpr const char* ReportDateCaption = "Дата и время: ";
inline constexpr const char* ReportVariantCaption = "Вариант: ";
inline constexpr const char* ReportProgramCaption = "Программа: ";
inline constexpr const char* ReportParametersTitle = "Параметры опыта";
inline constexpr const char* ReportReadoutsTitle = "Оценки";
inline constexpr const char* ReportWindowCaption = "Окно: ";
inline constexpr const char* ReportUntitledWindow = "Окно результатов";
inline constexpr const char* ReportNoWindowsText = "Окна результатов не были открыты.";
inline constexpr const char* ReportStudentCaption = "Студент (Ф. И. О.):";
inline constexpr const char* ReportGroupCaption = "Группа:";
inline constexpr const char* ReportConclusionsCaption = "Выводы:";
// After the heading on a further picture's page, before the variant.
inline constexpr const char* ReportContinuedCaption = " (продолжение), вариант: ";

// A row of the report or of an export's notes: a name and its value as the
// program writes it.
struct NamedText {
    std::string name;
    std::string value;
    friend bool operator==(const NamedText&, const NamedText&) = default;
};

// The runs whose results the windows show (the signal now in the buffer, the
// last averaging, each curve of the spread chart), with the task and
// «Несколько графиков» as the bench has them now.
struct ShownRuns {
    TaskCode task = TaskNone;
    RunParameters signal;
    std::optional<RunParameters> averaging;
    std::vector<RunParameters> curves;
    bool severalCurves = false;
};
ShownRuns ShownRunsOf(const BenchModel& model);

// "estlab" and the program's version, as the exports and the report name it.
std::string ProgramAndVersion();

// The task of the menu «Задания» as the exports and the report name it.
std::string TaskName(TaskCode task);

// The caption of the option button that chooses `display` ("Дов.интер.",
// "1 * C.K.O.", ...); empty for none.
std::string DisplayCaption(DisplayCode display);

// The parameters of the run whose results the display `shown` draws (the
// signal for its two displays, each study curve for the spread chart, the
// last averaging for every other): the task, the signal kind, the
// correlation time (and the signal's own when the run read another), N, M,
// the step, the confidence probability (and, when asked, its factor); for
// the spread chart with several curves their number and a line for each
// curve. «—» for what no run has read.
enum class WithConfidenceFactor { No, Yes };
std::vector<NamedText> ExperimentParameterRows(const ShownRuns& runs, DisplayCode shown,
                                               WithConfidenceFactor factor = WithConfidenceFactor::No);

// The lines of the spread chart's curves, "Кривая K" and what its study ran
// with; none before a study.
std::vector<NamedText> StudyCurveRows(const std::vector<RunParameters>& curves);

// The read-outs of the panel «Оценки» the report prints, from top to
// bottom: the caption's text without its colon and the value as the bench
// shows it, «—» for one never written. The coverage cursor's two read-outs
// are left out: at the start the cursor stands on the hidden true mean.
std::vector<NamedText> ReportReadoutRows(const BenchView& view);

// The report's rows and which pictures it holds.
struct ReportContent {
    std::string program;        // "estlab 3.2.0"
    std::optional<int> variant;  // none: "без варианта" (VariantText)
    // The parameters of the last averaging (the read-outs' run), under the
    // task the student is on now, with β's factor; then, for each picture
    // of the spread chart, the lines of its curves.
    std::vector<NamedText> parameters;
    std::vector<NamedText> readouts;
    // The displays of the open result windows' pictures, in order, each with
    // the caption of its option button.
    struct Picture {
        DisplayCode display = ModeNone;
        std::string caption;
        friend bool operator==(const Picture&, const Picture&) = default;
    };
    std::vector<Picture> pictures;
};

// The report of the bench `model` started with `variant`, whose open result
// windows show the displays `pictures` (the chart's first, then the
// coverage picture's).
ReportContent ReportContentOf(const BenchModel& model, std::optional<int> variant,
                              const std::vector<DisplayCode>& pictures);

}  // namespace estlab
