// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/benchsession.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "core/errors.h"
#include "core/generator.h"
#include "core/journalfile.h"
#include "core/messages.h"
#include "core/csv.h"
#include "core/numtext.h"
#include "core/replay.h"
#include "core/reportcontent.h"
#include "core/session.h"
#include "core/studies.h"
#include "core/theory.h"

namespace estlab {

// The refusals are tested in a fixed order, task, signal, last curve, points, so the first that
// applies gives the message and the coefficient file is read only once they have all passed.
// Nothing is written to `s`: every call works the curve out again from the state as it is now.
TheoryCurve TheoryCurveFor(const ExperimentState& s, const RunParameters& signal,
                           const std::vector<RunParameters>& curves, const std::filesystem::path& coefficientDir,
                           int points) {
    // A refusal carries its message and no values, so callers tell the two outcomes apart by
    // `refusal.empty()`.
    const auto refused = [](std::string why) { return TheoryCurve{{}, std::move(why)}; };
    if (s.TaskMode != TaskSkoVsN && s.TaskMode != TaskSkoVsStep) {
        return refused("Теоретическая кривая строится в заданиях «Зависимость С.К.О. от N» и «Зависимость С.К.О. от _t».");
    }
    // The signal's own correlation time: a study may have been run with
    // another one typed in since the signal was made.
    const std::int16_t tau = signal.signalCorrelationTime;
    // Must come before the loading below, which picks the coefficient file by `tau`; zero stands
    // for a signal without one.
    if (tau == 0) return refused("Теоретическая кривая строится для гауссова сигнала.");
    // The theory belongs to the last curve: the signal its study measured.
    if (!curves.empty() && curves.back().signal != signal.signal) {
        return refused(
            "Теоретическая кривая строится для сигнала, на котором получена последняя кривая: "
            "выполните вычисление с.к.о. заново.");
    }
    // SpreadVsStep is not told `points`, so the step task accepts only the one length
    // StudyStepPoints; the task against N takes any count from 1. A window without a chart asks
    // with 0 and ends here.
    if (points < 1 || (s.TaskMode == TaskSkoVsStep && points != StudyStepPoints) ||
        (s.TaskMode == TaskSkoVsStep && s.StepStudySampleCount < 1)) {
        return refused("Для теоретической кривой нет точек: выполните вычисление с.к.о.");
    }
    // Declared outside the `try` because the curve below needs it. The handler covers both the
    // loading and the autocorrelation, so a failure in either becomes a message and not an
    // exception.
    std::vector<double> rho;
    try {
        rho = FilterAutocorrelation(LoadCoefficients(coefficientDir, tau));
    } catch (const std::exception&) {
        return refused(
            "Теоретическая кривая недоступна: не удалось прочитать файл коэффициентов для времени корреляции " +
            std::to_string(tau) + ".");
    }
    const double sigma = std::sqrt(SignalVariance(s));
    // The N and step the study ran with, whatever has been typed since.
    const std::vector<double> curve = s.TaskMode == TaskSkoVsN ? SpreadVsN(sigma, rho, points, s.StudyStep)
                                                               : SpreadVsStep(sigma, rho, s.StepStudySampleCount);
    TheoryCurve out;
    for (double v : curve) out.values.push_back(static_cast<float>(v));
    return out;
}

// With ModeCoverage2 drawn before, choosing ModeSko still gives ModeCoverage2; with nothing drawn
// before, ModeNone stays.
DisplayCode CoverageDisplayDrawn(DisplayCode chosen, DisplayCode drawnBefore) {
    switch (chosen) {
        case ModeCoverageConfidence:
        case ModeCoverage1:
        case ModeCoverage2:
        case ModeCoverage3: return chosen;
        default: return drawnBefore;
    }
}

// Variant 7 gives «опыт-вариант-7.estlab».
std::string JournalFileName(std::optional<int> variant) {
    if (!variant) return "опыт.estlab";
    return "опыт-вариант-" + std::to_string(*variant) + ".estlab";
}

std::size_t JournalLineOf(std::optional<std::size_t> entry) { return entry ? *entry + 2 : 1; }

// Only spaces are trimmed. For "  AB " the first kept index is 2 and the last 3, so the length is
// 3 - 2 + 1 = 2. A title of spaces alone has no such index, and `substr` would throw on npos,
// hence the separate empty case.
std::string ReportPictureTitle(std::string_view windowTitle, std::string_view caption) {
    const std::size_t first = windowTitle.find_first_not_of(' ');
    std::string title(first == std::string_view::npos
                          ? std::string_view()
                          : windowTitle.substr(first, windowTitle.find_last_not_of(' ') - first + 1));
    if (!caption.empty()) {
        title.append(" — «");
        title.append(caption);
        title.append("»");
    }
    return title;
}

// `chart.values` is one flat run cut into sets by position. With P = 3 and 5 values, set 0 takes
// indices 0 to 2, set 1 starts at 3 with a count of 2, and a set 2 would start at 6 and gets no
// column. The third row then has an empty cell for set 1.
std::string ChartCsvOf(const ChartContent& chart, const std::vector<std::string>& notes) {
    std::string out = CsvPreamble(notes);
    // The sets as the chart draws them: P values each, one after another;
    // a set without values is not drawn.
    const long long P = std::max(chart.pointsPerSet, 0);
    const long long total = static_cast<long long>(chart.values.size());
    struct Column {
        std::size_t set;
        long long first, count;
    };
    std::vector<Column> columns;
    for (std::size_t set = 0; set < chart.sets.size(); ++set) {
        const long long first = static_cast<long long>(set) * P;
        // With P = 0 every set would start at 0 and yield an empty column, so that case is skipped
        // as well.
        if (first >= total || P == 0) continue;
        columns.push_back({set, first, std::min(P, total - first)});
    }
    const bool anyName =
        std::any_of(chart.sets.begin(), chart.sets.end(), [](const ChartSet& set) { return !set.name.empty(); });
    // A single unnamed curve keeps the plain axis title; there is nothing to tell it apart from.
    const bool named = columns.size() > 1 || anyName;
    std::vector<std::string> header{CsvField(chart.xTitle)};
    for (const Column& c : columns) {
        std::string title = chart.yTitle;
        if (named) {
            const std::string& name = chart.sets[c.set].name;
            title += " (" + (name.empty() ? "кривая " + formatInt(static_cast<std::int64_t>(c.set) + 1) : name) + ")";
        }
        header.push_back(CsvField(title));
    }
    // Joins the fields as they are, without quoting, so text must have gone through CsvField
    // before it gets here.
    const auto line = [&out](const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) out += ';';
            out += fields[i];
        }
        out += CsvLineEnd;
    };
    line(header);
    // Without columns only the notes and the header are written, even when P is above zero.
    for (long long k = 0; k < P && !columns.empty(); ++k) {
        std::vector<std::string> row;
        if (chart.labels.empty()) {
            row.push_back(formatInt(k + 1));
        } else {
            // There may be fewer labels than points; the rows past the last label keep their place
            // with an empty first cell.
            row.push_back(CsvField(k < static_cast<long long>(chart.labels.size()) ? chart.labels[k] : ""));
        }
        for (const Column& c : columns) {
            // A point without a value (a gap in the chart) is an empty cell.
            const std::optional<float> v =
                k < c.count ? chart.values[static_cast<std::size_t>(c.first + k)] : std::optional<float>();
            row.push_back(v ? formatGeneral(*v) : std::string());
        }
        line(row);
    }
    return out;
}

// The initialisers run in the order the members are declared: the model is built from
// `coefficientDir_` and `*state_`, so both must stand before `model_`. The same order destroys the
// model before the state it refers to.
BenchSession::BenchSession(std::filesystem::path coefficientDir)
    : coefficientDir_(std::move(coefficientDir)),
      ownState_(std::make_unique<ExperimentState>()),
      state_(ownState_.get()),
      model_(std::make_unique<BenchModel>(*state_, coefficientDir_)),
      coverage_(std::make_unique<CoverageView>()) {}

// `ownState_` stays null here, and the caller's state must outlive the session.
BenchSession::BenchSession(ExperimentState& state, std::filesystem::path coefficientDir)
    : coefficientDir_(std::move(coefficientDir)),
      state_(&state),
      model_(std::make_unique<BenchModel>(*state_, coefficientDir_)),
      coverage_(std::make_unique<CoverageView>()) {}

// Only JournalError from `read` turns into a message; any other exception reaches the caller. On a
// refusal `journal` and `session` both stay null, so the caller can keep its present bench
// untouched.
JournalOpening BenchSession::OpenJournal(const std::function<Journal()>& read, std::string_view name,
                                         const std::filesystem::path& coefficientDir) {
    JournalOpening opening;
    std::shared_ptr<Journal> journal;
    try {
        journal = std::make_shared<Journal>(read());
    } catch (const JournalError& e) {
        opening.refusal = JournalUnreadableText(name, e.line());
        return opening;
    }
    // Replayed aside first: a journal whose numbers were changed is not
    // trusted, and the bench it was opened on stays as it was.
    auto session = std::make_unique<BenchSession>(coefficientDir);
    if (const auto mismatch = Replay(session->model(), *journal)) {
        opening.refusal = JournalNotTrustedText(name, JournalLineOf(mismatch->entry));
        return opening;
    }
    opening.journal = std::move(journal);
    opening.session = std::move(session);
    return opening;
}

// Only the windows to show are filled in; the messages stay empty, so none is shown a second time.
BenchAnswer BenchSession::reopenedWindows() const {
    BenchAnswer shown;
    const BenchView& view = model_->view();
    shown.drawCoverage = view.coverageOpen;
    if (shown.drawCoverage) shown.coverageTitle = view.coverageTitle;
    shown.drawChart = view.chartOpen;
    return shown;
}

// Call it after the model has acted, since it reads the view and DisplayMode as the action left
// them. The displays last drawn outlive the closing of their windows.
void BenchSession::answered(const BenchAnswer& answer) {
    const BenchView& view = model_->view();
    // The display the coverage window is to draw, even if the drawing then
    // fails for want of room.
    if (answer.drawCoverage) coverageDrawn_ = CoverageDisplayDrawn(state_->DisplayMode, coverageDrawn_);
    // The view is tested besides the answer because a window the student closed is marked there
    // and not by `closeCoverage`.
    if (answer.closeCoverage || !view.coverageOpen) {
        coverage_ = std::make_unique<CoverageView>();
        coverageHeight_ = 0;
    }
    if (answer.closeChart || !view.chartOpen) {
        chart_.reset();
        theoryShown_ = false;
    }
}

// The old chart is dropped first, so when the model throws none is left to be taken for the
// current one.
ChartContent BenchSession::drawChart() {
    chart_.reset();
    return keepChart(model_->drawChart());
}

// `chart_` is set before chartShown() runs, so the dereference always finds a value.
ChartContent BenchSession::keepChart(ChartContent chart) {
    chart_ = std::move(chart);
    chartDrawn_ = state_->DisplayMode;
    return *chartShown();
}

void BenchSession::chartWindowLoaded() {
    chart_.reset();
    theoryShown_ = false;
}

void BenchSession::coverageWindowLoaded() {
    coverage_ = std::make_unique<CoverageView>();
    coverageHeight_ = 0;
}

// Works on a copy: the theory curve is added anew at each call and never enters `chart_`, so
// switching it off needs no redrawing.
std::optional<ChartContent> BenchSession::chartShown() const {
    if (!chart_) return std::nullopt;
    ChartContent content = *chart_;
    if (chartDrawn_ == ModeSko && theoryShown_) {
        // A curve that cannot be worked out now is left out quietly: its
        // message was shown when it was turned on.
        const TheoryCurve theory = theoryCurve(content.pointsPerSet);
        // The name is chosen by the number of measured sets, counted before the theory curve joins
        // them.
        if (theory.refusal.empty()) AddTheoryCurve(content, theory.values, TheoryNameFor(content.sets.size()));
    }
    return content;
}

void BenchSession::chartPointsShown(int pointsPerSet) {
    model_->showWindowReadout(WindowReadout::Points, formatInt(pointsPerSet));
}

TheoryCurve BenchSession::theoryCurve(int points) const {
    const Experiment& e = model_->experiment();
    return TheoryCurveFor(*state_, e.signalRun(), e.studyCurves(), coefficientDir_, points);
}

std::optional<std::string> BenchSession::chartCsv(std::string_view date) const {
    std::optional<std::string> text = chartCsvText(date);
    if (text) text->insert(0, CsvByteOrderMark);
    return text;
}

std::optional<std::string> BenchSession::chartCsvText(std::string_view date) const {
    const std::optional<ChartContent> shown = chartShown();
    if (!shown) return std::nullopt;
    std::vector<std::string> notes{"Программа: " + ProgramAndVersion(), "Дата: " + std::string(date),
                                   "Вариант: " + VariantText(model_->journal().start.variant),
                                   "Окно: " + ReportPictureTitle(shown->title, "")};
    // The rows follow the display the chart was drawn for, not the one chosen since.
    for (const NamedText& row : ExperimentParameterRows(ShownRunsOf(*model_), chartDrawn_, WithConfidenceFactor::Yes)) {
        notes.push_back(row.name + ": " + row.value);
    }
    // The theory curve's inputs, when it is the chart's last set.
    if (theoryShown_ && !shown->sets.empty() && shown->sets.back().style == SetStyle::Theory) {
        // σx comes from the same expression as in TheoryCurveFor, so the note agrees with the
        // curve exported.
        notes.push_back(shown->sets.back().name + ": σx = " +
                        formatGeneral(static_cast<float>(std::sqrt(SignalVariance(*state_)))) +
                        " (по сигналу), ρ(k) по файлу коэффициентов «" +
                        std::to_string(model_->experiment().signalRun().signalCorrelationTime) + "»");
    }
    return ChartCsvOf(*shown, notes);
}

// Switching off cannot fail. Switching on works the curve out once just to learn whether it is
// refused, then drops the values; chartShown() computes them again.
std::string BenchSession::switchTheory() {
    if (theoryShown_) {
        theoryShown_ = false;
        return {};
    }
    TheoryCurve theory = theoryCurve(chart_ ? chart_->pointsPerSet : 0);
    if (!theory.refusal.empty()) return std::move(theory.refusal);
    theoryShown_ = true;
    return {};
}

// The comparisons are negated so that NaN is refused too.
void BenchSession::drawCoverage(double W, double H, CoverageSurface& out) {
    if (!(W > 0) || !(H > 0)) throw ProcError("no room for the coverage picture");
    coverageDrawn_ = CoverageDisplayDrawn(state_->DisplayMode, coverageDrawn_);
    // Goes before the drawing, so that the model's cursor and the new picture both start from
    // home.
    model_->moveCoverageCursor(CursorMove::Home);
    coverageHeight_ = H;
    DrawCoveragePicture(*state_, *coverage_, W, H, out);
}

// With CursorStep::None the picture is drawn again but the model hears of no move, so its cursor
// count stays.
void BenchSession::stepCoverageCursor(CursorStep step, double H, CoverageSurface& out) {
    if (step != CursorStep::None) {
        model_->moveCoverageCursor(step == CursorStep::Right ? CursorMove::Right : CursorMove::Left);
    }
    StepCoverageCursor(*state_, *coverage_, H, step, out);
}

}  // namespace estlab
