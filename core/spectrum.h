// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Power spectral density of a signal, averaged over 12 segments.

#include <string>
#include <vector>

#include "core/state.h"

namespace estlab {

inline constexpr int SpectrumSegments = 12;
inline constexpr std::int16_t SpectrumSegmentLength = 512;  // samples per segment, as the charts show it
inline constexpr std::int16_t SpectrumPoints = 77;  // bins shown

// Cuts source[0 .. 12n - 1] into 12 segments of n samples, averages their
// amplitude spectra bin by bin and returns the one-sided density of the mean
// amplitude a_k: a_0^2 / n for bin 0, 2 a_k^2 / n for bins 1 .. h,
// h = n/2 - 1. Throws ProcError when a segment lies outside the source,
// h passes the 1025 amplitudes or a bin is not finite (amplitudes or their
// squares beyond the float range).
std::vector<float> SpectrumDensity(const CheckedBuffer<float, LongBuffer>& source, std::int16_t n);

enum class SpectrumOf { Signal, AveragedSignal };

// The spectrum as the charts show it: the first SpectrumPoints bins over
// segments of SpectrumSegmentLength samples.
std::vector<float> ShownSpectrum(const ExperimentState& s, SpectrumOf which);

// Label k (1 .. 76) of the frequency axis: 0.150390625 k / (PointCount - 1)
// in the form "0.00" with a decimal comma.
std::string FrequencyLabel(int k, std::int16_t pointCount);

}  // namespace estlab
