// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/random.h"

#include <chrono>

namespace estlab {

void UniformRandom::reseed(std::uint64_t seed) {
    seed_ = seed;
    // seed_seq takes 32-bit words, so the seed goes in as its low half, then its high half;
    // another order would change every sequence.
    std::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
    engine_.seed(seq);
}

std::uint64_t UniformRandom::clockSeed() {
    return static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace estlab
