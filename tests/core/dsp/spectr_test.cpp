// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "core/dsp/spectr.h"

using estlab::SPECTR;
using estlab::SpectrOutputSize;

namespace {

using Output = std::vector<float>;
// A magnitude is never negative, so a bin that still holds this value was not written.
constexpr float kUntouched = -1.0f;

// Fills the whole output with the marker before the transform, so a test can tell written bins
// from the rest.
Output amplitudes(std::int32_t n, const std::vector<float>& x) {
    Output r(SpectrOutputSize, kUntouched);
    SPECTR(n, x, std::span<float, SpectrOutputSize>(r.data(), SpectrOutputSize));
    return r;
}

}  // namespace

// x[0] = 3 and x[n/4] = 4 give X_k = 3 + 4(-i)^k: magnitudes 7, 5, 1, 5, ...
// exactly, with real and imaginary parts both at work in the odd bins.
TEST(SPECTR, ExactMagnitudesOfTwoImpulses) {
    for (std::int32_t n : {8, 64, 512, 2048}) {
        std::vector<float> x(n, 0.0f);
        x[0] = 3;
        // An impulse at n / 4 turns by a quarter circle per bin whatever n is, so the same four
        // magnitudes repeat for each length. Bin 1 is 3 - 4i with magnitude 5, and bin 2 is 3 - 4
        // with magnitude 1.
        x[n / 4] = 4;
        const Output r = amplitudes(n, x);
        const float cycle[] = {7, 5, 1, 5};
        for (std::int32_t k = 0; k < n / 2; ++k) ASSERT_EQ(r[k], cycle[k % 4]) << "n " << n << " bin " << k;
        // Just n / 2 bins may be written: n = 8 fills bins 0 to 3 and leaves the marker from bin 4
        // on.
        for (std::size_t k = n / 2; k < SpectrOutputSize; ++k) ASSERT_EQ(r[k], kUntouched) << "n " << n << " bin " << k;
    }
}

// Any signal: the magnitudes of a direct transform in long double.
TEST(SPECTR, MatchesADirectTransform) {
    const std::int32_t n = 512;
    std::vector<float> x(n);
    for (int t = 0; t < n; ++t) x[t] = static_cast<float>(std::sin(0.37 * t) * 10 + std::cos(0.011 * t * t) + 4);
    const Output r = amplitudes(n, x);
    double largest = 0;
    std::vector<double> direct(n / 2);
    for (int k = 0; k < n / 2; ++k) {
        std::complex<long double> sum = 0;
        for (int t = 0; t < n; ++t) {
            const long double angle = -2 * std::numbers::pi_v<long double> * k * t / n;
            sum += static_cast<long double>(x[t]) * std::complex<long double>(std::cos(angle), std::sin(angle));
        }
        direct[k] = static_cast<double>(std::abs(sum));
        largest = std::max(largest, direct[k]);
    }
    // The tolerance follows the largest bin, not the bin compared, since rounding errors from
    // strong bins spread into weak ones.
    for (int k = 0; k < n / 2; ++k) EXPECT_NEAR(r[k], direct[k], 1e-5 * largest) << k;
}

TEST(SPECTR, RefusesSegmentsOutsideTheSourceAndTooManyBins) {
    std::vector<float> x(4096, 1.0f);
    Output r(SpectrOutputSize);
    std::span<float, SpectrOutputSize> out(r.data(), SpectrOutputSize);
    EXPECT_THROW(SPECTR(0, x, out), std::out_of_range);
    // The span is one sample shorter than the segment length.
    EXPECT_THROW(SPECTR(64, std::span<const float>(x.data(), 63), out), std::out_of_range);
    // The source has 4096 samples, so both lengths fit it and the bin count alone decides. Integer
    // division makes 2051 / 2 = 1025, the last count that fits the output.
    EXPECT_THROW(SPECTR(2052, x, out), std::out_of_range);  // 1026 bins
    EXPECT_NO_THROW(SPECTR(2051, x, out));                  // 1025 bins
}
