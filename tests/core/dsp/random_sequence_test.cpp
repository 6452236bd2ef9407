// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "core/dsp/random.h"

using estlab::UniformRandom;

// The generator's numbers are the top 24 bits of the standard Mersenne
// twister, seeded from the two halves of the 64-bit seed; the engine may be
// held in any word width, but the sequence may not change.
TEST(UniformRandom, FollowsTheStandardMersenneTwister) {
    for (std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2024}, std::uint64_t{0x123456789abcdef}}) {
        std::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
        std::mt19937 reference(seq);
        UniformRandom r(seed);
        // Past several refills of the 624-word state.
        for (int i = 0; i < 5000; ++i) {
            const float expected = static_cast<float>(reference() >> 8) / 16777216.0f;
            ASSERT_EQ(r.next(), expected) << "seed " << seed << " draw " << i;
        }
    }
}

// The standard's own check value: the 10000th output of a default-seeded
// mt19937 is 4123659995, whose top 24 bits are 16108046.
TEST(UniformRandom, TheStandardCheckValue) {
    std::mt19937 reference;
    reference.discard(9999);
    ASSERT_EQ(reference(), 4123659995u);
    EXPECT_EQ(4123659995u >> 8, 16108046u);
}
