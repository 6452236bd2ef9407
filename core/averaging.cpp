// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/averaging.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/numeric.h"
#include "core/numtext.h"
#include "core/dsp/transpose.h"
#include "core/dsp/vectorclones.h"

namespace estlab {

namespace {

// Phi^-1(p) for 0 < p < 1: a rational first guess refined by two Halley
// steps against erfc, good to double precision.
double normalQuantile(double p) {
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                               1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01,  -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    const double low = 0.02425;
    double x;
    if (p < low) {
        double q = std::sqrt(-2 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else if (p <= 1 - low) {
        double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    } else {
        double q = std::sqrt(-2 * std::log(1 - p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    for (int i = 0; i < 2; ++i) {
        double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
        double u = e * std::sqrt(2 * std::numbers::pi) * std::exp(x * x / 2);
        x = x - u / (1 + x * u / 2);
    }
    return x;
}

double checkedSqrt(double x) {
    if (x < 0) throw ProcError("square root of a negative number");
    return std::sqrt(x);
}

// The results of one run, kept aside until the run has succeeded. One is
// kept per thread and reused, so a run does not clear half a megabyte first:
// each run clears what it reads before writing (the histograms, the mean
// estimates) and overwrites the rest in the ranges it commits.
struct Run {
    CheckedBuffer<float, LongBuffer> AveragedSignal;
    CheckedBuffer<float, LongBuffer> RunningMeans;
    CheckedBuffer<float, ShortBuffer> ProcessHistogram;
    CheckedBuffer<float, ShortBuffer> MeanEstimates;
    CheckedBuffer<std::int16_t, 65> EstimateHistogram;
    // Each realization's variance estimate about the true mean.
    CheckedBuffer<double, ShortBuffer> SampleVariances;
    // Block variances in the order written; a later write to an entry wins.
    std::vector<std::pair<std::int64_t, float>> RunningVariances;
    float EstimateSko = 0;
    float GrandMean = 0;
    // Samples of the realizations in the order read, and each realization's
    // final total (the fast path only).
    CheckedBuffer<float, LongBuffer> Samples;
    CheckedBuffer<std::int32_t, LongBuffer> Bins;
    CheckedBuffer<float, ShortBuffer> Totals;
    // Each realization's squared deviations from the true mean (the fast
    // path only).
    CheckedBuffer<double, ShortBuffer> Squares;
};

Run& freshRun() {
    static thread_local auto run = std::make_unique<Run>();
    run->ProcessHistogram.fill(0);
    run->MeanEstimates.fill(0);
    run->EstimateHistogram.fill(0);
    run->RunningVariances.clear();
    run->EstimateSko = 0;
    run->GrandMean = 0;
    return *run;
}

// The next ring index after c (which is ringIndex(a)): ringIndex(a + step),
// for 0 <= step, given stepInRing = step % 28672. Only a = 0 maps to 0.
inline std::int64_t nextInRing(std::int64_t c, std::int64_t step, std::int64_t stepInRing) {
    c += stepInRing;
    if (c > RingLength) c -= RingLength;
    if (c == 0 && step > 0) c = RingLength;
    return c;
}

// The sums of one tile stay in vector registers while j runs: eight
// registers of each path, 128 sums with AVX-512, 64 with AVX2, 32 on the
// baseline's sixteen SSE registers and in WebAssembly (whose 128-bit vectors
// the browser maps onto them: twice as fast in chromium at N 15360 as 128,
// scripts/bench-web). The tile leaves every sum's order as it is.
template <std::int32_t SumTile>
ESTLAB_VECTOR_BODY void slidingSumsOf(const float* x, std::int32_t N, std::int64_t step, float* sums) {
    static_assert(AveragedLength % SumTile == 0);
    const std::int64_t stepInRing = step % RingLength;
    for (std::int32_t i0 = 0; i0 < AveragedLength; i0 += SumTile) {
        float acc[SumTile] = {};
        std::int64_t c = i0;
        for (std::int32_t j = 0; j < N; ++j) {
            const float* src = x + c;
            float wrapped[SumTile];
            if (c + SumTile - 1 > RingLength) {
                for (int t = 0; t < SumTile; ++t) wrapped[t] = x[c + t <= RingLength ? c + t : c + t - RingLength];
                src = wrapped;
            }
            for (int t = 0; t < SumTile; ++t) acc[t] += src[t];
            c = nextInRing(c, step, stepInRing);
        }
        std::copy(acc, acc + SumTile, sums + i0);
    }
}
#if ESTLAB_SIMD_PATHS
// The same sums with every load aligned: the ring's values are first copied
// into rows of W lanes, lane l of row a holding x[ring(l L + a)] for
// L = 7168 / W, so that sum l L + k reads row k + j s at its j-th addition,
// a whole aligned row for W sums at once. Eight sums k..k+7 of each lane
// are held in eight registers while j runs, in order from 0, as above.
// Only at steps 0 and 1, whose tiles read consecutive rows: at a step of
// 12 they measured slower than the tiles above, the rows they stride
// through leaving the first-level cache. The copy holds L + N - 1 rows, at
// most 1 MB (N 15360), kept per thread on the heap.
constexpr std::int64_t TransposedFloats = 262144;
typedef float Row8 __attribute__((vector_size(32)));
typedef float Row16 __attribute__((vector_size(64)));
template <int W>
ESTLAB_VECTOR_BODY bool slidingSumsTransposed(const float* x, std::int32_t N, std::int64_t step, float* sums) {
    using Row = std::conditional_t<W == 16, Row16, Row8>;
    static_assert(sizeof(Row) == W * sizeof(float));
    constexpr std::int32_t L = AveragedLength / W;
    static_assert(AveragedLength % W == 0 && L % 8 == 0);
    const std::int64_t rows = L + static_cast<std::int64_t>(N - 1) * step;
    if (step > 1 || rows * W > TransposedFloats) return false;
    static thread_local std::vector<float> storage;
    if (storage.size() < static_cast<std::size_t>(rows * W + 16)) storage.resize(static_cast<std::size_t>(rows * W + 16));
    // The first 64-byte boundary in the storage.
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    float* copy = storage.data() + ((64 - address % 64) % 64) / sizeof(float);
    for (std::int64_t a = 0; a < rows; ++a) {
        for (int l = 0; l < W; ++l) copy[a * W + l] = x[ringIndex(static_cast<std::int64_t>(l) * L + a)];
    }
    const Row* y = reinterpret_cast<const Row*>(copy);
    for (std::int32_t k = 0; k < L; k += 8) {
        Row acc[8] = {};
        const Row* row = y + k;
        for (std::int32_t j = 0; j < N; ++j) {
            for (int t = 0; t < 8; ++t) acc[t] += row[t];
            row += step;
        }
        for (int t = 0; t < 8; ++t) {
            for (int l = 0; l < W; ++l) sums[l * L + k + t] = acc[t][l];
        }
    }
    return true;
}
ESTLAB_VECTOR_BODY void slidingSumsAvx512Body(const float* x, std::int32_t N, std::int64_t step, float* sums) {
    if (!slidingSumsTransposed<16>(x, N, step, sums)) slidingSumsOf<128>(x, N, step, sums);
}
ESTLAB_VECTOR_BODY void slidingSumsAvx2Body(const float* x, std::int32_t N, std::int64_t step, float* sums) {
    if (!slidingSumsTransposed<8>(x, N, step, sums)) slidingSumsOf<64>(x, N, step, sums);
}
#endif
ESTLAB_VECTOR_BODY void slidingSumsBody(const float* x, std::int32_t N, std::int64_t step, float* sums) {
    slidingSumsOf<32>(x, N, step, sums);
}
ESTLAB_VECTOR_VERSIONS(slidingSums, (const float* x, std::int32_t N, std::int64_t step, float* sums),
                       (x, N, step, sums))

// Whether every value is finite, in the widest registers: the check of
// every value a run stores (requireFinite says which failure it is).
ESTLAB_VECTOR_BODY void countNonFiniteBody(const float* values, std::int64_t n, std::int32_t* count) {
    std::int32_t bad = 0;
    for (std::int64_t i = 0; i < n; ++i) bad += !(std::fabs(values[i]) <= std::numeric_limits<float>::max());
    *count = bad;
}
ESTLAB_VECTOR_CLONES(countNonFinite, (const float* values, std::int64_t n, std::int32_t* count), (values, n, count))

void requireFiniteFast(const float* values, std::int64_t n) {
    std::int32_t bad = 0;
    countNonFinite(values, n, &bad);
    if (bad != 0) requireFinite(values, n);
}

// The sliding means of the sums, divided as 64-bit floats.
ESTLAB_VECTOR_BODY void slidingMeansBody(const float* sums, std::int32_t N, float* means) {
    for (std::int32_t i = 0; i < AveragedLength; ++i) means[i] = static_cast<float>(static_cast<double>(sums[i]) / N);
}
ESTLAB_VECTOR_CLONES(slidingMeans, (const float* sums, std::int32_t N, float* means), (sums, N, means))

// Sliding mean of N samples taken s apart: value i sums X[ring(i + j*s)].
// The 7168 sums are independent chains, so they are advanced side by side;
// each chain still adds its samples in the order j = 0, 1, ...
void averagedSignal(const ExperimentState& s, Run& run) {
    const std::int32_t N = s.SampleCount;
    const std::int64_t step = s.SampleStep;
    static thread_local float sums[AveragedLength];
    const float* x = s.SignalBuffer.data();
    if (N >= 1 && step >= 0) {
        s.SignalBuffer.requireRange(0, RingLength + 1);
        slidingSums(x, N, step, sums);
        // N >= 1: no division by zero, and no quotient beyond its sum.
        slidingMeans(sums, N, run.AveragedSignal.data());
        return;
    }
    // Negative steps and N < 1: the literal loop, which stops with the
    // error the rule gives.
    std::fill(sums, sums + AveragedLength, 0.0f);
    for (std::int32_t j = 0; j < N; ++j) {
        const std::int64_t base = static_cast<std::int64_t>(j) * step;
        std::int32_t i = 0;
        while (i < AveragedLength) {
            const std::int64_t k = ringIndex(base + i);
            // Indices k .. 28672 follow each other without wrapping.
            const std::int64_t run_len = std::min<std::int64_t>(AveragedLength - i, RingLength - k + 1);
            s.SignalBuffer.requireRange(k, run_len);
            const float* src = x + k;
            float* dst = sums + i;
            for (std::int64_t t = 0; t < run_len; ++t) dst[t] += src[t];
            i += static_cast<std::int32_t>(run_len);
        }
    }
    for (std::int32_t i = 0; i < AveragedLength; ++i) {
        run.AveragedSignal[i] = toFloat32(divide(sums[i], N));
    }
}

// Whether every sample index of the realizations stays inside the ring and
// every count inside its buffer, so that the loops below can run without a
// check failing: 1 <= N, 1 <= M <= 2049, M*N <= 30721, 0 <= tau, 0 <= s and
// first = p + tau >= 0, with the largest index p + M*tau + (M*N - 1)*s
// inside 32 bits.
bool realizationsInRange(std::int64_t p, std::int32_t M, std::int32_t N, std::int64_t step, std::int64_t tau) {
    if (N < 1 || M < 1 || M > static_cast<std::int32_t>(ShortBuffer) || tau < 0 || step < 0) return false;
    const std::int64_t samples = static_cast<std::int64_t>(M) * N;
    if (samples > static_cast<std::int64_t>(LongBuffer) || p + tau < 0) return false;
    return p + M * tau + (samples - 1) * step <= std::numeric_limits<std::int32_t>::max();
}

// RunningMeans[r*N + j] = total / (j + 1). The rule divides as 64-bit floats
// and rounds to 32 bits; j + 1 <= 30721 is exact as a 32-bit float, and a
// quotient of two 32-bit floats rounded through 64 bits is the one a 32-bit
// division gives (as for the sums above), at twice the width per register.
ESTLAB_VECTOR_BODY void runningMeansBody(float* values, std::int32_t M, std::int32_t N) {
    for (std::int32_t r = 0; r < M; ++r) {
        float* v = values + static_cast<std::int64_t>(r) * N;
        for (std::int32_t j = 0; j < N; ++j) v[j] = v[j] / static_cast<float>(j + 1);
    }
}
ESTLAB_VECTOR_CLONES(runningMeans, (float* values, std::int32_t M, std::int32_t N), (values, M, N))

// The bin of each sample in the distribution estimate, b <= x + 50 - T < b + 1
// for b = 0..99, or 100 for a sample outside them.
ESTLAB_VECTOR_BODY void binsOfBody(const float* xs, std::int64_t count, double T, std::int32_t* bins) {
    for (std::int64_t m = 0; m < count; ++m) {
        const double b = std::floor(static_cast<double>(xs[m]) + 50.0 - T);
        bins[m] = static_cast<std::int32_t>(((b >= 0) & (b <= 99)) ? b : 100.0);
    }
}
ESTLAB_VECTOR_CLONES(binsOf, (const float* xs, std::int64_t count, double T, std::int32_t* bins), (xs, count, T, bins))

// W realizations of N samples each, one after another in xs: each one's
// running totals (32-bit, in order) into totals, its last total and the
// sum of its squared deviations from T (64-bit, in order).
constexpr int RunningWidth = 8;
template <int W>
void runningTotals(const float* xs, std::int32_t N, double T, float* totals, float* last, double* squares) {
    float t[W] = {};
    double q[W] = {};
    for (std::int32_t j = 0; j < N; ++j) {
        for (int l = 0; l < W; ++l) {
            const std::int64_t m = static_cast<std::int64_t>(l) * N + j;
            t[l] = t[l] + xs[m];
            totals[m] = t[l];
            const double dev = static_cast<double>(xs[m]) - T;
            q[l] += dev * dev;
        }
    }
    std::copy(t, t + W, last);
    std::copy(q, q + W, squares);
}

#if ESTLAB_SIMD_PATHS
// runningTotals<8> through 8 x 8 transposes: each block of eight samples of
// the eight realizations turned so that one register holds one sample of
// each, added, squared and turned back; the same additions in the same
// order. The AVX2 and AVX-512 paths take it.
__attribute__((target("avx2"))) void runningTotals8Avx2(const float* xs, std::int32_t N, double T, float* totals,
                                                       float* last, double* squares) {
    __m256 t = _mm256_setzero_ps();
    __m256d qlo = _mm256_setzero_pd(), qhi = _mm256_setzero_pd();
    const __m256d mean = _mm256_set1_pd(T);
    std::int32_t j = 0;
    for (; j + 8 <= N; j += 8) {
        __m256 r[8];
        for (int l = 0; l < 8; ++l) r[l] = _mm256_loadu_ps(xs + static_cast<std::int64_t>(l) * N + j);
        Transpose8x8(r);
        for (int k = 0; k < 8; ++k) {
            const __m256d lo = _mm256_sub_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(r[k])), mean);
            const __m256d hi = _mm256_sub_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(r[k], 1)), mean);
            qlo = _mm256_add_pd(qlo, _mm256_mul_pd(lo, lo));
            qhi = _mm256_add_pd(qhi, _mm256_mul_pd(hi, hi));
            t = _mm256_add_ps(t, r[k]);
            r[k] = t;
        }
        Transpose8x8(r);
        for (int l = 0; l < 8; ++l) _mm256_storeu_ps(totals + static_cast<std::int64_t>(l) * N + j, r[l]);
    }
    alignas(32) float tl[8];
    alignas(32) double q[8];
    _mm256_store_ps(tl, t);
    _mm256_store_pd(q, qlo);
    _mm256_store_pd(q + 4, qhi);
    for (int l = 0; l < 8; ++l) {
        for (std::int32_t k = j; k < N; ++k) {
            const std::int64_t m = static_cast<std::int64_t>(l) * N + k;
            tl[l] = tl[l] + xs[m];
            totals[m] = tl[l];
            const double dev = static_cast<double>(xs[m]) - T;
            q[l] += dev * dev;
        }
    }
    std::copy(tl, tl + 8, last);
    std::copy(q, q + 8, squares);
}
#endif

// The realizations of a run whose indices are all in range
// (realizationsInRange): their samples in order, each realization's running
// totals as 32-bit sums, the running means and the distribution estimate.
// Realization r starts at p + (r + 1) tau + r N s and takes N samples s apart.
void sampleRealizations(const ExperimentState& s, std::int64_t p, std::int32_t M, std::int32_t N, double T, float w,
                        Run& run) {
    const std::int64_t step = s.SampleStep;
    const std::int64_t tau = s.CorrelationTime;
    s.SignalBuffer.requireRange(0, RingLength + 1);
    const float* X = s.SignalBuffer.data();
    float* xs = run.Samples.data();

    for (std::int32_t r = 0; r < M; ++r) {
        const std::int64_t first = static_cast<std::int64_t>(r) * N;
        std::int64_t c = ringIndex(p + (r + 1) * tau + first * step);
        float* out = xs + first;
        if (step == 0) {
            std::fill(out, out + N, X[c]);
            continue;
        }
        // Stretches of indices c, c + s, ... up to the ring end, then one
        // reduction of the next index.
        std::int64_t left = N;
        while (left > 0) {
            const std::int64_t stretch = std::min(left, (RingLength - c) / step + 1);
            const float* in = X + c;
            if (step == 1) {
                std::copy(in, in + stretch, out);
            } else {
                for (std::int64_t t = 0; t < stretch; ++t) out[t] = in[t * step];
            }
            out += stretch;
            left -= stretch;
            c = ringIndex(c + stretch * step);
        }
    }

    // Running totals, eight realizations side by side; each adds its own
    // samples in order. The rule adds in 64 bits and rounds back to 32; for
    // a sum of two 32-bit floats that is the very float a 32-bit addition
    // gives (53 >= 2 * 24 + 2 bits, so the double rounding is harmless), and
    // the 32-bit addition is a third of the latency. Beside them the squared
    // deviations from the true mean, in 64 bits and in order: eight chains
    // side by side instead of one after another.
    float* totals = run.RunningMeans.data();
    for (std::int32_t r = 0; r < M; r += RunningWidth) {
        const std::int64_t base = static_cast<std::int64_t>(r) * N;
        if (M - r >= RunningWidth) {
#if ESTLAB_SIMD_PATHS
            if (ActiveSimdPath() != SimdPath::Baseline) {
                runningTotals8Avx2(xs + base, N, T, totals + base, run.Totals.data() + r, run.Squares.data() + r);
                continue;
            }
#endif
            runningTotals<RunningWidth>(xs + base, N, T, totals + base, run.Totals.data() + r,
                                        run.Squares.data() + r);
        } else {
            for (std::int32_t l = r; l < M; ++l) {
                const std::int64_t first = static_cast<std::int64_t>(l) * N;
                runningTotals<1>(xs + first, N, T, totals + first, run.Totals.data() + l, run.Squares.data() + l);
            }
        }
    }
    runningMeans(totals, M, N);

    // The distribution estimate: each bin adds w once per sample in it, so
    // its value follows from its count; partial counts keep runs of samples
    // in one bin from waiting on each other.
    constexpr int Partial = 8;
    const std::int64_t count = static_cast<std::int64_t>(M) * N;
    std::int32_t* bins = run.Bins.data();
    binsOf(xs, count, T, bins);
    std::int32_t counts[Partial][101] = {};
    std::int64_t m = 0;
    for (; m + Partial <= count; m += Partial) {
        for (int k = 0; k < Partial; ++k) ++counts[k][bins[m + k]];
    }
    for (; m < count; ++m) ++counts[0][bins[m]];
    std::pair<std::int32_t, int> order[100];
    for (int b = 0; b < 100; ++b) {
        order[b] = {0, b};
        for (int k = 0; k < Partial; ++k) order[b].first += counts[k][b];
    }
    std::sort(order, order + 100);
    float value = 0;
    std::int32_t added = 0;
    for (const auto& [n, b] : order) {
        for (; added < n; ++added) value = value + w;
        run.ProcessHistogram.data()[b] = value;
    }
}

// The averaging needs at least one realization of at least one sample;
// fewer would give figures of nothing.
void requireSizes(const ExperimentState& s) {
    if (s.SampleCount < 1 || s.RealizationCount < 1) throw ProcError("N and M must be at least 1");
}

}  // namespace

VarianceBlock VarianceBlockOf(std::int32_t M, int q) {
    const double L = M / 8.0;
    return {toInt32(q * L), static_cast<std::int32_t>(toInt16(L - 1)) + 1};
}

std::vector<bool> BlockVarianceWritten(std::int32_t M) {
    std::vector<bool> written(static_cast<std::size_t>(std::max<std::int32_t>(M, 0)), false);
    if (M <= 100) return written;
    for (int q = 0; q < 8; ++q) {
        const VarianceBlock b = VarianceBlockOf(M, q);
        // The last block may reach entry M, which lies past the run's own.
        for (std::int32_t t = b.first; t < b.first + b.count && t < M; ++t) written[static_cast<std::size_t>(t)] = true;
    }
    return written;
}

float ConfidenceFactorFor(float beta) {
    if (beta == 0.8f) return 1.282f;
    if (beta == 0.9f) return 1.643f;
    if (beta == 0.98f) return 2.325f;
    if (beta > 0.0f && beta < 1.0f) return static_cast<float>(normalQuantile((1.0 + beta) / 2.0));
    return beta;
}

// A factor of zero or below would give a half-width of zero or below: no
// interval at all.
float ConfidenceFactorOfText(std::string_view betaText) {
    const float beta = textToFloat(betaText);
    float factor = ConfidenceFactorFor(beta);
    // A typed probability below 1 that rounds to 1 as a float
    // (0,99999999) still gets its quantile, from the typed value.
    if (beta == 1.0f) {
        if (const std::optional<double> typed = parseNumber(betaText); typed && *typed < 1.0) {
            factor = static_cast<float>(normalQuantile((1.0 + *typed) / 2.0));
        }
    }
    if (!(factor > 0.0f)) throw ProcError("confidence factor not above zero");
    return factor;
}

namespace {

// The half-width EstimateSko * factor must stay a float.
void requireHalfWidth(float sko, float factor) {
    if (!std::isfinite(sko * factor)) throw ProcError("half-width beyond the float range");
}

}  // namespace

void SetConfidenceFactor(ExperimentState& s, std::string_view betaText) {
    const float factor = ConfidenceFactorOfText(betaText);
    requireHalfWidth(s.EstimateSko, factor);
    s.ConfidenceFactor = factor;
}

AveragingOutcome AverageFromTexts(ExperimentState& s, const AveragingInputs& in, float* drawn) {
    const std::int32_t N = textToInt16(in.NText);
    const std::int32_t M = textToInt16(in.MText);
    const std::int16_t step = textToInt16(in.StepText);
    // The half-width is checked by the run, with the spread it finds.
    const float factor = ConfidenceFactorOfText(in.BetaText);
    if (N < 1 || M < 1) throw ProcError("N and M must be at least 1");
    if (static_cast<std::int64_t>(M) * N > MaxProduct) return AveragingOutcome::TooLarge;
    // The run reads its sizes and factor from the state; a run that fails
    // puts back those of the run whose results the state still holds.
    struct Read {
        std::int32_t N, M;
        std::int16_t step;
        float factor;
    };
    const Read before{s.SampleCount, s.RealizationCount, s.SampleStep, s.ConfidenceFactor};
    s.SampleCount = N;
    s.RealizationCount = M;
    s.SampleStep = step;
    s.ConfidenceFactor = factor;
    try {
        const float u = RunAveraging(s);
        if (drawn) *drawn = u;
    } catch (...) {
        s.SampleCount = before.N;
        s.RealizationCount = before.M;
        s.SampleStep = before.step;
        s.ConfidenceFactor = before.factor;
        throw;
    }
    return AveragingOutcome::Done;
}

float RunAveraging(ExperimentState& s) {
    requireSizes(s);
    const float u = s.Random.next();
    RunAveragingFrom(s, u);
    return u;
}

void RunAveragingFrom(ExperimentState& s, float u) {
    const std::int32_t N = s.SampleCount;
    const std::int32_t M = s.RealizationCount;
    const std::int64_t step = s.SampleStep;
    const std::int32_t tau = s.CorrelationTime;
    const double T = s.TrueMean;
    requireSizes(s);

    Run& run = freshRun();
    float sumOfSquares = 0;

    std::int32_t p = checkedInt32(static_cast<std::int64_t>(std::floor(static_cast<double>(AveragingStartRange) * u)) + 1 - tau);

    averagedSignal(s, run);
    // A 32-bit sum of large samples can overflow to infinity; every value
    // the run stores must be finite.
    requireFiniteFast(run.AveragedSignal.data(), AveragedLength);

    const float w = toFloat32(divide(1.0, checkedInt32(static_cast<std::int64_t>(M) * N)));
    float g = 0;
    const bool inRange = realizationsInRange(p, M, N, step, tau);
    if (inRange) sampleRealizations(s, p, M, N, T, w, run);
    for (std::int32_t r = 0; r < M; ++r) {
        float total = 0;
        // The squared deviations of the realization's samples from the
        // true mean, in 64 bits.
        double squares = 0;
        if (inRange) {
            total = run.Totals[r];
            squares = run.Squares[r];
        } else {
            p = checkedInt32(static_cast<std::int64_t>(p) + tau);
            for (std::int32_t j = 0; j < N; ++j) {
                const std::int32_t m = checkedInt32(static_cast<std::int64_t>(r) * N + j);
                const std::int64_t k = ringIndex(checkedInt32(p + static_cast<std::int64_t>(m) * step));
                const double x = s.SignalBuffer[k];
                total = static_cast<float>(total + x);
                run.RunningMeans[m] = static_cast<float>(static_cast<double>(total) / (j + 1));
                squares += (x - T) * (x - T);
                const double b = std::floor(x + 50.0 - T);
                if (b >= 0 && b <= 99) {
                    float& bin = run.ProcessHistogram[static_cast<std::int64_t>(b)];
                    bin = bin + w;
                }
            }
        }
        run.SampleVariances[r] = squares / N;
        const float estimate = toFloat32(divide(total, N));
        run.MeanEstimates[r] = estimate;
        const double dev = static_cast<double>(estimate) - T;
        sumOfSquares = toFloat32(sumOfSquares + dev * dev);
        g = g + estimate;
        const float y = static_cast<float>(static_cast<double>(estimate) + 32.0 - T);
        const float lower = std::floor(y - 0.5f);
        if (lower >= 0.0f && lower <= 63.0f && lower + 0.5f <= y && y < lower + 1.5f) {
            std::int16_t& bin = run.EstimateHistogram[static_cast<std::int64_t>(lower)];
            bin = checkedInt16(bin + 1);
        }
    }
    requireFiniteFast(run.RunningMeans.data(), static_cast<std::int64_t>(M) * N);
    run.GrandMean = toFloat32(divide(g, M));
    run.EstimateSko = toFloat32(checkedSqrt(divide(sumOfSquares, static_cast<double>(M) - 1)));
    requireHalfWidth(run.EstimateSko, s.ConfidenceFactor);

    // The variance estimate D and the spread of the realizations' own
    // estimates about it; M >= 2 here, or the spread above has failed.
    double varianceSum = 0;
    for (std::int32_t r = 0; r < M; ++r) varianceSum += run.SampleVariances[r];
    const double varianceEstimate = varianceSum / M;
    double spreadSum = 0;
    for (std::int32_t r = 0; r < M; ++r) {
        const double dev = run.SampleVariances[r] - varianceEstimate;
        spreadSum += dev * dev;
    }
    const double varianceOfVariance = divide(spreadSum, static_cast<double>(M) - 1);
    if (!std::isfinite(varianceEstimate) || !std::isfinite(varianceOfVariance)) {
        throw ProcError("variance beyond the double range");
    }

    // Entries no block writes keep what earlier runs left.
    const bool blocks = M > 100;
    if (blocks) {
        for (int q = 0; q < 8; ++q) {
            const VarianceBlock block = VarianceBlockOf(M, q);
            std::int32_t t = block.first;
            float acc = 0;
            for (std::int32_t k = 0; k < block.count; ++k) {
                // For M not a multiple of 8 the last block can read the entry
                // just past M, which holds what an earlier run left there.
                const float estimate = t < M ? run.MeanEstimates[t] : s.MeanEstimates[t];
                const double dev = static_cast<double>(estimate) - run.GrandMean;
                acc = static_cast<float>(acc + dev * dev);
                s.RunningVariances.requireRange(t, 1);
                const float variance = static_cast<float>(static_cast<double>(acc) / (k + 1));
                requireFinite(&variance, 1);
                run.RunningVariances.emplace_back(t, variance);
                ++t;
            }
        }
    }

    // The run succeeded: store its results over the ranges it wrote.
    auto copy = [](const auto& from, auto& to, std::int64_t count) {
        if (count > 0) std::copy(from.data(), from.data() + count, to.data());
    };
    copy(run.AveragedSignal, s.AveragedSignal, AveragedLength);
    copy(run.RunningMeans, s.RunningMeans, static_cast<std::int64_t>(M) * N);
    copy(run.ProcessHistogram, s.ProcessHistogram, 100);
    copy(run.MeanEstimates, s.MeanEstimates, M);
    copy(run.EstimateHistogram, s.EstimateHistogram, 64);
    for (const auto& [t, v] : run.RunningVariances) s.RunningVariances.data()[t] = v;
    s.EstimateSko = run.EstimateSko;
    s.GrandMean = run.GrandMean;
    s.VarianceEstimate = varianceEstimate;
    s.VarianceOfVariance = varianceOfVariance;
    s.AveragedSampleCount = N;
    s.AveragedRealizationCount = M;
    s.AveragedStep = static_cast<std::int16_t>(step);
    if (blocks) s.VarianceRealizationCount = M;
}

}  // namespace estlab
