// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Gaussian correlated noise: white Gaussian noise filtered with K integer
// coefficients.

#include <cstdint>
#include <span>

namespace estlab {

class UniformRandom;

// Writes `length` samples of sum_j coeffs[j] * w[i + K - 1 - j] * factor into
// out[0..length-1], where w are K - 1 + length independent standard normal
// numbers drawn from `random`. The extra K - 1 noise samples in front make the
// output stationary from its first sample. K <= 0 writes zeros and draws
// nothing. Throws std::out_of_range when K or length exceed the spans.
void FiltNoise(std::int32_t length, std::int32_t K, std::span<const std::int32_t> coeffs,
               std::span<float> out, float factor, UniformRandom& random);

}  // namespace estlab
