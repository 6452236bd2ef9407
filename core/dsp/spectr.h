// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Amplitude spectrum of one segment of samples.

#include <cstdint>
#include <span>

namespace estlab {

inline constexpr std::size_t SpectrOutputSize = 1025;

// r[k] = |X_k| for k = 0 .. n/2 - 1, where X_k = sum_t x[t] exp(-2 pi i k t / n)
// is the plain discrete Fourier transform of x[0 .. n-1] (no window, no mean
// removal, no scaling). Nothing else of r is written. Throws
// std::out_of_range when n < 1, x holds fewer than n samples or n/2 exceeds
// the 1025 outputs.
void SPECTR(std::int32_t n, std::span<const float> x, std::span<float, SpectrOutputSize> r);

}  // namespace estlab
