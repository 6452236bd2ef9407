// SPDX-License-Identifier: GPL-3.0-or-later
// The lab report's rows without a window: which run each display names, the
// dashes for what no run has read, the rows a study adds, the read-outs'
// captions from the layout table, and a bench whose report never shows the
// hidden true mean.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/benchlists.h"
#include "core/benchmodel.h"
#include "core/numtext.h"
#include "core/reportcontent.h"

namespace estlab {
namespace {

using Rows = std::vector<NamedText>;

// The baseline record for the cases below. Its signal and its averaging share the correlation time
// 10, so no separate row for the signal's own time is expected unless a case changes one of them.
// N, M and the step all differ, which makes a mix-up between those rows visible.
RunParameters averaging() {
    RunParameters r;
    r.task = TaskAveraging;
    r.kindText = "Гауссов";
    r.signal = 1;
    r.signalCorrelationTime = 10;
    r.correlationTime = 10;
    r.sampleCount = 64;
    r.realizationCount = 128;
    r.step = 4;
    r.betaText = "0,8";
    r.confidenceFactor = 1.282f;
    return r;
}

// A study curve's record. β and its factor are left at their defaults, matching the dashes that
// the spread chart's rows expect for them.
RunParameters curve(TaskCode task, int n, int m, int step) {
    RunParameters r;
    r.task = task;
    r.kindText = "Гауссов";
    r.signalCorrelationTime = 10;
    r.correlationTime = 10;
    r.sampleCount = n;
    r.realizationCount = m;
    // The field is 16 bits wide; the cast states the narrowing from the int parameter.
    r.step = static_cast<std::int16_t>(step);
    return r;
}

struct ParameterCase {
    const char* what;
    // Filled by position in the table: the task chosen now, the signal's run, the averaging's run,
    // the study's curves, and whether several curves are kept.
    ShownRuns runs;
    DisplayCode shown;
    WithConfidenceFactor factor;
    // Compared as a whole vector, so the order of the rows counts as much as their text.
    Rows expected;
};

// The display decides the source: the mean and coverage displays take the averaging's run, the
// spectrum takes the signal's, and the spread chart takes the last study curve. The averaging
// displays also name the averaging's own task, even when another task has been chosen since.
TEST(ReportContent, EachDisplayNamesTheRunWhoseResultsItShows) {
    RunParameters otherTau = averaging();
    otherTau.correlationTime = 30;  // the list changed after the generation
    // Copied from averaging(), so this record does hold sizes, a step and β. The spectrum case
    // therefore shows that the report puts dashes there by rule, not because the fields were
    // empty.
    RunParameters signal = averaging();
    // The spectrum case has TaskSkoVsN as the task now; with a different task in the signal's
    // record, its first row can match only if it comes from the present task.
    signal.task = TaskAveraging;
    // The curves differ in N alone, so the expected 32 in the main rows shows that they follow the
    // last curve, while the numbered rows list both. The step is 0 in the records, yet the rows
    // show the range 0…31, because the step is what this study varies.
    const std::vector<RunParameters> twoAgainstStep{curve(TaskSkoVsStep, 16, 64, 0), curve(TaskSkoVsStep, 32, 64, 0)};

    const ParameterCase cases[] = {
        {"nothing run yet", {TaskAveraging, {}, {}, {}, false}, ModeMean, WithConfidenceFactor::Yes,
         {{"Задание", "Усреднение"},
          {"Вид сигнала", "—"},
          {"Время корреляции", "—"},
          {"N (отсчетов в реализации)", "—"},
          {"M (число реализаций)", "—"},
          {"Шаг между отсчетами", "—"},
          {"Доверительная вероятность", "—"},
          {"Коэффициент для доверительной вероятности", "—"}}},
        {"an averaging, with β's factor", {TaskSkoVsN, signal, averaging(), {}, false}, ModeCoverage1,
         WithConfidenceFactor::Yes,
         {{"Задание", "Усреднение"},
          {"Вид сигнала", "Гауссов"},
          {"Время корреляции", "10"},
          {"N (отсчетов в реализации)", "64"},
          {"M (число реализаций)", "128"},
          {"Шаг между отсчетами", "4"},
          {"Доверительная вероятность", "0,8"},
          {"Коэффициент для доверительной вероятности", "1,282"}}},
        {"an averaging of another τ than the signal's, no factor", {TaskAveraging, signal, otherTau, {}, false},
         ModeMean, WithConfidenceFactor::No,
         {{"Задание", "Усреднение"},
          {"Вид сигнала", "Гауссов"},
          {"Время корреляции", "30"},
          {"Время корреляции, с которым получен сигнал", "10"},
          {"N (отсчетов в реализации)", "64"},
          {"M (число реализаций)", "128"},
          {"Шаг между отсчетами", "4"},
          {"Доверительная вероятность", "0,8"}}},
        {"the signal: no sizes, under the task now", {TaskSkoVsN, signal, averaging(), {}, false}, ModeSpectrum,
         WithConfidenceFactor::Yes,
         {{"Задание", "Зависимость С.К.О. от N"},
          {"Вид сигнала", "Гауссов"},
          {"Время корреляции", "10"},
          {"N (отсчетов в реализации)", "—"},
          {"M (число реализаций)", "—"},
          {"Шаг между отсчетами", "—"},
          {"Доверительная вероятность", "—"},
          {"Коэффициент для доверительной вероятности", "—"}}},
        {"the spread chart before a study", {TaskSkoVsN, signal, averaging(), {}, false}, ModeSko,
         WithConfidenceFactor::No,
         {{"Задание", "Зависимость С.К.О. от N"},
          {"Вид сигнала", "—"},
          {"Время корреляции", "—"},
          {"N (отсчетов в реализации)", "—"},
          {"M (число реализаций)", "—"},
          {"Шаг между отсчетами", "—"},
          {"Доверительная вероятность", "—"}}},
        {"two curves against the step", {TaskSkoVsStep, signal, averaging(), twoAgainstStep, true}, ModeSko,
         WithConfidenceFactor::Yes,
         {{"Задание", "Зависимость С.К.О. от _t"},
          {"Вид сигнала", "Гауссов"},
          {"Время корреляции", "10"},
          {"N (отсчетов в реализации)", "32"},
          {"M (число реализаций)", "64"},
          {"Шаг между отсчетами", "0…31"},
          {"Доверительная вероятность", "—"},
          {"Коэффициент для доверительной вероятности", "—"},
          {"Несколько графиков", "кривых 2"},
          {"Кривая 1", "N 16, M 64, шаг 0…31, τ 10"},
          {"Кривая 2", "N 32, M 64, шаг 0…31, τ 10"}}},
        {"one curve against N, several curves off", {TaskSkoVsN, signal, {}, {curve(TaskSkoVsN, 8, 64, 1)}, false},
         ModeSko, WithConfidenceFactor::No,
         {{"Задание", "Зависимость С.К.О. от N"},
          {"Вид сигнала", "Гауссов"},
          {"Время корреляции", "10"},
          {"N (отсчетов в реализации)", "8"},
          {"M (число реализаций)", "64"},
          {"Шаг между отсчетами", "1"},
          {"Доверительная вероятность", "—"}}},
    };
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The row for the signal's own correlation time is inserted before N, so the case with τ
        // 30 against 10 also checks where an extra row lands.
        EXPECT_EQ(ExperimentParameterRows(c.runs, c.shown, c.factor), c.expected);
    }
}

TEST(ReportContent, ReadOutsTakeTheirCaptionsFromTheLayoutAndADashWhenNeverWritten) {
    BenchView view;
    // Start from a state in which nothing has been written; whatever keeps this text must come out
    // as a dash.
    view.readouts.fill(ReadoutStartText);
    view.readouts[static_cast<std::size_t>(ReadoutId::Mean)] = "0,1234567";
    // The blanks around the number are dropped in the report, which expects a bare 64.
    view.readouts[static_cast<std::size_t>(ReadoutId::Points)] = " 64 ";
    // This value and the two after it are filled in but have no row in the expected list: a
    // read-out left out of the report must stay out even when it holds a number.
    view.readouts[static_cast<std::size_t>(ReadoutId::TrueMean)] = "0,5";
    view.readouts[static_cast<std::size_t>(ReadoutId::CursorValue)] = "0,5";
    view.readouts[static_cast<std::size_t>(ReadoutId::BinCount)] = "7";
    const Rows expected{{"Оценка среднего <Xo>", "0,1234567"}, {"Оценка дисперсии D", "—"},
                        {"Доверит.интервал I", "—"},          {"С.К.О. оценки", "—"},
                        {"Диспер. дисперсии", "—"},           {"Кол-во зеленых (%)", "—"},
                        {"Кол-во точек в графике", "64"}};
    EXPECT_EQ(ReportReadoutRows(view), expected);
}

TEST(ReportContent, PicturesAreNamedByTheirOptionsCaptions) {
    EXPECT_EQ(DisplayCaption(ModeSko), "С.К.О.");
    EXPECT_EQ(DisplayCaption(ModeCoverage1), "1 * C.K.O.");
    EXPECT_EQ(DisplayCaption(ModeCoverageConfidence), "Дов.интер.");
    // No display chosen gives an empty caption, not an error.
    EXPECT_EQ(DisplayCaption(ModeNone), "");
}

// A bench of variant 7 averaged, then a study against N: the report keeps
// the averaging's parameters under the task now, adds the curve's row for the
// spread chart's picture only, and shows no read-out of the true mean.
TEST(ReportContent, ABenchsReportIsItsLastAveragingUnderTheTaskNow) {
    // Declared before the model that works on it, so it is destroyed after the model. The test
    // reads the true mean from it directly at the end.
    auto state = std::make_unique<ExperimentState>();
    BenchModel model(*state, ESTLAB_DATA_DIR);
    // An empty message list means the command went through. ASSERT stops the test here, since the
    // checks below would otherwise describe a run that never took place.
    ASSERT_TRUE(model.startUp(VariantSeed(7), 7).messages.empty());
    ASSERT_TRUE(model.average().messages.empty());
    const ReportContent averaged = ReportContentOf(model, 7, {ModeCoverage1});
    // rfind with position 0 looks at the very start only, which makes it a prefix test; what
    // follows the name is left open.
    EXPECT_EQ(averaged.program.rfind("estlab ", 0), 0u);
    EXPECT_EQ(averaged.variant, 7);
    // The size is asserted before any row is indexed. Eight is the full set with the confidence
    // factor and without the extra correlation time row, which puts N at index 3 and M at index 4.
    ASSERT_EQ(averaged.parameters.size(), 8u);
    EXPECT_EQ(averaged.parameters[0], (NamedText{"Задание", "Усреднение"}));
    EXPECT_EQ(averaged.parameters[3], (NamedText{"N (отсчетов в реализации)", "16"}));
    EXPECT_EQ(averaged.parameters[4], (NamedText{"M (число реализаций)", "256"}));
    // Compared with the model's own view instead of a fixed number, so the test doesn't depend on
    // the value this variant produces.
    EXPECT_EQ(averaged.readouts[0].value, model.view().readouts[static_cast<std::size_t>(ReadoutId::Mean)]);
    EXPECT_EQ(averaged.pictures, (std::vector<ReportContent::Picture>{{ModeCoverage1, "1 * C.K.O."}}));

    model.openTaskMenu();
    model.chooseTask(TaskSkoVsN);
    // These sizes differ from the averaging's 16 and 256, so the checks below can tell which run a
    // row comes from.
    model.setText(BenchListId::N, "8");
    model.setText(BenchListId::M, "64");
    ASSERT_TRUE(model.study().messages.empty());
    const ReportContent studied = ReportContentOf(model, 7, {ModeSko});
    ASSERT_EQ(studied.parameters.size(), 9u);
    EXPECT_EQ(studied.parameters[0], (NamedText{"Задание", "Зависимость С.К.О. от N"}));
    // Still the averaging's 256, although the list now holds 64 and the study ran with 64; that
    // size appears in the curve's row alone.
    EXPECT_EQ(studied.parameters[4], (NamedText{"M (число реализаций)", "256"}));
    EXPECT_EQ(studied.parameters[8].name, "Кривая 1");
    // Only the start is fixed, up to the correlation time, whose value is left open. The actual
    // text is printed if the match fails.
    EXPECT_EQ(studied.parameters[8].value.rfind("N 1…8, M 64, шаг 1, τ ", 0), 0u) << studied.parameters[8].value;
    // With no pictures asked for, the curve's row goes away and the eight parameter rows remain,
    // though the study is still there.
    EXPECT_EQ(ReportContentOf(model, 7, {}).parameters.size(), 8u);

    // Put into the same text form the rows use, so that the two can be compared as strings. Both
    // reports are searched, since the study could have added a row that the first one lacked.
    const std::string trueMean = formatGeneral(state->TrueMean);
    for (const ReportContent& r : {averaged, studied}) {
        for (const NamedText& row : r.readouts) EXPECT_NE(row.value, trueMean) << row.name;
        for (const NamedText& row : r.parameters) EXPECT_NE(row.value, trueMean) << row.name;
    }
}

}  // namespace
}  // namespace estlab
