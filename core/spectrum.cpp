// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/spectrum.h"

#include <algorithm>
#include <stdexcept>

#include "core/errors.h"
#include "core/numeric.h"
#include "core/numtext.h"
#include "core/dsp/spectr.h"

namespace estlab {

// ShownSpectrum picks a buffer and has SpectrumDensity reduce it to one density per bin, then
// keeps the lowest bins; FrequencyLabel computes axis labels separately. The work stays in local
// arrays and the state is only read, so a throw leaves earlier results untouched.
std::vector<float> SpectrumDensity(const CheckedBuffer<float, LongBuffer>& source, std::int16_t n) {
    const std::int16_t h = toInt16(static_cast<float>(static_cast<float>(n) / 2.0f - 1.0f));
    // Must precede the loops below, which index the fixed arrays up to h; n = 512 gives h = 255.
    if (h >= static_cast<std::int16_t>(SpectrOutputSize)) throw ProcError("more bins than the amplitude buffer");

    float amplitudes[SpectrOutputSize] = {};
    float accumulator[SpectrOutputSize] = {};
    for (int seg = 0; seg < SpectrumSegments; ++seg) {
        const std::int16_t offset = checkedInt16(static_cast<std::int64_t>(seg) * n);
        source.requireRange(offset, n);
        try {
            SPECTR(n, {source.data() + offset, static_cast<std::size_t>(n)}, std::span<float, SpectrOutputSize>(amplitudes));
        } catch (const std::out_of_range& e) {
            throw ProcError(e.what());
        }
        for (int i = 0; i <= h; ++i) accumulator[i] = accumulator[i] + amplitudes[i];
    }
    // Amplitudes are averaged before squaring, so this is not a mean of powers: 1 and 3 give 4,
    // not 5.
    for (int i = 0; i <= h; ++i) accumulator[i] = accumulator[i] / static_cast<float>(SpectrumSegments);
    // The densities are made aside: squares of large amplitudes overflow
    // the 32-bit float, and an estimate with such a bin stores nothing.
    const float fn = static_cast<float>(n);
    float density[SpectrOutputSize] = {};
    if (h >= 0) {
        float square = accumulator[0] * accumulator[0];
        density[0] = square / fn;
    }
    // Bin 0 has no negative-frequency twin, so only the later bins are doubled.
    for (int k = 1; k <= h; ++k) {
        float square = accumulator[k] * accumulator[k];
        float twice = square * 2.0f;
        density[k] = twice / fn;
    }
    // n = 0 gives h = -1, hence no bins.
    if (h < 0) return {};
    requireFinite(density, h + 1);
    return std::vector<float>(density, density + h + 1);
}

std::vector<float> ShownSpectrum(const ExperimentState& s, SpectrumOf which) {
    std::vector<float> bins =
        SpectrumDensity(which == SpectrumOf::AveragedSignal ? s.AveragedSignal : s.SignalBuffer, SpectrumSegmentLength);
    // Cuts the 256 bins of a 512-sample segment to the first 77.
    bins.resize(SpectrumPoints);
    return bins;
}

std::string FrequencyLabel(int k, std::int16_t pointCount) {
    return formatFixed2(divide(0.150390625 * k, pointCount - 1));
}

}  // namespace estlab
