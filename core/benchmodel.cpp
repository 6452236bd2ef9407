// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/benchmodel.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <utility>

#include "core/benchlayout.h"
#include "core/benchlists.h"
#include "core/chartcontent.h"
#include "core/coveragepicture.h"
#include "core/errors.h"
#include "core/numeric.h"
#include "core/numtext.h"
#include "core/scopeexit.h"
#include "core/spectrum.h"
#include "core/studies.h"

namespace estlab {

namespace {

constexpr std::size_t index(BenchListId list) { return static_cast<std::size_t>(list); }
constexpr std::size_t index(ReadoutId readout) { return static_cast<std::size_t>(readout); }
constexpr std::size_t index(DisplayCode display) { return static_cast<std::size_t>(display) - 1; }

// How a display choice sets the point count it stores with its code.
enum class PointRule {
    SignalWindow,     // 512 samples, or ten correlation times beyond 50
    SpectrumSegment,  // one segment of the spectrum estimate
    ProcessHistogram, // the histogram's 100 bins
    BlockVariances,   // the block variances of the last run that wrote them
    AveragedN,        // N of the averaging shown
    AveragedProduct,  // M·N of the averaging shown (kept when beyond 16 bits)
    StudyPoints,      // the points of the current task's study
};

// What must be done before the display can show.
enum class Needs { Nothing, Averaging, AveragingOfTwoPoints, StudyOfTwoPoints };

enum class Shows { Chart, CoverageConfidence, CoverageSko };

struct DisplayChoice {
    DisplayCode code;
    PointRule points;
    Needs needs;
    Shows shows;
};

// The thirteen displays of the analyzer, in the order of their codes.
constexpr DisplayChoice kDisplayChoices[] = {
    {ModeSignal, PointRule::SignalWindow, Needs::Nothing, Shows::Chart},
    {ModeSpectrum, PointRule::SpectrumSegment, Needs::Nothing, Shows::Chart},
    {ModeDistribution, PointRule::ProcessHistogram, Needs::Averaging, Shows::Chart},
    {ModeEstimateVariance, PointRule::BlockVariances, Needs::Nothing, Shows::Chart},
    {ModeConfidence, PointRule::AveragedN, Needs::AveragingOfTwoPoints, Shows::Chart},
    {ModeCoverageConfidence, PointRule::AveragedProduct, Needs::Nothing, Shows::CoverageConfidence},
    {ModeSko, PointRule::StudyPoints, Needs::StudyOfTwoPoints, Shows::Chart},
    {ModeMean, PointRule::AveragedN, Needs::AveragingOfTwoPoints, Shows::Chart},
    {ModeCoverage1, PointRule::AveragedProduct, Needs::Nothing, Shows::CoverageSko},
    {ModeAveragedSpectrum, PointRule::SpectrumSegment, Needs::Nothing, Shows::Chart},
    {ModeAveragedSignal, PointRule::SignalWindow, Needs::Nothing, Shows::Chart},
    {ModeCoverage2, PointRule::AveragedProduct, Needs::Nothing, Shows::CoverageSko},
    {ModeCoverage3, PointRule::AveragedProduct, Needs::Nothing, Shows::CoverageSko},
};
constexpr bool inCodeOrder() {
    for (std::size_t i = 0; i < std::size(kDisplayChoices); ++i) {
        if (index(kDisplayChoices[i].code) != i) return false;
    }
    return std::size(kDisplayChoices) == DisplayCount;
}
static_assert(inCodeOrder());

const DisplayChoice* choiceOf(DisplayCode display) {
    if (display < ModeSignal || display > ModeCoverage3) return nullptr;
    return &kDisplayChoices[index(display)];
}

// The count a choice stores; empty where it leaves the count as it is. The
// counts follow the sizes of the run whose results the display shows, not
// the values typed since.
std::optional<std::int16_t> pointsFor(PointRule rule, const ExperimentState& s) {
    const std::int64_t N = s.AveragedSampleCount;
    const std::int64_t product = static_cast<std::int64_t>(s.AveragedRealizationCount) * N;
    switch (rule) {
        case PointRule::SignalWindow: return SignalWindowPoints(s.CorrelationTime);
        case PointRule::SpectrumSegment: return SpectrumSegmentLength;
        case PointRule::ProcessHistogram: return std::int16_t{100};
        case PointRule::BlockVariances: return saturatedInt16(s.VarianceRealizationCount);
        case PointRule::AveragedN: return saturatedInt16(N);
        case PointRule::AveragedProduct:
            // Beyond 16 bits the coverage picture sets its own count.
            if (product < std::numeric_limits<std::int16_t>::min() ||
                product > std::numeric_limits<std::int16_t>::max()) {
                return std::nullopt;
            }
            return static_cast<std::int16_t>(product);
        case PointRule::StudyPoints:
            if (s.TaskMode == TaskSkoVsN) return saturatedInt16(s.StudySampleCount);
            if (s.TaskMode == TaskSkoVsStep) return static_cast<std::int16_t>(StudyStepPoints);
            return std::nullopt;
    }
    return std::nullopt;
}

// Why the display cannot show yet, if it cannot.
std::optional<Message> notReadyFor(Needs need, const ExperimentState& s, bool averaged) {
    const bool computed = need == Needs::StudyOfTwoPoints ? s.StudyReady == 1 : averaged;
    if (need != Needs::Nothing && !computed) return Message::ComputeFirst;
    if ((need == Needs::AveragingOfTwoPoints || need == Needs::StudyOfTwoPoints) && s.PointCount <= 1) {
        return Message::TooFewPoints;
    }
    return std::nullopt;
}

// The kind of a kind list's text; none for a text that is no item's.
std::optional<SignalKind> kindOfText(const std::string& text) {
    for (const SignalKindItem& item : SignalKindItems) {
        if (text == item.text) return item.kind;
    }
    return std::nullopt;
}

// The lists several curves lock: the curves of one chart share M (a study,
// so only in the tasks of the studies) and need no β. N stays open.
void lockListsForCurves(std::array<BenchView::List, BenchListCount>& lists, const ExperimentState& s) {
    const bool several = s.MultiCurve == 1;
    const bool study = s.TaskMode == TaskSkoVsN || s.TaskMode == TaskSkoVsStep;
    lists[index(BenchListId::N)].enabled = true;
    lists[index(BenchListId::M)].enabled = !(several && study);
    lists[index(BenchListId::Beta)].enabled = !several;
}

JournalEntry entryOf(JournalAction action) {
    JournalEntry entry;
    entry.action = action;
    return entry;
}

// An entry of an action on a list, with the text the list shows.
JournalEntry entryOf(JournalAction action, BenchListId list, const std::string& text) {
    JournalEntry entry = entryOf(action);
    entry.list = list;
    entry.text = text;
    return entry;
}

}  // namespace

BenchModel::BenchModel(ExperimentState& state, std::filesystem::path coefficientDir)
    : s_(state), experiment_(state, std::move(coefficientDir)) {
    view_.lists[index(BenchListId::N)].text = NList.startUpText;
    view_.lists[index(BenchListId::M)].text = MList.startUpText;
    view_.lists[index(BenchListId::Step)].text = StepList.startUpText;
    view_.lists[index(BenchListId::Beta)].text = BetaList.startUpText;
    view_.lists[index(BenchListId::CorrelationTime)].text = CorrelationTimeList.startUpText;
    view_.lists[index(BenchListId::Kind)].text = SignalKindItems[0].text;
    // The bench generates the Gaussian noise; the kind list stays closed.
    view_.lists[index(BenchListId::Kind)].enabled = false;
    // Only the source signal's displays are offered before an averaging.
    view_.displayOffered[index(ModeSignal)] = true;
    view_.displayOffered[index(ModeSpectrum)] = true;
    view_.task = TaskAveraging;
    view_.readouts.fill(ReadoutStartText);
}

BenchAnswer BenchModel::startUp(std::uint64_t seed, std::optional<int> variant, std::optional<float> trueMean) {
    return startUpBy(seed, variant, [&] {
        experiment_.startUp(seed, text(BenchListId::Kind), text(BenchListId::CorrelationTime), trueMean);
    });
}

BenchAnswer BenchModel::startUpWith(const std::vector<float>& signal, const std::string& tauText, std::uint64_t seed,
                                    std::optional<float> trueMean) {
    view_.lists[index(BenchListId::CorrelationTime)].text = tauText;
    return startUpBy(seed, std::nullopt, [&] { experiment_.startUpWith(signal, seed, tauText, trueMean); });
}

BenchAnswer BenchModel::startUpBy(std::uint64_t seed, std::optional<int> variant, const std::function<void()>& start) {
    journal_ = {};
    journal_.start.seed = seed;
    journal_.start.variant = variant;
    journal_.start.program = "estlab " ESTLAB_VERSION;
    BenchAnswer answer;
    try {
        start();
    } catch (const CommandFailed& e) {
        answer.messages.push_back(e.message());
        answer.reason = e.reason();
    }
    view_.task = s_.TaskMode;
    view_.readouts[index(ReadoutId::TrueMean)] = formatGeneral(s_.TrueMean);
    journal_.start.trueMean = s_.TrueMean;
    return answer;
}

std::string BenchModel::text(BenchListId list) const { return view_.lists[index(list)].text; }

JournalEntry* BenchModel::pendingText(BenchListId list) {
    if (journal_.entries.empty()) return nullptr;
    JournalEntry& last = journal_.entries.back();
    const bool here = last.nesting == static_cast<std::int32_t>(studyPasses_.size()) &&
                      last.beforePass == (studyPasses_.empty() ? 0 : studyPasses_.back());
    return here && last.action == JournalAction::Text && last.list == list ? &last : nullptr;
}

std::size_t BenchModel::record(JournalEntry entry) {
    // Typing or choosing carries the list's text: a text entry of the same
    // list just before it (the keystroke's change, reported first) is
    // replaced by it.
    const bool carriesText = entry.action == JournalAction::Type || entry.action == JournalAction::Choose;
    if (const JournalEntry* pending = carriesText ? pendingText(entry.list) : nullptr) {
        const bool showsNothing =
            std::none_of(pending->shown.begin(), pending->shown.end(), [](const auto& t) { return t.has_value(); });
        if (showsNothing) journal_.entries.pop_back();
    }
    if (!studyPasses_.empty()) {
        entry.nesting = static_cast<std::int32_t>(studyPasses_.size());
        entry.beforePass = studyPasses_.back();
    }
    journal_.entries.push_back(std::move(entry));
    return journal_.entries.size() - 1;
}

BenchAnswer& BenchModel::track(BenchAnswer& answer) {
    if (answer.closeChart) view_.chartOpen = false;
    if (answer.closeCoverage) view_.coverageOpen = false;
    // Only one result window is open after a chart is drawn.
    if (answer.drawChart) {
        view_.chartOpen = true;
        view_.coverageOpen = false;
        derivePointCount();
    }
    if (answer.drawCoverage) {
        // Drawn anew, the picture puts its cursor on the true mean.
        view_.coverageOpen = true;
        view_.cursorSteps = 0;
        s_.PointCount = CoverageBins;
    }
    if (answer.coverageTitle) view_.coverageTitle = *answer.coverageTitle;
    return answer;
}

void BenchModel::derivePointCount() {
    try {
        s_.PointCount = ChartPointCount(s_, experiment_.studyCurveValues());
    } catch (const ProcError&) {
        // The chart cannot be drawn (its drawing says so); the count stays.
    }
}

ChartContent BenchModel::drawChart() {
    derivePointCount();
    ChartContent chart = ChartOf(s_, experiment_.studyCurveValues());
    if (s_.DisplayMode == ModeSko) NameStudyCurves(chart, experiment_.studyCurves());
    return chart;
}

void BenchModel::offer(std::initializer_list<DisplayCode> displays, bool offered) {
    for (DisplayCode d : displays) view_.displayOffered[index(d)] = offered;
}

void BenchModel::setText(BenchListId list, const std::string& text) {
    std::string& shown = view_.lists[index(list)].text;
    if (text == shown) return;
    shown = text;
    // Keystrokes into one list make one entry: the text it ends with.
    if (JournalEntry* last = pendingText(list)) {
        last->text = text;
        return;
    }
    record(entryOf(JournalAction::Text, list, text));
}

BenchAnswer BenchModel::type(BenchListId list, const std::string& text) {
    view_.lists[index(list)].text = text;
    record(entryOf(JournalAction::Type, list, text));
    BenchAnswer answer;
    answer.messages.push_back(Message::Keyboard);
    // The step and the correlation time are chosen, never typed.
    if (list == BenchListId::CorrelationTime || list == BenchListId::Step) view_.lists[index(list)].text.assign(1, '1');
    if (list == BenchListId::Step) s_.StudyReady = 0;
    return answer;
}

BenchAnswer BenchModel::choose(BenchListId list, const std::string& text) {
    view_.lists[index(list)].text = text;
    record(entryOf(JournalAction::Choose, list, text));
    BenchAnswer answer;
    switch (list) {
        case BenchListId::N:
        case BenchListId::M:
        case BenchListId::Step:
        case BenchListId::CorrelationTime: s_.StudyReady = 0; break;
        case BenchListId::Kind:
            for (int i = 0; i <= 63; ++i) {
                s_.ProcessHistogram[i] = 0;
                s_.EstimateHistogram[i] = 0;
            }
            s_.StudyReady = 0;
            // The correlation time belongs to the Gaussian noise only.
            view_.lists[index(BenchListId::CorrelationTime)].enabled = kindOfText(text) == KindGaussian;
            break;
        case BenchListId::Beta:
            // The factor and the half-width follow without a new run.
            try {
                experiment_.chooseConfidence(text);
            } catch (const std::exception&) {
                return answer;  // list items always convert; a typed text waits for the next run
            }
            if (s_.DisplayMode == ModeConfidence || s_.DisplayMode == ModeEstimateVariance) answer.drawChart = true;
            if (s_.EstimateSko > 0) {
                view_.readouts[index(ReadoutId::HalfWidth)] = formatGeneral(s_.EstimateSko * s_.ConfidenceFactor);
            }
            break;
    }
    return track(answer);
}

void BenchModel::leaveCorrelationTimeList() {
    record(entryOf(JournalAction::LeaveList, BenchListId::CorrelationTime, {}));
    s_.StudyReady = 0;
}

BenchAnswer BenchModel::generate() {
    JournalEntry& entry = journal_.entries[record(entryOf(JournalAction::Generate))];
    BenchAnswer answer;
    try {
        experiment_.generate(text(BenchListId::Kind), text(BenchListId::CorrelationTime));
    } catch (const CommandFailed& e) {
        // The earlier signal stays, and with it every display of it and of
        // the results still held.
        entry.failed = true;
        answer.messages.push_back(e.message());
        answer.reason = e.reason();
        return answer;
    }
    // The new signal has no averaging yet: only the two displays of the
    // source signal stay offered, and the coverage picture of the signal
    // just replaced closes.
    offer({ModeDistribution, ModeEstimateVariance, ModeConfidence, ModeCoverageConfidence, ModeSko, ModeMean,
           ModeCoverage1, ModeAveragedSpectrum, ModeAveragedSignal, ModeCoverage2, ModeCoverage3},
          false);
    answer.closeCoverage = true;
    if (s_.DisplayMode == ModeSignal) {
        // The signal window's length follows the new correlation time.
        s_.PointCount = SignalWindowPoints(s_.CorrelationTime);
        answer.drawChart = true;
    }
    if (s_.DisplayMode == ModeSpectrum) answer.drawChart = true;
    return track(answer);
}

void BenchModel::showAveragingReadouts() {
    view_.readouts[index(ReadoutId::HalfWidth)] = formatGeneral(s_.EstimateSko * s_.ConfidenceFactor);
    view_.readouts[index(ReadoutId::Variance)] = formatGeneral7(s_.VarianceEstimate);
    view_.readouts[index(ReadoutId::VarianceOfVariance)] = formatGeneral7(s_.VarianceOfVariance);
    view_.readouts[index(ReadoutId::Mean)] = formatGeneral(s_.GrandMean);
    view_.readouts[index(ReadoutId::Sko)] = formatGeneral(s_.EstimateSko);
}

BenchAnswer BenchModel::average() {
    JournalEntry& entry = journal_.entries[record(entryOf(JournalAction::Average))];
    BenchAnswer answer;
    float draw = 0;
    try {
        draw = experiment_.average(AveragingInputs{text(BenchListId::N), text(BenchListId::M),
                                                   text(BenchListId::Step), text(BenchListId::Beta)});
    } catch (const CommandFailed& e) {
        // A refused or failed run leaves every earlier result as it was.
        entry.failed = true;
        answer.messages.push_back(e.message());
        answer.reason = e.reason();
        return answer;
    }
    hasAveraged_ = true;
    entry.draws = {draw};
    entry.readouts = JournalReadouts{s_.GrandMean, s_.EstimateSko, s_.EstimateSko * s_.ConfidenceFactor,
                                     s_.VarianceEstimate, s_.VarianceOfVariance};
    offer({ModeConfidence, ModeDistribution, ModeCoverage1, ModeCoverage2, ModeCoverage3, ModeCoverageConfidence,
           ModeAveragedSpectrum, ModeAveragedSignal, ModeMean},
          true);
    if (s_.RealizationCount > 100) offer({ModeEstimateVariance}, true);
    showAveragingReadouts();
    answer = redrawAfterAveraging();
    return track(answer);
}

BenchAnswer BenchModel::redrawAfterAveraging() {
    // The chart that draws takes the point count of its run (track); the
    // process histogram and the averaged signal draw the count the state
    // holds, which a study since the choice may have changed, so the run
    // sets theirs: the 100 bins, and 512 samples of the averaged signal.
    BenchAnswer answer;
    switch (s_.DisplayMode) {
        case ModeDistribution:
            s_.PointCount = 100;
            answer.drawChart = true;
            break;
        case ModeAveragedSignal:
            s_.PointCount = 512;
            answer.drawChart = true;
            break;
        case ModeEstimateVariance:
        case ModeMean:
        case ModeAveragedSpectrum: answer.drawChart = true; break;
        case ModeCoverageConfidence:
        case ModeCoverage1:
        case ModeCoverage2:
        case ModeCoverage3: answer.drawCoverage = true; break;
        default: break;
    }
    return answer;
}

BenchAnswer BenchModel::study(const StudyProgress& progress, std::int32_t drawOnlyBefore) {
    const StudyInputs texts{text(BenchListId::CorrelationTime), text(BenchListId::N), text(BenchListId::M),
                            text(BenchListId::Step)};
    // The bench works between the passes of a study against N: what is
    // done meanwhile is journaled after this entry, with the pass it came
    // before. The entry is reached by its index: those actions grow the
    // journal.
    const std::size_t at = record(entryOf(JournalAction::Study));
    const bool againstStep = s_.TaskMode == TaskSkoVsStep;
    BenchAnswer answer;
    std::int32_t pass = 0;
    // Passes: 32 steps, or N as the study has read it before its first pass.
    int passes = 0;
    bool ended = false;
    studyPasses_.push_back(0);
    const ScopeExit studyOver([this] { studyPasses_.pop_back(); });
    auto between = [&] {
        if (pass == 0) passes = againstStep ? StudyStepPoints : s_.SampleCount;
        studyPasses_.back() = pass + 1;
        const PassAnswer go = progress ? progress(pass + 1, passes) : PassAnswer::Go;
        if (go == PassAnswer::Go) {
            ++pass;
        } else {
            ended = true;
        }
        return go;
    };
    StudyEnd end = StudyEnd::Done;
    std::vector<float> draws;
    bool failed = false;
    try {
        StudyRun run = experiment_.study(texts, between, drawOnlyBefore);
        end = run.end;
        draws = std::move(run.draws);
    } catch (const CommandFailed& e) {
        failed = true;
        answer.messages.push_back(e.message());
        answer.reason = e.reason();
    }
    JournalEntry& entry = journal_.entries[at];
    entry.failed = failed;
    entry.draws = std::move(draws);
    entry.passes = pass;
    // The averaging task has no study.
    if (failed && answer.messages.front() == Message::ChooseTask) return answer;
    if (end == StudyEnd::Discarded) {
        // Stopped: the curves, the display choices and the chart stay as the
        // earlier studies left them.
        entry.end = JournalStudyEnd::Stopped;
        return answer;
    }
    offer({ModeSko}, true);
    if (ended) {
        entry.end = JournalStudyEnd::Closed;
        return answer;
    }
    if (s_.DisplayMode == ModeSko) {
        if (s_.PointCount > 1) {
            answer.drawChart = true;
        } else {
            answer.messages.push_back(Message::MorePoints);
        }
    }
    return track(answer);
}

BenchAnswer BenchModel::chooseDisplay(DisplayCode display) {
    journal_.entries[record(entryOf(JournalAction::Display))].display = display;
    lastDisplayDrawn_ = false;
    BenchAnswer answer;
    const DisplayChoice* choice = choiceOf(display);
    if (!choice) return answer;
    // The code and the point count are stored first, so a refused choice
    // still changes both.
    s_.DisplayMode = display;
    view_.display = display;
    if (const auto points = pointsFor(choice->points, s_)) s_.PointCount = *points;
    if (const auto why = notReadyFor(choice->needs, s_, hasAveraged_)) {
        answer.messages.push_back(*why);
        return answer;
    }
    // Without a signal (the start-up could not generate one) there is
    // nothing to draw: the buffer holds zeros.
    if (!experiment_.hasSignal()) {
        answer.messages.push_back(Message::Drawing);
        return answer;
    }
    switch (choice->shows) {
        case Shows::Chart: answer.drawChart = true; break;
        case Shows::CoverageConfidence:
        case Shows::CoverageSko:
            answer.closeChart = true;
            answer.drawCoverage = true;
            answer.coverageTitle =
                choice->shows == Shows::CoverageConfidence ? CoverageConfidenceTitle : CoverageSkoTitle;
            break;
    }
    lastDisplayDrawn_ = true;
    return track(answer);
}

void BenchModel::openTaskMenu() {
    record(entryOf(JournalAction::TaskMenu));
    // The displays of the averaging and of the studies wait for the next run.
    offer({ModeConfidence, ModeDistribution, ModeCoverage1, ModeCoverage2, ModeCoverage3, ModeCoverageConfidence,
           ModeSko, ModeMean, ModeEstimateVariance},
          false);
}

void BenchModel::chooseTask(TaskCode task) {
    journal_.entries[record(entryOf(JournalAction::Task))].task = task;
    experiment_.chooseTask(task);
    view_.task = task;
    lockListsForCurves(view_.lists, s_);
}

void BenchModel::switchCurves() {
    record(entryOf(JournalAction::Curves));
    s_.CurveCount = 0;
    s_.MultiCurve = s_.MultiCurve == 1 ? 0 : 1;
    lockListsForCurves(view_.lists, s_);
    view_.severalCurves = s_.MultiCurve == 1;
}

BenchAnswer BenchModel::reset() {
    record(entryOf(JournalAction::Reset));
    s_.CurveCount = 0;
    BenchAnswer answer;
    answer.closeChart = true;
    return track(answer);
}

void BenchModel::moveCoverageCursor(CursorMove move) {
    const int before = view_.cursorSteps;
    view_.cursorSteps = move == CursorMove::Home ? 0 : before + (move == CursorMove::Right ? 1 : -1);
    // A picture drawn anew with its cursor where it was changes nothing.
    if (move == CursorMove::Home && before == 0) return;
    journal_.entries[record(entryOf(JournalAction::Cursor))].cursor = move;
}

void BenchModel::showWindowReadout(WindowReadout readout, const std::string& text) {
    view_.readouts[index(ReadoutOf(readout))] = text;
    // Kept with the action it followed: the window drew after it.
    if (!journal_.entries.empty()) journal_.entries.back().shown[static_cast<std::size_t>(readout)] = text;
}

}  // namespace estlab
