// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/experiment.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>

#include "core/averaging.h"
#include "core/generator.h"
#include "core/numtext.h"
#include "core/spectrum.h"
#include "core/state.h"
#include "core/studies.h"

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

template <typename T, std::size_t Size>
std::vector<T> range(const CheckedBuffer<T, Size>& buffer, std::int64_t count) {
    if (count <= 0) return {};
    buffer.requireRange(0, count);
    return std::vector<T>(buffer.data(), buffer.data() + count);
}

// Runs the program's start-up and then its buttons on one state, keeping
// what only the windows know: whether an averaging ran on the current
// signal, how far the last study wrote, the last spectra drawn.
class Bench {
public:
    Bench(const Options& o, const std::filesystem::path& coefficientDir)
        : o_(o), coefficientDir_(coefficientDir), s_(std::make_unique<ExperimentState>()) {}

    void startUp(std::uint64_t seed, const std::vector<float>* signal) {
        BeginStartUp(*s_, seed);
        // Filling the lists leaves their last items, 2^8 and 2^9, in N and M.
        s_->SampleCount = 256;
        s_->RealizationCount = 512;
        if (o_.trueMean) {
            s_->TrueMean = *o_.trueMean;
        } else {
            DrawTrueMean(*s_);
        }
        if (signal) {
            // The loaded signal stands for the first generation, which would
            // have set the correlation time from the same text.
            try {
                s_->CorrelationTime = textToInt16(o_.tauText);
            } catch (const std::exception&) {
                throw ActionFailed("start-up", GenerationMessage);
            }
            std::copy(signal->begin(), signal->end(), s_->SignalBuffer.data());
        } else {
            generate("start-up", KindGaussianText);
        }
        s_->PointCount = 5;
    }

    void run(Action a) {
        switch (a) {
            case Action::Generate:
                generate(std::string(ActionName(a)), o_.kindText);
                break;
            case Action::Average:
                average();
                break;
            case Action::StudyStep:
            case Action::StudyN:
                study(a);
                break;
            case Action::Spectrum:
                spectrum(a, s_->SignalBuffer, spectrum_);
                break;
            case Action::AveragedSpectrum:
                // Its display is offered only after an averaging of the
                // signal now in the generator.
                if (!averagedCurrentSignal_) throw ActionFailed(std::string(ActionName(a)), ComputeFirstMessage);
                spectrum(a, s_->AveragedSignal, averagedSpectrum_);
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
    void generate(const std::string& step, const std::string& kindText) {
        try {
            GenerateSignal(*s_, GeneratorInputs{o_.tauText, kindText, coefficientDir_});
        } catch (const std::exception& e) {
            throw ActionFailed(step, GenerationMessage, e.what());
        }
        averagedCurrentSignal_ = false;
    }

    void average() {
        const std::string step(ActionName(Action::Average));
        float u = 0;
        AveragingOutcome outcome;
        try {
            outcome = AverageFromTexts(*s_, AveragingInputs{o_.nText, o_.mText, o_.stepText, o_.betaText}, &u);
        } catch (const std::exception&) {
            throw ActionFailed(step, AveragingMessage);
        }
        if (outcome == AveragingOutcome::TooLarge) throw ActionFailed(step, TooLargeMessage);

        averagedCurrentSignal_ = true;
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
        const bool againstStep = a == Action::StudyStep;
        s_->TaskMode = againstStep ? TaskSkoVsStep : TaskSkoVsN;
        s_->CurveCount = 0;
        const StudyInputs inputs{o_.tauText, o_.nText, o_.mText, o_.stepText};
        std::vector<float> draws;
        try {
            draws = againstStep ? StudySkoVsStep(*s_, inputs) : StudySkoVsN(*s_, inputs);
        } catch (const std::exception&) {
            throw ActionFailed(std::string(ActionName(a)), StudyMessage);
        }
        s_->PointCount = againstStep ? StudyStepPoints
                                     : static_cast<std::int16_t>(std::clamp<std::int32_t>(
                                           s_->SampleCount, std::numeric_limits<std::int16_t>::min(),
                                           std::numeric_limits<std::int16_t>::max()));
        s_->StudyReady = 1;
        // One point per draw: 32, or N as the study read it.
        studyPoints_ = static_cast<std::int64_t>(draws.size());
        random_.push_back({a, std::move(draws)});
    }

    // As the chart window draws a spectrum: 512-sample segments, the 77 bins
    // shown, and the segment length put back afterwards.
    void spectrum(Action a, const CheckedBuffer<float, LongBuffer>& source, std::vector<float>& kept) {
        try {
            s_->PointCount = 512;
            EstimateSpectrum(*s_, source);
            kept = range(s_->PlotData, s_->PointCount);
            s_->PointCount = 512;
        } catch (const std::exception&) {
            throw ActionFailed(std::string(ActionName(a)), DrawingMessage);
        }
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
    std::filesystem::path coefficientDir_;
    std::unique_ptr<ExperimentState> s_;
    bool averagedCurrentSignal_ = false;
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
    if (p.beta) p.confidenceFactor = ConfidenceFactorFor(*p.beta);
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
