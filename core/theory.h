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

// The curve against N: MeanSpread for n = 1 .. N with samples `step` apart.
std::vector<double> SpreadVsN(double sigma, std::span<const double> rho, std::int32_t N, std::int32_t step);

// The curve against the step: MeanSpread of N samples for steps d = 0 .. 31
// (d = 0 gives sigma itself).
std::vector<double> SpreadVsStep(double sigma, std::span<const double> rho, std::int32_t N);

// The variance of SignalBuffer[0 .. 30719] about its own mean (divisor 30720).
double SignalVariance(const ExperimentState& s);

}  // namespace estlab
