// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/dsp/random.h"

using estlab::UniformRandom;

TEST(UniformRandom, StaysInsideTheHalfOpenUnitInterval) {
    UniformRandom r(12345);
    double sum = 0;
    float lo = 1, hi = 0;
    const int n = 2'000'000;
    for (int i = 0; i < n; ++i) {
        float u = r.next();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
        sum += u;
    }
    // Two million uniform draws have a standard error of about 0.0002 in their mean, so 0.001 is
    // roughly five of them.
    EXPECT_NEAR(sum / n, 0.5, 0.001);
    EXPECT_LT(lo, 1e-5f);
    EXPECT_GT(hi, 1.0f - 1e-5f);
    // The largest value the construction can give is still below 1.
    EXPECT_LT(16777215.0f * (1.0f / 16777216.0f), 1.0f);
}

TEST(UniformRandom, SameSeedSameSequenceOtherSeedOther) {
    UniformRandom a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        float x = a.next();
        EXPECT_EQ(x, b.next());
        // One differing draw is enough, because unequal seeds may still give equal values now and
        // then.
        differs |= x != c.next();
    }
    EXPECT_TRUE(differs);
    // Generator a is 100 draws in by now, so reseeding must return it to the start of the
    // sequence.
    a.reseed(7);
    UniformRandom d(7);
    EXPECT_EQ(a.next(), d.next());
}
