// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/dsp/filtnoise.h"
#include "core/dsp/random.h"

using namespace estlab;

namespace {

// The buffers below hold Length + 1 elements, so an index of Length is a spare place where a write
// beyond the signal shows up.
constexpr std::int32_t Length = 30720;

// Seeds a new generator on each call, so two calls with the same seed and the same number of taps
// filter the same noise.
std::vector<float> filtered(const std::vector<std::int32_t>& h, std::uint64_t seed, float factor = 1.0f) {
    std::vector<float> out(Length + 1, 0.0f);
    UniformRandom r(seed);
    FiltNoise(Length, static_cast<std::int32_t>(h.size()), h, out, factor, r);
    return out;
}

// The white noise the filter sees, recovered through two delta filters of K
// taps with the same seed: a delta at the last tap passes w[0..], one at the
// first tap passes w[K-1..].
std::vector<double> whiteNoise(std::size_t K, std::uint64_t seed) {
    // With out[i] as the sum over j of h[j] * w[i + K - 1 - j], a delta at j = K - 1 leaves w[i]
    // and one at j = 0 leaves w[i + K - 1].
    std::vector<std::int32_t> last(K, 0), first(K, 0);
    last[K - 1] = 1;
    first[0] = 1;
    std::vector<float> a = filtered(last, seed), b = filtered(first, seed);
    std::vector<double> w(Length + K - 1);
    for (std::int32_t i = 0; i < Length; ++i) w[i] = a[i];
    // Overwrites the overlap and adds the last K - 1 values, which the first filter never reaches:
    // for K = 7 these are w[30720] to w[30725].
    for (std::int32_t i = 0; i < Length; ++i) w[i + K - 1] = b[i];
    return w;
}

TEST(FiltNoise, MatchesADirectConvolutionOfItsOwnNoise) {
    for (std::size_t K : {std::size_t{1}, std::size_t{7}, std::size_t{70}, std::size_t{1001}}) {
        SCOPED_TRACE("K = " + std::to_string(K));
        std::vector<std::int32_t> h(K);
        double hmax = 0;
        for (std::size_t j = 0; j < K; ++j) {
            // The taps decay and change sign: 1000000, then -967216, then positive again. From j =
            // 415 on they truncate to 0.
            h[j] = static_cast<std::int32_t>(1000000.0 * std::exp(-double(j) / 30.0) * (j % 3 == 1 ? -1 : 1));
            hmax = std::max(hmax, std::fabs(double(h[j])));
        }
        const std::uint64_t seed = 99 + K;
        std::vector<double> w = whiteNoise(K, seed);
        std::vector<float> y = filtered(h, seed, 0.25f);

        double err = 0, power = 0;
        for (std::int32_t i = 0; i < Length; ++i) {
            double ref = 0;
            // The reference divides the taps by their largest magnitude, which is the scaling
            // expected of FiltNoise before the factor is applied. The index into w stays between 0
            // and Length + K - 2.
            for (std::size_t j = 0; j < K; ++j) ref += h[j] / hmax * w[i + K - 1 - j];
            ref *= 0.25;
            err = std::max(err, std::fabs(ref - y[i]));
            power += ref * ref;
        }
        double rms = std::sqrt(power / Length);
        EXPECT_GT(rms, 0.0);
        // The allowed error grows with the root of the tap count; at K = 70 it is about 8.4e-4 of
        // the rms.
        EXPECT_LT(err, 1e-4 * rms * std::sqrt(double(K)));
        EXPECT_EQ(y[Length], 0.0f) << "writes past the signal";
    }
}

TEST(FiltNoise, WhiteNoiseIsStandardNormal) {
    // A single tap of 1 scales to itself, so the output is the noise.
    std::vector<float> y = filtered({1}, 5);
    double mean = 0, var = 0;
    int beyond3 = 0;
    for (std::int32_t i = 0; i < Length; ++i) mean += y[i];
    mean /= Length;
    for (std::int32_t i = 0; i < Length; ++i) {
        var += (y[i] - mean) * (y[i] - mean);
        beyond3 += std::fabs(y[i]) > 3.0;
    }
    var /= Length;
    EXPECT_NEAR(mean, 0.0, 0.03);
    // Over 30720 samples the standard error is about 0.006 for the mean and 0.008 for the
    // variance.
    EXPECT_NEAR(var, 1.0, 0.03);
    // A normal law leaves 0.27 % beyond three sigma: about 83 of 30720.
    EXPECT_GT(beyond3, 40);
    EXPECT_LT(beyond3, 140);
}

TEST(FiltNoise, NoTapsGiveSilenceAndBadSizesAreRefused) {
    // Filling with 5 first proves that silence is written and not just left over.
    std::vector<float> out(Length + 1, 5.0f);
    UniformRandom r(1);
    std::vector<std::int32_t> h(1001, 1);
    FiltNoise(Length, 0, h, out, 0.1f, r);
    for (std::int32_t i = 0; i < Length; ++i) ASSERT_EQ(out[i], 0.0f);
    FiltNoise(Length, -5, h, out, 0.1f, r);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_THROW(FiltNoise(Length, 1002, h, out, 0.1f, r), std::out_of_range);
    // The buffer holds 30721 elements, one fewer than the 30722 asked for here.
    EXPECT_THROW(FiltNoise(Length + 2, 3, h, out, 0.1f, r), std::out_of_range);
}

}  // namespace
