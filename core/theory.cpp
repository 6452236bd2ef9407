// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/theory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <limits>
#include <numeric>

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

namespace {

// The places an averaging reads, as offsets from its start: realization r's
// N samples from r (tau + N step) on, `step` apart. At step 0 they are one
// place standing for N samples. Sorted by where they land on the ring
// (offset modulo its length), so that the neighbours of each within the
// correlation's reach are found without looking at the others.
struct Layout {
    std::int32_t M = 0, places = 0;
    double samplesPerPlace = 1;
    std::vector<std::int64_t> offset;
    std::vector<std::int32_t> first, byPlace;  // places landing on c: byPlace[first[c] .. first[c + 1])
};

Layout layoutOf(std::int32_t N, std::int32_t M, std::int32_t step, std::int32_t tau) {
    const std::int64_t L = RingLength;
    Layout out;
    out.M = M;
    const std::int64_t stride = tau + static_cast<std::int64_t>(N) * step;
    out.places = step == 0 ? 1 : N;
    out.samplesPerPlace = step == 0 ? N : 1;
    const std::int64_t count = static_cast<std::int64_t>(M) * out.places;
    out.offset.resize(static_cast<std::size_t>(count));
    for (std::int64_t r = 0; r < M; ++r) {
        for (std::int64_t j = 0; j < out.places; ++j) {
            out.offset[static_cast<std::size_t>(r * out.places + j)] = r * stride + j * step;
        }
    }
    out.first.assign(static_cast<std::size_t>(L + 1), 0);
    for (const std::int64_t e : out.offset) ++out.first[static_cast<std::size_t>(e % L + 1)];
    for (std::int64_t c = 0; c < L; ++c) out.first[static_cast<std::size_t>(c + 1)] += out.first[static_cast<std::size_t>(c)];
    out.byPlace.resize(static_cast<std::size_t>(count));
    std::vector<std::int32_t> next(out.first.begin(), out.first.end() - 1);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::size_t c = static_cast<std::size_t>(out.offset[static_cast<std::size_t>(i)] % L);
        out.byPlace[static_cast<std::size_t>(next[c]++)] = static_cast<std::int32_t>(i);
    }
    return out;
}

// With cov(r, s) the covariance of realizations r's and s's sums of samples
// under the correlation `corr` (lags 0 .. K-1, 0 beyond), averaged over the
// starts: the sum of all, of the diagonal and of the squares. With
// `ownOnly`, the diagonal alone.
struct PairSums {
    double total = 0, trace = 0, squares = 0;
};

PairSums pairSums(const Layout& layout, std::span<const double> corr, bool ownOnly) {
    const std::int64_t L = RingLength;
    const std::int64_t K = static_cast<std::int64_t>(corr.size());
    // Beyond half the ring a lag would stand for two places at once.
    if (K < 1 || 2 * K > L) throw ProcError("a correlation longer than half the ring");
    auto correlation = [&](std::int64_t lag) { return lag < K ? corr[static_cast<std::size_t>(lag)] : 0.0; };
    const std::int32_t M = layout.M, places = layout.places;
    std::vector<double> row(static_cast<std::size_t>(M), 0.0);
    std::vector<char> seen(static_cast<std::size_t>(M), 0);
    std::vector<std::int32_t> touched;
    PairSums out;
    for (std::int64_t r = 0; r < M; ++r) {
        for (std::int64_t a = r * places; a < (r + 1) * places; ++a) {
            const std::int64_t ea = layout.offset[static_cast<std::size_t>(a)];
            for (std::int64_t delta = -(K - 1); delta < K; ++delta) {
                const std::size_t c = static_cast<std::size_t>(((ea + delta) % L + L) % L);
                for (std::int32_t i = layout.first[c]; i < layout.first[c + 1]; ++i) {
                    const std::int32_t b = layout.byPlace[static_cast<std::size_t>(i)];
                    const std::size_t s = static_cast<std::size_t>(b / places);
                    if (ownOnly && s != static_cast<std::size_t>(r)) continue;
                    const std::int64_t eb = layout.offset[static_cast<std::size_t>(b)];
                    const std::int64_t ahead = std::llabs(eb - ea) % L;
                    // Read as a continuous ring the two lie `ahead` apart;
                    // across the ring's end, ring - ahead apart.
                    const double across = shareAcrossEnd(std::min(ea, eb) % L, ahead);
                    const double value = correlation(ahead) * (1 - across) + correlation(L - ahead) * across;
                    if (!seen[s]) {
                        seen[s] = 1;
                        touched.push_back(static_cast<std::int32_t>(s));
                    }
                    row[s] += value;
                }
            }
        }
        for (const std::int32_t s : touched) {
            const double cov = row[static_cast<std::size_t>(s)] * layout.samplesPerPlace * layout.samplesPerPlace;
            out.total += cov;
            out.squares += cov * cov;
            if (s == r) out.trace += cov;
            row[static_cast<std::size_t>(s)] = 0;
            seen[static_cast<std::size_t>(s)] = 0;
        }
        touched.clear();
    }
    return out;
}

}  // namespace

AveragingSpreads SpreadsOfAveraging(double sigma, std::span<const double> rho, std::int32_t N, std::int32_t M,
                                    std::int32_t step, std::int32_t tau) {
    if (N < 1 || M < 1 || step < 0 || tau < 0 || static_cast<std::int64_t>(M) * N > MaxProduct) {
        throw ProcError("no averaging of these sizes");
    }
    const Layout layout = layoutOf(N, M, step, tau);
    const PairSums sums = pairSums(layout, rho, false);
    const double all = static_cast<double>(M) * N;
    AveragingSpreads out;
    out.grandMean = sigma * std::sqrt(std::max(0.0, sums.total) / (all * all));
    if (M < 2) {
        out.sko = out.skoAgainstSignal = std::numeric_limits<double>::quiet_NaN();
        return out;
    }
    out.sko = sigma * std::sqrt(sums.squares / (2.0 * (M - 1) * sums.trace)) / N;

    // The key takes sigma from the signal's own variance V (SignalVariance,
    // over all n samples), and the measured SKO comes from the same signal:
    // the two stray together. With Q = sum (x_r - T)^2 and the relative
    // deviations q = Q / E Q - 1 and v = V / E V - 1, to first order
    // SKO / (f sqrt V) - 1 = (q - v) / 2. Unit variance from here on; for a
    // Gaussian vector with covariance S, cov(x'Ax, x'Bx) = 2 tr(A S B S).
    const std::int64_t K = static_cast<std::int64_t>(rho.size());
    const double n = SignalLength;
    auto r = [&](std::int64_t lag) {
        lag = std::llabs(lag);
        return lag < K ? rho[static_cast<std::size_t>(lag)] : 0.0;
    };
    // V = x'(I - J/n)x / n: E V = 1 - 1'S1 / n^2, and
    // Var V = (2 / n^2) (tr S^2 - (2/n) |S1|^2 + (1'S1)^2 / n^2).
    double trS2 = 0, oneS1 = 0, rowSumsSquared = 0;
    for (std::int64_t l = -(K - 1); l < K; ++l) {
        trS2 += (n - static_cast<double>(std::llabs(l))) * r(l) * r(l);
        oneS1 += (n - static_cast<double>(std::llabs(l))) * r(l);
    }
    std::vector<double> upTo(static_cast<std::size_t>(K));  // rho(0) + ... + rho(t)
    std::partial_sum(rho.begin(), rho.end(), upTo.begin());
    for (std::int64_t i = 0; i < SignalLength; ++i) {
        const double rowSum = upTo[static_cast<std::size_t>(std::min(i, K - 1))] +
                              upTo[static_cast<std::size_t>(std::min(SignalLength - 1 - i, K - 1))] - rho[0];
        rowSumsSquared += rowSum * rowSum;
    }
    const double meanV = 1 - oneS1 / (n * n);
    const double varV = 2 / (n * n) * (trS2 - 2 / n * rowSumsSquared + oneS1 * oneS1 / (n * n));
    // cov(Q, V) = (2/n) sum_r (|S w_r|^2 - (1'S w_r)^2 / n), w_r the weights
    // 1/N of realization r's samples: |S w_r|^2 sums rho2 = rho * rho over
    // the realization's pairs, and 1'S w_r is the sum of rho over all lags.
    // Both take the signal as going on before its first sample, which only
    // the samples read within K of the ring's start notice.
    std::vector<double> rho2(static_cast<std::size_t>(2 * K - 1), 0.0);
    for (std::int64_t m = 0; m < 2 * K - 1; ++m) {
        for (std::int64_t l = m - (K - 1); l < K; ++l) rho2[static_cast<std::size_t>(m)] += r(l) * r(m - l);
    }
    const double own = pairSums(layout, rho2, true).trace / (static_cast<double>(N) * N);
    const double rhoSum = 2 * upTo.back() - rho[0];
    const double covQV = 2 / n * (own - M * rhoSum * rhoSum / n);
    const double meanQ = sums.trace / (static_cast<double>(N) * N);
    const double varQ = 2 * sums.squares / (static_cast<double>(N) * N * N * N);
    const double varQv = varQ / (meanQ * meanQ) + varV / (meanV * meanV) - 2 * covQV / (meanQ * meanV);
    out.skoAgainstSignal = std::sqrt(std::max(0.0, varQv)) / 2;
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
