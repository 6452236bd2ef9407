// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/experiment.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <string_view>

#include "core/averaging.h"
#include "core/messages.h"
#include "core/numtext.h"
#include "core/session.h"
#include "core/spectrum.h"
#include "core/state.h"
#include "core/studies.h"
#include "tools/cli/shown.h"

namespace estlab::cli {

namespace {

template <typename Convert>
auto converted(Convert convert) -> std::optional<decltype(convert())> {
    try {
        return convert();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string named(std::string_view option, const std::string& text) {
    return std::string(option) + " '" + Shown(text) + "'";
}

// A list text as the program converts it, or why it does not.
std::optional<std::int16_t> int16Of(std::string_view option, const std::string& text, std::string& why) {
    try {
        return textToInt16(text);
    } catch (const std::exception&) {
        why = named(option, text) + ": not a whole number from -32768 to 32767";
        return std::nullopt;
    }
}

// Why the averaging (a study, when `study`) refuses the option texts: the
// option, its value and the rule; empty when the texts pass every rule the
// command checks before it runs.
std::string sizeRefusal(const Options& o, std::optional<Action> study) {
    std::string why;
    const bool averaging = !study;
    const bool againstN = study == Action::StudyN;
    if (study && !int16Of("--tau", o.tauText, why)) return why;
    const auto N = int16Of("--n", o.nText, why);
    if (!N) return why;
    const auto M = int16Of("--m", o.mText, why);
    if (!M) return why;
    std::optional<std::int16_t> step;
    if (averaging || againstN) {
        step = int16Of("--step", o.stepText, why);
        if (!step) return why;
    }
    if (averaging) {
        if (!parseNumber(o.betaText)) return named("--beta", o.betaText) + ": not a number";
        if (!converted([&] { return textToFloat(o.betaText); })) {
            return named("--beta", o.betaText) + ": beyond the float range";
        }
        try {
            ConfidenceFactorOfText(o.betaText);
        } catch (const std::exception&) {
            return named("--beta", o.betaText) + ": the confidence probability must be above 0";
        }
    }
    if (*N < 1) return named("--n", o.nText) + ": N must be at least 1";
    if (*M < 1) return named("--m", o.mText) + ": M must be at least " + (averaging ? "2" : "1");
    if (averaging) {
        const std::int64_t product = static_cast<std::int64_t>(*M) * *N;
        if (product > MaxProduct) {
            return named("--n", o.nText) + " and " + named("--m", o.mText) + ": M*N = " + std::to_string(product) +
                   " is above " + std::to_string(MaxProduct);
        }
    }
    if (againstN && *N > static_cast<std::int32_t>(LongBuffer)) {
        return named("--n", o.nText) + ": the study against N holds at most " + std::to_string(LongBuffer) +
               " points";
    }
    if (*M > static_cast<std::int32_t>(ShortBuffer)) {
        return named("--m", o.mText) + ": M must be at most " + std::to_string(ShortBuffer) +
               ", the estimates the program holds";
    }
    if (averaging && *M == 1) {
        return named("--m", o.mText) + ": M must be at least 2: the spread of the estimates divides by M - 1";
    }
    if (averaging && *step < 0) {
        return named("--step", o.stepText) +
               ": the step must not be negative: the averaging would read samples before its random start";
    }
    return {};
}

// Why the generation (or a loaded signal, which stands for it) refuses
// --tau's text; empty when it is a whole number.
std::string tauRefusal(const Options& o) {
    std::string why;
    int16Of("--tau", o.tauText, why);
    return why;
}

// What else fails a run whose texts pass: values beyond the float range.
std::string rangeFailure(const Options& o) {
    std::string why = "a sum or square of the samples, or the half-width, leaves the float range";
    if (o.trueMean) why = named("--true-mean", o.trueMeanText) + ": " + why;
    if (o.signalFile) why = named("--signal", o.signalFile->string()) + ": " + why;
    return why;
}

// Why an action failed, for the line after the program's message.
std::string failureReason(Action a, const Options& o) {
    switch (a) {
        case Action::Average:
            if (std::string why = sizeRefusal(o, std::nullopt); !why.empty()) return why;
            return rangeFailure(o);
        case Action::StudyStep:
        case Action::StudyN:
            if (std::string why = sizeRefusal(o, a); !why.empty()) return why;
            return rangeFailure(o);
        case Action::Spectrum:
            return rangeFailure(o);
        case Action::AveragedSpectrum:
            return "averaged-spectrum needs an average of the signal now generated: put average before it";
        case Action::Generate:
            break;
    }
    return {};
}

template <typename T, std::size_t Size>
std::vector<T> range(const CheckedBuffer<T, Size>& buffer, std::int64_t count, std::int64_t first = 0) {
    if (count <= 0) return {};
    buffer.requireRange(first, count);
    return std::vector<T>(buffer.data() + first, buffer.data() + first + count);
}

constexpr std::size_t offerIndex(DisplayCode d) { return static_cast<std::size_t>(d) - 1; }

}  // namespace

std::int64_t StudySamples(const Options& o) {
    std::int64_t samples = 0;
    for (const Action a : o.actions) {
        if ((a != Action::StudyN && a != Action::StudyStep) || !sizeRefusal(o, a).empty()) continue;
        const std::int64_t N = textToInt16(o.nText);
        const std::int64_t M = textToInt16(o.mText);
        samples += a == Action::StudyN ? M * (N * (N + 1) / 2) : StudyStepPoints * M * N;
    }
    return samples;
}

namespace {

// "under 1 s", "40 s", "5 min", "3 h".
std::string duration(double seconds) {
    if (seconds < 1) return "under 1 s";
    if (seconds < 90) return std::to_string(std::max<long long>(1, std::llround(seconds))) + " s";
    if (seconds < 90 * 60) return std::to_string(std::llround(seconds / 60)) + " min";
    return std::to_string(std::llround(seconds / 3600)) + " h";
}

}  // namespace

std::string StudyBoundRefusal(const Options& o) {
    const std::int64_t samples = StudySamples(o);
    if (o.unbounded || samples <= ReplayStudySampleBound) return {};
    std::string studies;
    std::size_t count = 0;
    for (const Action a : o.actions) {
        if (a != Action::StudyN && a != Action::StudyStep) continue;
        ++count;
        if (studies.find(ActionName(a)) == std::string::npos) {
            studies += (studies.empty() ? "" : " and ") + std::string(ActionName(a));
        }
    }
    const double time = static_cast<double>(samples);
    return studies + " with " + named("--n", o.nText) + " and " + named("--m", o.mText) +
           (count > 1 ? " read " + std::to_string(samples) + " samples in all" : " reads " + std::to_string(samples) +
                                                                                   " samples") +
           ", more than the " + std::to_string(ReplayStudySampleBound) +
           " a run's studies read unless --unbounded is given; that takes about " +
           duration(time / StudySamplesPerSecond) + " (" + duration(time / StudySamplesPerSecondWide) +
           " where the sums run on AVX-512): give --unbounded to run it";
}

ReplayBounds CliReplayBounds() { return MarkingReplayBounds(); }

// The model on its own state, and what the report needs that the state
// does not keep: the spectra drawn, where the results of the last study
// lie, the task each journal entry was taken in.
struct Bench::Impl {
    explicit Impl(const std::filesystem::path& coefficientDir)
        : state(std::make_unique<ExperimentState>()), model(*state, coefficientDir) {}

    // Keeps what entry i made that the report needs, once it has run: the
    // points of a study whose results stand and, for an entry replayed
    // from a journal, the spectrum its display drew.
    void observe(std::size_t i, bool replayed) {
        const JournalEntry& e = model.journal().entries[i];
        const ExperimentState& s = *state;
        switch (e.action) {
            case JournalAction::Average:
                if (!e.failed) ++averagings;
                break;
            case JournalAction::Study:
                // A stopped study puts the earlier results back; a failed
                // one ends the companion's run.
                if (e.failed || e.end == JournalStudyEnd::Stopped) break;
                {
                    const std::int64_t points = static_cast<std::int64_t>(e.draws.size());
                    const std::int64_t perCurve = taskOf(i) == TaskSkoVsStep ? StudyStepPoints : s.StudySampleCount;
                    studyPoints = points;
                    studyFirst = s.MultiCurve == 1 && s.CurveCount >= 1 ? (s.CurveCount - 1) * perCurve : 0;
                }
                break;
            case JournalAction::Display:
                if (!replayed) break;
                // The chart drew the spectrum of the signal or the averaged
                // signal it was chosen on; both change only with a new
                // generation or averaging, so each is worked out once for
                // each of them.
                if (e.display == ModeSpectrum && wantSpectrum && model.experiment().hasSignal() &&
                    model.experiment().signalRun().signal != spectrumSignal) {
                    spectrumSignal = model.experiment().signalRun().signal;
                    spectrum = spectrumOrNone(SpectrumOf::Signal);
                }
                if (e.display == ModeAveragedSpectrum && wantAveragedSpectrum &&
                    model.view().displayOffered[offerIndex(ModeAveragedSpectrum)] &&
                    averagings != averagedSpectrumOf) {
                    averagedSpectrumOf = averagings;
                    averagedSpectrum = spectrumOrNone(SpectrumOf::AveragedSignal);
                }
                break;
            default: break;
        }
    }

    // The spectrum the chart drew; none where the chart showed a message.
    std::vector<float> spectrumOrNone(SpectrumOf which) {
        try {
            return model.spectrum(which);
        } catch (const CommandFailed&) {
            return {};
        }
    }

    // The task entry i was taken in: the last chosen before it.
    TaskCode taskOf(std::size_t i) {
        const auto& entries = model.journal().entries;
        while (tasks.size() <= i) {
            const std::size_t k = tasks.size();
            TaskCode task = k == 0 ? TaskAveraging : tasks[k - 1];
            if (k > 0 && entries[k - 1].action == JournalAction::Task) task = entries[k - 1].task;
            tasks.push_back(task);
        }
        return tasks[i];
    }

    std::unique_ptr<ExperimentState> state;
    BenchModel model;
    bool wantSpectrum = false;
    bool wantAveragedSpectrum = false;
    std::vector<float> spectrum;
    std::vector<float> averagedSpectrum;
    std::int32_t spectrumSignal = -1;     // the generation whose spectrum `spectrum` is
    std::int64_t averagings = 0;          // averagings done so far
    std::int64_t averagedSpectrumOf = -1;  // the averaging whose signal's spectrum `averagedSpectrum` is
    std::int64_t studyFirst = 0;
    std::int64_t studyPoints = 0;
    std::vector<TaskCode> tasks;  // by entry: the task it was taken in
};

Bench::Bench(const Options& o, const std::filesystem::path& coefficientDir)
    : o_(o), impl_(std::make_unique<Impl>(coefficientDir)) {
    for (Dump d : o_.dumps) {
        if (d == Dump::Spectrum) impl_->wantSpectrum = true;
        if (d == Dump::AveragedSpectrum) impl_->wantAveragedSpectrum = true;
    }
}

Bench::~Bench() = default;

const Journal& Bench::journal() const { return impl_->model.journal(); }

bool Bench::hasSignal() const { return impl_->model.experiment().hasSignal(); }

void Bench::startUp(std::uint64_t seed, const std::vector<float>* signal) {
    BenchModel& m = impl_->model;
    // As the bench opens, whatever --tau says for what follows (a loaded
    // signal stands for a generation with --tau).
    const BenchAnswer a =
        signal ? m.startUpWith(*signal, o_.tauText, seed, o_.trueMean) : m.startUp(seed, o_.variant, o_.trueMean);
    if (!a.messages.empty()) {
        // The companion names its options where the bench names its lists.
        const std::string tau = signal ? tauRefusal(o_) : std::string();
        throw ActionFailed("start-up", std::string(MessageText(a.messages.front())), tau.empty() ? a.reason : tau);
    }
}

std::optional<ReplayMismatch> Bench::open(const Journal& journal, const ReplayBounds& bounds) {
    const auto mismatch =
        Replay(impl_->model, journal, bounds, [this](std::size_t i) { impl_->observe(i, true); });
    if (mismatch) return mismatch;
    opened_ = true;
    const auto& lists = impl_->model.view().lists;
    auto keep = [&](BenchListId list, std::string& text) {
        const auto at = static_cast<std::size_t>(list);
        if (!o_.textGiven[at]) text = lists[at].text;
    };
    keep(BenchListId::N, o_.nText);
    keep(BenchListId::M, o_.mText);
    keep(BenchListId::Step, o_.stepText);
    keep(BenchListId::Beta, o_.betaText);
    keep(BenchListId::CorrelationTime, o_.tauText);
    keep(BenchListId::Kind, o_.kindText);
    return std::nullopt;
}

void Bench::setTexts() {
    BenchModel& m = impl_->model;
    m.setText(BenchListId::N, o_.nText);
    m.setText(BenchListId::M, o_.mText);
    m.setText(BenchListId::Step, o_.stepText);
    m.setText(BenchListId::Beta, o_.betaText);
    m.setText(BenchListId::CorrelationTime, o_.tauText);
    m.setText(BenchListId::Kind, o_.kindText);
}

void Bench::run(Action a) {
    BenchModel& m = impl_->model;
    const std::string step(ActionName(a));
    const std::size_t before = m.journal().entries.size();
    // A command failed when its entry says so; its first message is its
    // own (a study's answer may add the chart's).
    auto command = [&](const BenchAnswer& answer) {
        const auto& entries = m.journal().entries;
        const auto it = std::find_if(entries.begin() + static_cast<std::ptrdiff_t>(before), entries.end(),
                                     [](const JournalEntry& e) {
                                         return e.action == JournalAction::Generate ||
                                                e.action == JournalAction::Average ||
                                                e.action == JournalAction::Study;
                                     });
        if (it != entries.end() && it->failed) {
            // The bench's own reasons name its lists; the companion names its
            // options (failureReason), except for what only the generator knows.
            std::string why;
            if (it->action == JournalAction::Generate) {
                why = tauRefusal(o_);
                if (why.empty()) why = answer.reason;
            }
            throw ActionFailed(step, std::string(MessageText(answer.messages.front())), why);
        }
    };
    auto display = [&](DisplayCode d) {
        const BenchAnswer answer = m.chooseDisplay(d);
        if (!answer.messages.empty()) {
            throw ActionFailed(step, std::string(MessageText(answer.messages.front())), answer.reason);
        }
    };
    auto spectrum = [&](SpectrumOf which) {
        try {
            return m.spectrum(which);
        } catch (const CommandFailed& e) {
            throw ActionFailed(step, e.what(), e.reason());
        }
    };
    try {
        switch (a) {
            case Action::Generate: command(m.generate()); break;
            case Action::Average: command(m.average()); break;
            case Action::StudyStep:
            case Action::StudyN:
                // The study of one task as one curve (unless a journal
                // opened left several curves on).
                m.chooseTask(a == Action::StudyStep ? TaskSkoVsStep : TaskSkoVsN);
                command(m.study());
                break;
            case Action::Spectrum:
                display(ModeSpectrum);
                impl_->spectrum = spectrum(SpectrumOf::Signal);
                break;
            case Action::AveragedSpectrum:
                // Its display is offered only after an averaging of the
                // signal now in the generator.
                if (!m.view().displayOffered[offerIndex(ModeAveragedSpectrum)]) {
                    throw ActionFailed(step, std::string(MessageText(Message::ComputeFirst)));
                }
                display(ModeAveragedSpectrum);
                impl_->averagedSpectrum = spectrum(SpectrumOf::AveragedSignal);
                break;
        }
    } catch (const ActionFailed& e) {
        if (!e.reason().empty()) throw;
        throw ActionFailed(e.step(), e.what(), failureReason(a, o_));
    }
    for (std::size_t i = before; i < m.journal().entries.size(); ++i) impl_->observe(i, false);
}

Report Bench::report() const {
    const ExperimentState& s = *impl_->state;
    const BenchModel& m = impl_->model;
    Report r;
    r.seed = m.journal().start.seed;
    r.trueMean = s.TrueMean;
    r.parameters = ConvertParameters(o_);
    // What each averaging and study drew, and the read-outs of the last
    // averaging, in the journal's order: the same for a run and for the
    // replay of its journal.
    const auto& entries = m.journal().entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const JournalEntry& e = entries[i];
        if (e.failed) continue;
        if (e.action == JournalAction::Average && e.readouts) {
            r.random.push_back({Action::Average, e.draws});
            r.readouts = *e.readouts;
        } else if (e.action == JournalAction::Study && !e.draws.empty()) {
            r.random.push_back({impl_->taskOf(i) == TaskSkoVsStep ? Action::StudyStep : Action::StudyN, e.draws});
        }
    }
    const bool averaged = m.hasAveraged();
    const std::int64_t N = averaged ? s.AveragedSampleCount : 0;
    const std::int64_t M = averaged ? s.AveragedRealizationCount : 0;
    for (Dump d : o_.dumps) {
        ColumnValues values = std::vector<float>{};
        switch (d) {
            case Dump::Signal: values = range(s.SignalBuffer, SignalLength); break;
            case Dump::Averaged: values = range(s.AveragedSignal, averaged ? AveragedLength : 0); break;
            case Dump::Estimates: values = range(s.MeanEstimates, M); break;
            case Dump::RunningMeans: values = range(s.RunningMeans, M * N); break;
            case Dump::ProcessHistogram: values = range(s.ProcessHistogram, averaged ? 100 : 0); break;
            case Dump::EstimateHistogram: values = range(s.EstimateHistogram, averaged ? 64 : 0); break;
            case Dump::RunningVariances: {
                // Block variances exist only for M above 100; entries the
                // block rule skipped hold no value of this run (null).
                std::vector<float> v = range(s.RunningVariances, M > 100 ? M : 0);
                const std::vector<bool> written = BlockVarianceWritten(static_cast<std::int32_t>(M));
                for (std::size_t t = 0; t < v.size(); ++t) {
                    if (!written[t]) v[t] = std::numeric_limits<float>::quiet_NaN();
                }
                values = std::move(v);
                break;
            }
            case Dump::Study:
                // Where the last study wrote, unless a journal's several
                // curves moved it beyond the results (then none).
                values = impl_->studyFirst + impl_->studyPoints <= static_cast<std::int64_t>(LongBuffer)
                             ? range(s.StudyResults, impl_->studyPoints, impl_->studyFirst)
                             : std::vector<double>{};
                break;
            case Dump::Spectrum: values = impl_->spectrum; break;
            case Dump::AveragedSpectrum: values = impl_->averagedSpectrum; break;
        }
        r.columns.push_back({d, std::move(values)});
    }
    return r;
}

Parameters ConvertParameters(const Options& o) {
    Parameters p;
    p.N = converted([&] { return textToInt16(o.nText); });
    p.M = converted([&] { return textToInt16(o.mText); });
    p.step = converted([&] { return textToInt16(o.stepText); });
    p.tau = converted([&] { return textToInt16(o.tauText); });
    p.beta = converted([&] { return textToFloat(o.betaText); });
    // The averaging's factor, read from the text; what it refuses (zero or
    // below) is shown as the factor of the value.
    if (p.beta) p.confidenceFactor = converted([&] { return ConfidenceFactorOfText(o.betaText); });
    if (p.beta && !p.confidenceFactor) p.confidenceFactor = ConfidenceFactorFor(*p.beta);
    return p;
}

}  // namespace estlab::cli
