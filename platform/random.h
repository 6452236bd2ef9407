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
    std::mt19937 engine_;
    std::uint64_t seed_ = 0;
};

}  // namespace estlab
