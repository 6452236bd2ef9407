// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/errors.h"
#include "core/numeric.h"

using namespace estlab;

namespace {

// Nearest integer with halves to the even neighbour, from floor alone.
double nearestEven(double x) {
    // floor goes down for negatives too, so the fraction is never negative: -2.5 gives f = -3 and
    // a fraction of 0.5, and as -3 is odd the result is -2.
    const double f = std::floor(x);
    const double frac = x - f;  // exact for |x| < 2^52
    if (frac > 0.5) return f + 1;
    if (frac < 0.5) return f;
    // fmod keeps the sign of f, giving -1 for -3, so the test is against 0 and not against 1.
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

}  // namespace

TEST(RoundHalfEven, AgreesWithTheRuleOnEveryHalfAndAroundIt) {
    for (int k = -70000; k <= 70000; ++k) {
        const double half = k + 0.5;
        for (double x : {half, std::nextafter(half, -1e9), std::nextafter(half, 1e9), static_cast<double>(k),
                         k + 0.25, k - 0.25}) {
            // ASSERT stops at the first mismatch instead of reporting thousands.
            ASSERT_EQ(roundHalfEven(x), nearestEven(x)) << x;
        }
    }
    std::mt19937_64 g(3);
    // Well inside 2^52, where nearestEven's fraction is exact.
    std::uniform_real_distribution<double> wide(-1e12, 1e12);
    for (int i = 0; i < 200000; ++i) {
        const double x = wide(g);
        ASSERT_EQ(roundHalfEven(x), nearestEven(x)) << x;
    }
    // Beyond 2^52 every double is already an integer.
    EXPECT_EQ(roundHalfEven(0x1p53 + 2), 0x1p53 + 2);
    EXPECT_EQ(roundHalfEven(-0x1p60), -0x1p60);
}

TEST(ToInt16Value, SameValuesAndErrorsAsToInt16) {
    // Both edges of the accepted range, with ties among them.
    const std::vector<double> inside = {-32768.5, -32768.0, -0.5, 0.5, 1.5, 2.5, 32766.5, 32767.0, 32767.4999};
    for (double x : inside) {
        EXPECT_EQ(toInt16Value(x), static_cast<double>(toInt16(x))) << x;
    }
    // -32768.5 rounds to the even -32768; 32767.5 to 32768, outside.
    EXPECT_EQ(toInt16Value(-32768.5), -32768.0);
    // Out of range on each side, and NaN, which has no integer value.
    for (double x : {32767.5, -32769.0, 1e9, -1e9, std::nan("")}) {
        EXPECT_THROW(toInt16Value(x), ProcError) << x;
        EXPECT_THROW(toInt16(x), ProcError) << x;
    }
}
