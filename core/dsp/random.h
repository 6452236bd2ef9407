// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one source of uniform random numbers.

#include <cstdint>
#include <random>

namespace estlab {

// Uniform 32-bit floats in [0, 1), built from the top 24 bits of a 32-bit
// engine so that 1.0 can never come out.
class UniformRandom {
public:
    explicit UniformRandom(std::uint64_t seed = 0) { reseed(seed); }

    void reseed(std::uint64_t seed);
    float next() { return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f); }
    std::uint64_t seed() const { return seed_; }

    // A seed taken from the clock, for the one seeding at start-up.
    static std::uint64_t clockSeed();

private:
    // The std::mt19937 sequence, held in 32-bit words rather than the
    // 64-bit words of uint_fast32_t, which makes refilling its state cheaper.
    using Engine = std::mersenne_twister_engine<std::uint32_t, 32, 624, 397, 31, 0x9908b0dfU, 11, 0xffffffffU, 7,
                                                0x9d2c5680U, 15, 0xefc60000U, 18, 1812433253U>;
    Engine engine_;
    std::uint64_t seed_ = 0;
};

}  // namespace estlab
