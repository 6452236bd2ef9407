// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/theory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <limits>

#include "core/averaging.h"
#include "core/errors.h"
#include "core/studies.h"

namespace estlab {

namespace {

// The averaging's start is 1 + z with z = floor(20480 u) and u = n / 2^24
// for n = 0 .. 2^24 - 1 equally likely: z is below a given z0 (0 <= z0 <=
// 20480) for the n below 4096 z0 / 5. The starts are thus not quite
// equally likely (819 or 820 numbers each).
constexpr double UniformCount = 16777216.0;

std::int64_t startsBelow(std::int64_t z) {
    z = std::clamp<std::int64_t>(z, 0, AveragingStartRange);
    return (4096 * z + 4) / 5;
}

std::int64_t startsIn(std::int64_t from, std::int64_t to) {
    return from < to ? startsBelow(to) - startsBelow(from) : 0;
}

// The share of starts for which two samples, the first at `place` on the
// ring (its offset from the start modulo the ring, 0-based) and the other
// `ahead` places further on (0 <= ahead < ring), lie on either side of the
// ring's end, so that the second is read from the ring's start: the first
// then lands at ring - ahead or later.
double shareAcrossEnd(std::int64_t place, std::int64_t ahead) {
    const std::int64_t L = RingLength;
    const std::int64_t from = ((L - ahead - place) % L + L) % L;
    const std::int64_t to = from + ahead;
    const std::int64_t n = to <= L ? startsIn(from, to) : startsIn(from, L) + startsIn(0, to - L);
    return static_cast<double>(n) / UniformCount;
}

}  // namespace

std::vector<double> FilterAutocorrelation(const Coefficients& c) {
    if (c.K < 1 || c.K > static_cast<std::int32_t>(MaxCoefficients)) {
        throw ProcError("no filter taps to correlate");
    }
    const std::int32_t K = c.K;
    const std::int32_t* h = c.values.data();
    std::vector<double> rho(static_cast<std::size_t>(K), 0.0);
    for (std::int32_t k = 0; k < K; ++k) {
        double sum = 0;
        for (std::int32_t j = 0; j + k < K; ++j) sum += static_cast<double>(h[j]) * h[j + k];
        rho[static_cast<std::size_t>(k)] = sum;
    }
    const double energy = rho[0];
    if (energy == 0) throw ProcError("all filter taps are zero");
    for (double& r : rho) r /= energy;
    return rho;
}

double MeanSpread(double sigma, std::span<const double> rho, std::int32_t n, std::int32_t step) {
    if (n < 1) return 0;
    const std::int64_t lagStep = std::llabs(static_cast<std::int64_t>(step));
    const std::int64_t length = static_cast<std::int64_t>(rho.size());
    double sum = 0;
    for (std::int64_t k = 1; k < n; ++k) {
        const std::int64_t lag = k * lagStep;
        // Lags only grow with k: past the end of rho every term is zero.
        if (lag >= length) break;
        sum += (1.0 - static_cast<double>(k) / n) * rho[static_cast<std::size_t>(lag)];
    }
    // A mean's variance is never negative; rounding must not make it so.
    const double factor = std::max(0.0, (1.0 + 2.0 * sum) / n);
    return sigma * std::sqrt(factor);
}

AveragingSpreads SpreadsOfAveraging(double sigma, std::span<const double> rho, std::int32_t N, std::int32_t M,
                                    std::int32_t step, std::int32_t tau) {
    if (N < 1 || M < 1 || step < 0 || tau < 0 || static_cast<std::int64_t>(M) * N > MaxProduct) {
        throw ProcError("no averaging of these sizes");
    }
    const std::int64_t L = RingLength;
    const std::int64_t K = static_cast<std::int64_t>(rho.size());
    // Beyond half the ring a lag would stand for two places at once.
    if (K < 1 || 2 * K > L) throw ProcError("a correlation longer than half the ring");
    auto correlation = [&](std::int64_t lag) { return lag < K ? rho[static_cast<std::size_t>(lag)] : 0.0; };

    // The places read, as offsets from the start: realization r's N samples
    // from r (tau + N step) on, `step` apart. At step 0 they are one place
    // standing for N samples.
    const std::int64_t stride = tau + static_cast<std::int64_t>(N) * step;
    const std::int32_t places = step == 0 ? 1 : N;
    const double samplesPerPlace = step == 0 ? N : 1;
    const std::int64_t count = static_cast<std::int64_t>(M) * places;
    std::vector<std::int64_t> offset(static_cast<std::size_t>(count));
    for (std::int64_t r = 0; r < M; ++r) {
        for (std::int64_t j = 0; j < places; ++j) offset[static_cast<std::size_t>(r * places + j)] = r * stride + j * step;
    }
    // The places sorted by where they land on the ring (offset modulo its
    // length), so that the neighbours of each within the correlation's
    // reach are found without looking at the others.
    std::vector<std::int32_t> first(static_cast<std::size_t>(L + 1), 0);
    for (const std::int64_t e : offset) ++first[static_cast<std::size_t>(e % L + 1)];
    for (std::int64_t c = 0; c < L; ++c) first[static_cast<std::size_t>(c + 1)] += first[static_cast<std::size_t>(c)];
    std::vector<std::int32_t> byPlace(static_cast<std::size_t>(count));
    {
        std::vector<std::int32_t> next(first.begin(), first.end() - 1);
        for (std::int64_t i = 0; i < count; ++i) {
            byPlace[static_cast<std::size_t>(next[static_cast<std::size_t>(offset[static_cast<std::size_t>(i)] % L)]++)] =
                static_cast<std::int32_t>(i);
        }
    }

    // Row by row, the covariances (times N^2, for unit variance) of
    // realization r's mean with the others', averaged over the starts:
    // their sum, the diagonal and the sum of squares.
    std::vector<double> row(static_cast<std::size_t>(M), 0.0);
    std::vector<char> seen(static_cast<std::size_t>(M), 0);
    std::vector<std::int32_t> touched;
    double total = 0, trace = 0, squares = 0;
    for (std::int64_t r = 0; r < M; ++r) {
        for (std::int64_t a = r * places; a < (r + 1) * places; ++a) {
            const std::int64_t ea = offset[static_cast<std::size_t>(a)];
            for (std::int64_t delta = -(K - 1); delta < K; ++delta) {
                const std::int64_t c = ((ea + delta) % L + L) % L;
                for (std::int32_t i = first[static_cast<std::size_t>(c)]; i < first[static_cast<std::size_t>(c + 1)]; ++i) {
                    const std::int32_t b = byPlace[static_cast<std::size_t>(i)];
                    const std::int64_t eb = offset[static_cast<std::size_t>(b)];
                    const std::int64_t ahead = std::llabs(eb - ea) % L;
                    // Read as a continuous ring the two lie `ahead` apart;
                    // across the ring's end, ring - ahead apart.
                    const double across = shareAcrossEnd(std::min(ea, eb) % L, ahead);
                    const double value = correlation(ahead) * (1 - across) + correlation(L - ahead) * across;
                    const std::size_t s = static_cast<std::size_t>(b / places);
                    if (!seen[s]) {
                        seen[s] = 1;
                        touched.push_back(static_cast<std::int32_t>(s));
                    }
                    row[s] += value;
                }
            }
        }
        for (const std::int32_t s : touched) {
            const double cov = row[static_cast<std::size_t>(s)] * samplesPerPlace * samplesPerPlace;
            total += cov;
            squares += cov * cov;
            if (s == r) trace += cov;
            row[static_cast<std::size_t>(s)] = 0;
            seen[static_cast<std::size_t>(s)] = 0;
        }
        touched.clear();
    }

    AveragingSpreads out;
    const double all = static_cast<double>(M) * N;
    out.grandMean = sigma * std::sqrt(std::max(0.0, total) / (all * all));
    out.sko = M < 2 ? std::numeric_limits<double>::quiet_NaN()
                    : sigma * std::sqrt(squares / (2.0 * (M - 1) * trace)) / N;
    return out;
}

std::vector<double> SpreadVsN(double sigma, std::span<const double> rho, std::int32_t N, std::int32_t step) {
    std::vector<double> out;
    for (std::int32_t n = 1; n <= N; ++n) out.push_back(MeanSpread(sigma, rho, n, step));
    return out;
}

std::vector<double> SpreadVsStep(double sigma, std::span<const double> rho, std::int32_t N) {
    std::vector<double> out;
    for (std::int32_t d = 0; d < StudyStepPoints; ++d) out.push_back(MeanSpread(sigma, rho, N, d));
    return out;
}

double SignalVariance(const ExperimentState& s) {
    const float* x = s.SignalBuffer.data();
    double mean = 0;
    for (std::int32_t i = 0; i < SignalLength; ++i) mean += x[i];
    mean /= SignalLength;
    double sum = 0;
    for (std::int32_t i = 0; i < SignalLength; ++i) sum += (x[i] - mean) * (x[i] - mean);
    return sum / SignalLength;
}

}  // namespace estlab
