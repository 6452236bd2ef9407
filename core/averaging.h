// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The averager: mean estimates of M realizations of N samples, their spread
// about the true mean, histograms, running means and block variances.

#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"

namespace estlab {

inline constexpr std::int32_t AveragedLength = 7168;  // values of the averaged signal
inline constexpr std::int32_t AveragingStartRange = 20480;

// Texts of the averager's lists, as the student left them.
struct AveragingInputs {
    std::string NText;     // ComN
    std::string MText;     // ComM
    std::string StepText;  // ComTysred
    std::string BetaText;  // ComBeta
};

// The two-sided normal quantile for confidence probability beta: the fixed
// values 1.282, 1.643 and 2.325 for 0.8, 0.9 and 0.98 (compared as floats),
// the exact quantile Phi^-1((1 + beta) / 2) for any other beta in (0, 1), and
// beta itself outside (0, 1).
float ConfidenceFactorFor(float beta);

// The confidence factor of a text of ComBeta as the averaging takes it:
// ConfidenceFactorFor of its value, except that a typed probability below 1
// that rounds to 1 as a float gets the quantile of the typed value. Throws ProcError for a text that is no
// number and for a factor of zero or below (beta <= 0), which the averaging
// refuses.
float ConfidenceFactorOfText(std::string_view betaText);

// ConfidenceFactor from the text of ComBeta. Throws ProcError, leaving
// ConfidenceFactor as it was, for a text that is no number, a factor of zero
// or below (beta <= 0) and a factor whose half-width with the current
// EstimateSko leaves the float range.
void SetConfidenceFactor(ExperimentState& s, std::string_view betaText);

enum class AveragingOutcome { Done, TooLarge };

// The averaging command without its window: reads N, M and the step and
// the confidence factor (an error when zero or below), refuses M*N above
// 30720 (TooLarge, nothing computed) and runs RunAveraging, storing the
// random start it drew in *drawn when given. Throws ProcError on a bad text
// or a failed run. N, M, the step and the factor reach the state only with
// a run that succeeds: a refused or failed one leaves those of the run whose
// results the state holds.
AveragingOutcome AverageFromTexts(ExperimentState& s, const AveragingInputs& in, float* drawn = nullptr);

// Draws the random start u and runs the averaging from it; returns u. N or
// M below 1 fail before anything is drawn.
float RunAveraging(ExperimentState& s);

// The averaging with a given random start u in [0, 1). Works on
// SampleCount, RealizationCount, SampleStep, CorrelationTime, TrueMean and
// SignalBuffer. Everything is computed aside and stored only when the whole
// run succeeds, together with the sizes it ran with (AveragedSampleCount,
// and VarianceRealizationCount when it wrote block variances); on failure,
// and at once for N or M below 1, it throws ProcError and the previous
// results stay. Any value of the run that is not finite (a 32-bit sum or
// square beyond the float range) fails it, as does a half-width
// EstimateSko * ConfidenceFactor beyond the float range.
void RunAveragingFrom(ExperimentState& s, float u);

// The block rule of the block variances, for runs of M > 100 realizations:
// block q = 0..7 starts at entry round(q M / 8) and has round(M / 8 - 1) + 1
// entries (halves to even), each the mean squared deviation of the
// estimates from the block's start up to it.
struct VarianceBlock {
    std::int32_t first;
    std::int32_t count;
};
VarianceBlock VarianceBlockOf(std::int32_t M, int q);

// Which of the entries 0..M-1 of RunningVariances a run of M realizations
// writes: none for M <= 100, and for M not a multiple of 8 the rounding of
// the block starts skips a few (M = 300: 37, 149, 187 and 299).
std::vector<bool> BlockVarianceWritten(std::int32_t M);

// Brings a sample index back into the ring 1..28672 (28672 itself stays;
// 0 and negative indices are left for the buffer check to refuse).
inline std::int64_t ringIndex(std::int64_t k) {
    return k > RingLength ? (k - 1) % RingLength + 1 : k;
}

}  // namespace estlab
