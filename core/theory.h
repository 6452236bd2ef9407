// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spread of the mean estimate that theory predicts for a stationary
// signal of known variance and autocorrelation, to be drawn beside the
// measured spread curves.

#include <cstdint>
#include <span>
#include <vector>

#include "core/generator.h"
#include "core/state.h"

namespace estlab {

// rho[k] = sum_j h[j] h[j+k] / sum_j h[j]^2 for k = 0 .. K-1, the normalised
// autocorrelation of white noise filtered with the taps h[0 .. K-1]; it is
// zero at every lag from K on. Throws ProcError when there are no taps
// (K < 1, or more than the buffer holds) or all of them are zero.
std::vector<double> FilterAutocorrelation(const Coefficients& c);

// The spread of the mean of n samples `step` apart:
//   sigma * sqrt((1/n) * (1 + 2 * sum_{k=1}^{n-1} (1 - k/n) * rho(k * step))),
// with rho(lag) = rho[|lag|] inside the vector and 0 beyond it. n < 1 gives 0.
double MeanSpread(double sigma, std::span<const double> rho, std::int32_t n, std::int32_t step);

// The spreads of the two figures an averaging of M realizations measures
// (RunAveragingFrom: realization r takes N samples `step` apart from
// start + r (tau + N step), on the ring of 28672 samples), for a signal of
// variance sigma^2 and normalised autocorrelation rho (0 beyond the vector).
// Both are taken over the signal and the averaging's random start together:
// each of its 20480 starts with the weight the 24-bit uniform number gives
// it. Where the realizations do not reach the ring's end the start does not
// matter; where they go round it, the samples after the end are those of
// the ring's start, which neighbour the first realizations but not the
// samples just before the end.
struct AveragingSpreads {
    // The SKO of the grand mean (the mean of all M N samples) about the true
    // mean: exact, from every pair of samples' correlation.
    double grandMean = 0;
    // The SKO of the measured SKO, sqrt(sum (x_r - T)^2 / (M - 1)) over the
    // realizations' means x_r, for Gaussian samples: with C the covariance
    // of the x_r (averaged over the starts), Var(sum (x_r - T)^2) is
    // 2 tr(C^2), and to first order (the delta method) the SKO spreads by
    // sqrt(tr(C^2) / (2 (M - 1) tr C)). Not a number for M below 2.
    double sko = 0;
    // The SKO of the ratio of the measured SKO to f sqrt(V), where f sigma
    // is MeanSpread and V the signal's own variance (SignalVariance), as the
    // answer key takes it: measured SKO and V come from the one signal and
    // stray together, so the ratio strays less than the SKO (much less when
    // the realizations cover most of the ring). Relative; to first order,
    // for Gaussian samples; the same for any scale of the signal. Not a
    // number for M below 2.
    double skoAgainstSignal = 0;
};
// Throws ProcError for N or M below 1, a negative step or tau, or more than
// MaxProduct samples.
AveragingSpreads SpreadsOfAveraging(double sigma, std::span<const double> rho, std::int32_t N, std::int32_t M,
                                    std::int32_t step, std::int32_t tau);

// The curve against N: MeanSpread for n = 1 .. N with samples `step` apart.
std::vector<double> SpreadVsN(double sigma, std::span<const double> rho, std::int32_t N, std::int32_t step);

// The curve against the step: MeanSpread of N samples for steps d = 0 .. 31
// (d = 0 gives sigma itself).
std::vector<double> SpreadVsStep(double sigma, std::span<const double> rho, std::int32_t N);

// The variance of SignalBuffer[0 .. 30719] about its own mean (divisor 30720).
double SignalVariance(const ExperimentState& s);

}  // namespace estlab
