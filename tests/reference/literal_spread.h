// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spread of one study point by the literal rule, for checking the
// program's fast loops: from the random start u, M realizations of n
// samples; p advances by tau before each realization and by the step before
// each sample, losing 28672 once when above it; the spread is the RMS
// deviation of the realization means about their own mean (divisor M),
// every sum a 32-bit float.

#include <cmath>
#include <cstdint>
#include <vector>

namespace estlab::reference {

// `sample(p)` gives the signal sample at index p.
template <typename Sample>
double LiteralSpread(const Sample& sample, float u, int M, int n, int tau, int step) {
    std::int64_t p = static_cast<std::int64_t>(std::floor(26624.0 * u));
    std::vector<float> means(M);
    float sum = 0;
    for (int r = 0; r < M; ++r) {
        p += tau;
        float total = 0;
        for (int i = 0; i < n; ++i) {
            p += step;
            if (p > 28672) p -= 28672;
            total = total + sample(p);
        }
        means[r] = static_cast<float>(static_cast<double>(total) / n);
        sum = sum + means[r];
    }
    const float mu = static_cast<float>(static_cast<double>(sum) / M);
    float q = 0;
    for (int r = 0; r < M; ++r) {
        const double dev = static_cast<double>(means[r]) - mu;
        q = static_cast<float>(q + dev * dev);
    }
    return std::sqrt(static_cast<double>(q) / M);
}

}  // namespace estlab::reference
