// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>

#include "core/generator.h"
#include "core/numeric.h"
#include "core/numtext.h"
#include "core/refusal.h"
#include "core/scopeexit.h"
#include "core/spectrum.h"

namespace estlab {

namespace {

// Why a command has nothing to work on after a start-up that could not
// generate.
constexpr const char* kNoSignal = "сигнала нет: генерация сигнала не удалась, нажмите «Запуск»";

}  // namespace

std::optional<int> ParseVariant(std::string_view text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < MinVariant || value > MaxVariant) return std::nullopt;
    return value;
}

std::string VariantText(std::optional<int> variant) {
    return variant ? std::to_string(*variant) : std::string("без варианта");
}

Experiment::Experiment(ExperimentState& state, std::filesystem::path coefficientDir)
    : s_(state), coefficientDir_(std::move(coefficientDir)) {}

void Experiment::beginStartUp(std::uint64_t seed, std::optional<float> trueMean) {
    BeginStartUp(s_, seed);
    signal_ = {};
    generations_ = 0;
    averaging_.reset();
    curves_.clear();
    curveValues_.clear();
    // Filling the lists passes every item through N and M.
    s_.SampleCount = textToInt16(NList.items.back());
    s_.RealizationCount = textToInt16(MList.items.back());
    if (trueMean) {
        s_.TrueMean = *trueMean;
    } else {
        DrawTrueMean(s_);
    }
}

void Experiment::startUp(std::uint64_t seed, const std::string& kindText, const std::string& tauText,
                         std::optional<float> trueMean) {
    beginStartUp(seed, trueMean);
    const ScopeExit pointsAtStart([this] { s_.PointCount = 5; });
    generate(kindText, tauText);
}

void Experiment::startUpWith(const std::vector<float>& signal, std::uint64_t seed, const std::string& tauText,
                             std::optional<float> trueMean) {
    beginStartUp(seed, trueMean);
    s_.PointCount = 5;
    // The signal stands for the first generation, which would have read the
    // correlation time from the same text.
    try {
        s_.CorrelationTime = textToInt16(tauText);
    } catch (const std::exception&) {
        throw CommandFailed(Message::Generation, GenerationRefusal(tauText));
    }
    std::copy_n(signal.begin(), std::min<std::size_t>(signal.size(), SignalLength), s_.SignalBuffer.data());
    averagedCurrentSignal_ = false;
    signal_ = RunParameters{};
    signal_.signal = ++generations_;
    signal_.correlationTime = s_.CorrelationTime;
}

void Experiment::generate(const std::string& kindText, const std::string& tauText) {
    try {
        GenerateSignal(s_, GeneratorInputs{tauText, kindText, coefficientDir_});
    } catch (const std::exception& e) {
        // A text that is no correlation time, else the file and what the
        // system said of it, as the system says it.
        if (std::string why = GenerationRefusal(tauText); !why.empty()) throw CommandFailed(Message::Generation, why);
        throw CommandFailed(Message::Generation, std::string("файл коэффициентов не прочитан: ") + e.what());
    }
    averagedCurrentSignal_ = false;
    signal_ = RunParameters{};
    signal_.kindText = kindText;
    signal_.signal = ++generations_;
    signal_.signalCorrelationTime = kindText == KindGaussianText ? s_.CorrelationTime : std::int16_t{0};
    signal_.correlationTime = s_.CorrelationTime;
}

RunParameters Experiment::runNow() const {
    RunParameters run = signal_;
    run.task = s_.TaskMode;
    run.correlationTime = s_.CorrelationTime;
    run.sampleCount = s_.SampleCount;
    run.realizationCount = s_.RealizationCount;
    run.step = s_.SampleStep;
    return run;
}

float Experiment::average(const AveragingInputs& texts) {
    // Without a signal there is nothing to average: the buffer holds zeros.
    if (!hasSignal()) throw CommandFailed(Message::Averaging, kNoSignal);
    float drawn = 0;
    AveragingOutcome outcome;
    try {
        outcome = AverageFromTexts(s_, texts, &drawn);
    } catch (const std::exception&) {
        std::string why = AveragingRefusal(texts);
        throw CommandFailed(Message::Averaging, why.empty() ? RangeFailureText : why);
    }
    if (outcome == AveragingOutcome::TooLarge) throw CommandFailed(Message::TooLarge, AveragingRefusal(texts));
    averagedCurrentSignal_ = true;
    averaging_ = runNow();
    averaging_->betaText = texts.BetaText;
    averaging_->confidenceFactor = s_.ConfidenceFactor;
    return drawn;
}

void Experiment::chooseConfidence(const std::string& betaText) {
    SetConfidenceFactor(s_, betaText);
    if (averaging_) {
        averaging_->betaText = betaText;
        averaging_->confidenceFactor = s_.ConfidenceFactor;
    }
}

void Experiment::chooseTask(TaskCode task) { s_.TaskMode = task; }

StudyRun Experiment::study(const StudyInputs& texts, const BetweenStudyPasses& between, std::int32_t drawOnlyBefore) {
    // Without a signal a study would measure a buffer of zeros.
    if (!hasSignal() && s_.TaskMode != TaskAveraging) throw CommandFailed(Message::Study, kNoSignal);
    const std::int16_t curvesBefore = s_.CurveCount;
    if (s_.MultiCurve == 1) {
        // The count stops at the 16-bit limit; long before it every study
        // fails at the end of the results buffer.
        if (s_.CurveCount < std::numeric_limits<std::int16_t>::max()) ++s_.CurveCount;
    } else {
        s_.CurveCount = 0;
    }
    if (s_.TaskMode == TaskAveraging) throw CommandFailed(Message::ChooseTask);

    const bool againstStep = s_.TaskMode == TaskSkoVsStep;
    // What a discarded study puts back.
    struct Earlier {
        decltype(ExperimentState::StudyResults) results;
        float grandMean = 0;
        std::int32_t studySampleCount = 0;
        std::int16_t studyStep = 0;
        std::int32_t stepStudySampleCount = 0;
    };
    // Built in place on the heap: the results alone are some 240 KB, more
    // than a small thread stack holds.
    const auto earlier = std::make_unique<Earlier>();
    earlier->results = s_.StudyResults;
    earlier->grandMean = s_.GrandMean;
    earlier->studySampleCount = s_.StudySampleCount;
    earlier->studyStep = s_.StudyStep;
    earlier->stepStudySampleCount = s_.StepStudySampleCount;
    PassAnswer last = PassAnswer::Go;
    // The values the passes store, each read before the next pass (or the
    // actions between the passes) can store over it.
    std::vector<double> values;
    std::optional<std::int64_t> stored;
    auto keepStored = [&] {
        if (stored && *stored >= 0 && *stored < static_cast<std::int64_t>(LongBuffer)) {
            values.push_back(s_.StudyResults[*stored]);
        }
        stored.reset();
    };
    std::int32_t pass = 0;
    std::int32_t computedFrom = 0;
    const BetweenPasses passes = [&] {
        keepStored();
        if (pass == 0) {
            // As the study reads them: its passes, and those that only draw.
            const std::int32_t count = againstStep ? StudyStepPoints : s_.SampleCount;
            computedFrom = drawOnlyBefore < count ? drawOnlyBefore : 0;
        }
        if (between) {
            last = between();
            if (last != PassAnswer::Go) return false;
        }
        ++pass;
        if (pass >= computedFrom) stored = StudyResultIndex(s_, againstStep, pass);
        return true;
    };
    StudyRun run;
    bool failed = false;
    try {
        run.draws = againstStep ? StudySkoVsStep(s_, texts, passes, drawOnlyBefore)
                                : StudySkoVsN(s_, texts, passes, drawOnlyBefore);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!failed && last == PassAnswer::Discard) {
        s_.StudyResults = earlier->results;
        s_.GrandMean = earlier->grandMean;
        s_.StudySampleCount = earlier->studySampleCount;
        s_.StudyStep = earlier->studyStep;
        s_.StepStudySampleCount = earlier->stepStudySampleCount;
        s_.CurveCount = curvesBefore;
        run.end = StudyEnd::Discarded;
        return run;
    }
    // A failed pass stores nothing.
    if (!failed) keepStored();
    // The points of the study whose results the state holds: a refused
    // study leaves those of the one before.
    s_.PointCount = againstStep ? static_cast<std::int16_t>(StudyStepPoints) : saturatedInt16(s_.StudySampleCount);
    s_.StudyReady = 1;
    RunParameters curve = runNow();
    if (!failed) {
        // The sizes the study ran with; an averaging between its passes may
        // have read others since.
        curve.sampleCount = againstStep ? s_.StepStudySampleCount : s_.StudySampleCount;
        if (!againstStep) curve.step = s_.StudyStep;
    }
    if (s_.MultiCurve == 1) {
        const auto count = static_cast<std::size_t>(std::max<std::int16_t>(s_.CurveCount, 1));
        curves_.resize(count);
        curves_.back() = curve;
        curveValues_.resize(count);
        curveValues_.back() = std::move(values);
    } else {
        curves_.assign(1, curve);
        curveValues_.assign(1, std::move(values));
    }
    if (failed) {
        std::string why = StudyRefusal(texts, againstStep);
        const std::int32_t points = againstStep ? StudyStepPoints : s_.SampleCount;
        if (why.empty() && s_.MultiCurve == 1 &&
            StudyResultIndex(s_, againstStep, points) >= static_cast<std::int64_t>(LongBuffer)) {
            why = "кривая " + formatInt(s_.CurveCount) + " не помещается в " +
                  formatInt(static_cast<std::int64_t>(LongBuffer)) + " точек результатов: нажмите «Сброс»";
        }
        throw CommandFailed(Message::Study, why.empty() ? RangeFailureText : why);
    }
    return run;
}

bool Experiment::charted(std::size_t k) const {
    if (s_.MultiCurve != 1) return true;
    return k < static_cast<std::size_t>(std::max<std::int16_t>(s_.CurveCount, 0)) && curves_[k].task == s_.TaskMode;
}

std::vector<RunParameters> Experiment::studyCurves() const {
    std::vector<RunParameters> shown;
    for (std::size_t k = 0; k < curves_.size(); ++k) {
        if (charted(k)) shown.push_back(curves_[k]);
    }
    return shown;
}

std::vector<std::vector<double>> Experiment::studyCurveValues() const {
    std::vector<std::vector<double>> shown;
    for (std::size_t k = 0; k < curveValues_.size(); ++k) {
        if (charted(k)) shown.push_back(curveValues_[k]);
    }
    return shown;
}

std::vector<float> Experiment::spectrum(SpectrumOf which) {
    // The count a drawing of the spectrum leaves.
    s_.PointCount = SpectrumSegmentLength;
    try {
        return ShownSpectrum(s_, which);
    } catch (const std::exception&) {
        throw CommandFailed(Message::Drawing);
    }
}

}  // namespace estlab
