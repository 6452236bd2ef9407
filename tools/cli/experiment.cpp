// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/experiment.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <string_view>

#include "core/averaging.h"
#include "core/numtext.h"
#include "core/session.h"
#include "core/state.h"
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
std::vector<T> range(const CheckedBuffer<T, Size>& buffer, std::int64_t count) {
    if (count <= 0) return {};
    buffer.requireRange(0, count);
    return std::vector<T>(buffer.data(), buffer.data() + count);
}

// Runs the program's start-up and then its buttons on one experiment,
// keeping what the report needs: the read-outs, the draws, how far the last
// study wrote, the last spectra.
class Bench {
public:
    Bench(const Options& o, const std::filesystem::path& coefficientDir)
        : o_(o), s_(std::make_unique<ExperimentState>()), experiment_(*s_, coefficientDir) {}

    void startUp(std::uint64_t seed, const std::vector<float>* signal) {
        attempt("start-up", [&] {
            if (signal) {
                experiment_.startUpWith(*signal, seed, o_.tauText, o_.trueMean);
            } else {
                // As the bench opens, whatever --tau says for what follows.
                experiment_.startUp(seed, KindGaussianText, StartUpCorrelationTimeText, o_.trueMean);
            }
        });
    }

    void run(Action a) {
        try {
            runAction(a);
        } catch (const ActionFailed& e) {
            if (!e.reason().empty()) throw;
            throw ActionFailed(e.step(), e.what(), failureReason(a, o_));
        }
    }

    void runAction(Action a) {
        const std::string step(ActionName(a));
        switch (a) {
            case Action::Generate:
                attempt(step, [&] { experiment_.generate(o_.kindText, o_.tauText); });
                break;
            case Action::Average:
                attempt(step, [&] { average(); });
                break;
            case Action::StudyStep:
            case Action::StudyN:
                attempt(step, [&] { study(a); });
                break;
            case Action::Spectrum:
                attempt(step, [&] { spectrum_ = experiment_.spectrum(SpectrumOf::Signal); });
                break;
            case Action::AveragedSpectrum:
                // Its display is offered only after an averaging of the
                // signal now in the generator.
                attempt(step, [&] {
                    if (!experiment_.averagedCurrentSignal()) throw CommandFailed(Message::ComputeFirst);
                    averagedSpectrum_ = experiment_.spectrum(SpectrumOf::AveragedSignal);
                });
                break;
        }
    }

    Report report(std::uint64_t seed) const {
        Report r;
        r.seed = seed;
        r.trueMean = s_->TrueMean;
        r.parameters = ConvertParameters(o_);
        r.readouts = readouts_;
        r.random = random_;
        for (Dump d : o_.dumps) r.columns.push_back({d, column(d)});
        return r;
    }

private:
    template <typename Command>
    static void attempt(const std::string& step, Command command) {
        try {
            command();
        } catch (const CommandFailed& e) {
            throw ActionFailed(step, e.what(), e.reason());
        }
    }

    void average() {
        const float u = experiment_.average(AveragingInputs{o_.nText, o_.mText, o_.stepText, o_.betaText});
        averaged_ = Averaged{s_->AveragedSampleCount, s_->AveragedRealizationCount};
        random_.push_back({Action::Average, {u}});
        Readouts r;
        r.grandMean = s_->GrandMean;
        r.sko = s_->EstimateSko;
        r.halfWidth = s_->EstimateSko * s_->ConfidenceFactor;
        r.varianceEstimate = s_->VarianceEstimate;
        r.varianceOfVariance = s_->VarianceOfVariance;
        readouts_ = r;
    }

    // The study of one task as one curve: several-curves mode stays off.
    void study(Action a) {
        experiment_.chooseTask(a == Action::StudyStep ? TaskSkoVsStep : TaskSkoVsN);
        StudyRun run = experiment_.study(StudyInputs{o_.tauText, o_.nText, o_.mText, o_.stepText});
        // One point per draw: 32, or N as the study read it.
        studyPoints_ = static_cast<std::int64_t>(run.draws.size());
        random_.push_back({a, std::move(run.draws)});
    }

    ColumnValues column(Dump d) const {
        const ExperimentState& s = *s_;
        const std::int64_t N = averaged_ ? averaged_->N : 0;
        const std::int64_t M = averaged_ ? averaged_->M : 0;
        switch (d) {
            case Dump::Signal:
                return range(s.SignalBuffer, SignalLength);
            case Dump::Averaged:
                return range(s.AveragedSignal, averaged_ ? AveragedLength : 0);
            case Dump::Estimates:
                return range(s.MeanEstimates, M);
            case Dump::RunningMeans:
                return range(s.RunningMeans, M * N);
            case Dump::ProcessHistogram:
                return range(s.ProcessHistogram, averaged_ ? 100 : 0);
            case Dump::EstimateHistogram:
                return range(s.EstimateHistogram, averaged_ ? 64 : 0);
            case Dump::RunningVariances: {
                // Block variances exist only for M above 100; entries the
                // block rule skipped hold no value of this run (null).
                std::vector<float> values = range(s.RunningVariances, M > 100 ? M : 0);
                const std::vector<bool> written = BlockVarianceWritten(static_cast<std::int32_t>(M));
                for (std::size_t t = 0; t < values.size(); ++t) {
                    if (!written[t]) values[t] = std::numeric_limits<float>::quiet_NaN();
                }
                return values;
            }
            case Dump::Study:
                return range(s.StudyResults, studyPoints_);
            case Dump::Spectrum:
                return spectrum_;
            case Dump::AveragedSpectrum:
                return averagedSpectrum_;
        }
        return std::vector<float>{};
    }

    struct Averaged {
        std::int32_t N;
        std::int32_t M;
    };

    const Options& o_;
    std::unique_ptr<ExperimentState> s_;
    Experiment experiment_;
    std::optional<Averaged> averaged_;  // sizes of the last successful averaging
    std::optional<Readouts> readouts_;
    std::vector<Draws> random_;
    std::int64_t studyPoints_ = 0;
    std::vector<float> spectrum_;
    std::vector<float> averagedSpectrum_;
};

}  // namespace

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

Report RunExperiment(const Options& o, std::uint64_t seed, const std::filesystem::path& coefficientDir,
                     const std::vector<float>* signal) {
    Bench bench(o, coefficientDir);
    bench.startUp(seed, signal);
    for (Action a : o.actions) bench.run(a);
    return bench.report(seed);
}

}  // namespace estlab::cli
