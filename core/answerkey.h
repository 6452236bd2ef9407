// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A teacher's answer key for the lab's variants: for each variant the hidden
// true mean the program draws at start-up, the variance of the signal the
// student averages, and what theory predicts for an averaging of N samples
// `step` apart in M realizations. The key is the only place besides the
// state where the true mean is written out.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/benchlists.h"
#include "core/state.h"

namespace estlab {

// The texts of the lists the key is made for, as the student would leave
// them: ComN, ComM, ComTysred, ComBeta and ComTkorr; by default the
// bench's start-up values, as estlab-cli takes them (core/benchlists.h).
struct AnswerKeyTexts {
    std::string NText = DefaultNText;
    std::string MText = DefaultMText;
    std::string StepText = DefaultStepText;
    std::string BetaText = DefaultBetaText;
    std::string TauText = DefaultTauText;
};

enum class KeyParameter { N, M, Step, Beta, Tau };

// A text of AnswerKeyTexts that the program would refuse; what() says why.
class KeyParameterRefused : public std::runtime_error {
public:
    KeyParameterRefused(KeyParameter parameter, const std::string& why)
        : std::runtime_error(why), parameter_(parameter) {}
    KeyParameter parameter() const { return parameter_; }

private:
    KeyParameter parameter_;
};

// The texts as the program converts them (textToInt16, textToFloat,
// ConfidenceFactorOfText); by default those of AnswerKeyTexts' defaults.
struct AnswerKeyParameters {
    std::int16_t N = 16;
    std::int16_t M = 256;
    std::int16_t step = 1;
    std::int16_t tau = 10;
    float beta = 0.8f;
    float confidenceFactor = 1.282f;  // the averaging's ConfidenceFactor for beta
};

// Converts the texts and refuses, with KeyParameterRefused, what the
// program would refuse for an averaging after a generation with them: a text
// that is no number or beyond its 16-bit list, N below 1, M below 2 (the
// spread of the estimates divides by M - 1, so an averaging of one
// realization fails), M*N above 30720, a negative step (the averaging would
// read samples before its random start), a confidence factor of zero or
// below, and a correlation time without a coefficient file.
AnswerKeyParameters ReadAnswerKeyParameters(const AnswerKeyTexts& texts);

// One variant's line of the key. The spreads are the theory of the chart
// window's curve ("Теоретическая кривая"), for the signal the student works
// on: the variant's first signal when tau is the start-up's 10, otherwise
// the signal of the first "Запуск" with tau after start-up.
struct AnswerKeyRow {
    int variant = 0;
    float trueMean = 0;         // TrueMean as `estlab --variant K` draws it
    double signalVariance = 0;  // SignalVariance of that signal
    // MeanSpread(sqrt(signalVariance), rho of tau's coefficient file, N, step):
    // the SKO of one realization's mean estimate.
    double sko = 0;
    double halfWidth = 0;     // confidenceFactor * sko
    double coverage = 0;      // 2 Phi(halfWidth / sko) - 1 = 2 Phi(confidenceFactor) - 1
    // The SKO of the grand mean of the M estimates about the true mean:
    // SpreadsOfAveraging, which takes the correlation between the
    // realizations into account (they lie only tau apart); above sko /
    // sqrt(M) for a correlated signal.
    double grandMeanSko = 0;
    // The SKO of the SKO measured over M realizations, relative to sko:
    // SpreadsOfAveraging's, over sko; 1 / sqrt(2 (M - 1)) for uncorrelated
    // realizations, and not a number for M below 2.
    double skoRelativeSpread = 0;
};

// The key of one variant (MinVariant … MaxVariant): the program's start-up
// for the seed VariantSeed(variant) (Experiment::startUp), a generation with
// the parameters' tau unless it is 10, then the theory. Throws
// CommandFailed when the signal cannot be generated (Generation) or the
// half-width leaves the float range, which the averaging refuses
// (Averaging); ProcError when the coefficient file cannot be read for the
// theory.
AnswerKeyRow ComputeAnswerKeyRow(int variant, const AnswerKeyParameters& p,
                                 const std::filesystem::path& coefficientDir);

// The key of the signal `s` holds now, generated with correlation time
// `signalTau` around s.TrueMean, for an averaging with `p` (its
// realizations p.tau apart): the theory of ComputeAnswerKeyRow for that very
// signal, so that an averaging on any signal the student generated is
// judged against the spread of its own signal. `variant` is only written
// into the row. Throws as ComputeAnswerKeyRow.
AnswerKeyRow AnswerKeyRowOfSignal(const ExperimentState& s, std::int16_t signalTau, int variant,
                                  const AnswerKeyParameters& p, const std::filesystem::path& coefficientDir);

}  // namespace estlab
