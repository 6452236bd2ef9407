// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/studies.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/averaging.h"
#include "core/errors.h"
#include "core/numeric.h"
#include "core/numtext.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ESTLAB_TRANSPOSED_SUMS 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define ESTLAB_TRANSPOSED_SUMS 1
#define ESTLAB_WASM_TRANSPOSED_SUMS 1
#endif

namespace estlab {

namespace {

using Means = CheckedBuffer<float, ShortBuffer>;

#ifdef ESTLAB_WASM_TRANSPOSED_SUMS
// WebAssembly's 128-bit vectors: the same sums as the AVX-512 route below,
// sixteen realizations as four groups of four, each group's 4 x 4 blocks
// transposed with shuffles; every total still adds its own samples one at a
// time, in order, as 32-bit floats.
inline void transpose4(v128_t& a, v128_t& b, v128_t& c, v128_t& d) {
    const v128_t ab01 = wasm_i32x4_shuffle(a, b, 0, 4, 1, 5), ab23 = wasm_i32x4_shuffle(a, b, 2, 6, 3, 7);
    const v128_t cd01 = wasm_i32x4_shuffle(c, d, 0, 4, 1, 5), cd23 = wasm_i32x4_shuffle(c, d, 2, 6, 3, 7);
    a = wasm_i64x2_shuffle(ab01, cd01, 0, 2);
    b = wasm_i64x2_shuffle(ab01, cd01, 1, 3);
    c = wasm_i64x2_shuffle(ab23, cd23, 0, 2);
    d = wasm_i64x2_shuffle(ab23, cd23, 1, 3);
}

// Adds one block of four samples of each realization of a group, whose rows
// start at row[0..3], in sample order.
inline v128_t addBlock(v128_t sum, const float* const* row) {
    v128_t r0 = wasm_v128_load(row[0]), r1 = wasm_v128_load(row[1]);
    v128_t r2 = wasm_v128_load(row[2]), r3 = wasm_v128_load(row[3]);
    transpose4(r0, r1, r2, r3);
    sum = wasm_f32x4_add(sum, r0);
    sum = wasm_f32x4_add(sum, r1);
    sum = wasm_f32x4_add(sum, r2);
    return wasm_f32x4_add(sum, r3);
}

// Sixteen realizations of n consecutive ring samples summed side by side, as
// transposedTotals below: next[l] is the ring index (1..28672) of
// realization l's first sample; a row that runs past the ring end is
// gathered first.
void transposedTotals(const float* X, const std::int64_t* next, std::int32_t n, float* total) {
    std::int64_t c[16];
    std::copy(next, next + 16, c);
    v128_t sum[4] = {wasm_f32x4_splat(0), wasm_f32x4_splat(0), wasm_f32x4_splat(0), wasm_f32x4_splat(0)};
    alignas(16) float wrapped[16][4];
    std::int32_t i = 0;
    while (i + 4 <= n) {
        // Whole blocks every row can take before one of them reaches the
        // ring end: those are plain loads.
        std::int64_t blocks = (n - i) / 4;
        for (int l = 0; l < 16; ++l) {
            blocks = std::min<std::int64_t>(blocks, c[l] + 3 <= RingLength ? (RingLength - 3 - c[l]) / 4 + 1 : 0);
        }
        const float* row[16];
        for (int l = 0; l < 16; ++l) row[l] = X + c[l];
        for (std::int64_t b = 0; b < blocks; ++b) {
            for (int g = 0; g < 4; ++g) sum[g] = addBlock(sum[g], row + 4 * g);
            for (int l = 0; l < 16; ++l) row[l] += 4;
        }
        i += static_cast<std::int32_t>(4 * blocks);
        for (int l = 0; l < 16; ++l) {
            c[l] += 4 * blocks;
            if (c[l] > RingLength) c[l] -= RingLength;
        }
        if (blocks > 0 || i + 4 > n) continue;
        // A block in which some row wraps round the ring end.
        for (int l = 0; l < 16; ++l) {
            for (int t = 0; t < 4; ++t) wrapped[l][t] = X[c[l] + t <= RingLength ? c[l] + t : c[l] + t - RingLength];
            row[l] = wrapped[l];
            c[l] += 4;
            if (c[l] > RingLength) c[l] -= RingLength;
        }
        for (int g = 0; g < 4; ++g) sum[g] = addBlock(sum[g], row + 4 * g);
        i += 4;
    }
    for (int g = 0; g < 4; ++g) wasm_v128_store(total + 4 * g, sum[g]);
    for (int l = 0; l < 16; ++l) {
        for (std::int32_t k = i; k < n; ++k) {
            total[l] = total[l] + X[c[l]];
            c[l] = c[l] + 1 > RingLength ? c[l] + 1 - RingLength : c[l] + 1;
        }
    }
}

bool wideSumsAllowed = true;

bool transposedTotalsAvailable() { return wideSumsAllowed; }

#elif defined(ESTLAB_TRANSPOSED_SUMS)
// GCC 12's own AVX-512 headers trip this warning (its bug 105593).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Transposes 16 rows of 16 floats in registers; the columns come out in the
// registers kRowOfColumn names.
__attribute__((target("avx512f"), always_inline)) inline void transpose16(__m512* r) {
    __m512 a[16], b[16];
    for (int k = 0; k < 8; ++k) {
        a[2 * k] = _mm512_unpacklo_ps(r[2 * k], r[2 * k + 1]);
        a[2 * k + 1] = _mm512_unpackhi_ps(r[2 * k], r[2 * k + 1]);
    }
    for (int k = 0; k < 4; ++k) {
        for (int h = 0; h < 2; ++h) {
            const __m512d lo = _mm512_castps_pd(a[4 * k + h]), hi = _mm512_castps_pd(a[4 * k + 2 + h]);
            b[4 * k + h] = _mm512_castpd_ps(_mm512_unpacklo_pd(lo, hi));
            b[4 * k + 2 + h] = _mm512_castpd_ps(_mm512_unpackhi_pd(lo, hi));
        }
    }
    for (int k = 0; k < 2; ++k) {
        for (int h = 0; h < 4; ++h) {
            a[8 * k + h] = _mm512_shuffle_f32x4(b[8 * k + h], b[8 * k + 4 + h], 0x88);
            a[8 * k + 4 + h] = _mm512_shuffle_f32x4(b[8 * k + h], b[8 * k + 4 + h], 0xdd);
        }
    }
    for (int h = 0; h < 8; ++h) {
        r[h] = _mm512_shuffle_f32x4(a[h], a[8 + h], 0x88);
        r[8 + h] = _mm512_shuffle_f32x4(a[h], a[8 + h], 0xdd);
    }
}

// The register that holds column c (sample c of each row) after transpose16.
constexpr int kRowOfColumn[16] = {0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15};

// Sixteen realizations of n consecutive ring samples, summed side by side:
// each block of 16 samples of the 16 realizations is loaded row by row,
// transposed, and its columns added in sample order, so every total still
// adds its own samples one at a time, in order, as 32-bit floats. next[l] is
// the ring index (1..28672) of realization l's first sample; a row that runs
// past the ring end is gathered first.
__attribute__((target("avx512f"))) void transposedTotals(const float* X, const std::int64_t* next, std::int32_t n,
                                                         float* total) {
    std::int64_t c[16];
    std::copy(next, next + 16, c);
    __m512 sum = _mm512_setzero_ps();
    alignas(64) float wrapped[16][16];
    std::int32_t i = 0;
    while (i + 16 <= n) {
        // Whole blocks every row can take before one of them reaches the
        // ring end: those are plain loads.
        std::int64_t blocks = (n - i) / 16;
        for (int l = 0; l < 16; ++l) {
            blocks = std::min<std::int64_t>(blocks, c[l] + 15 <= RingLength ? (RingLength - 15 - c[l]) / 16 + 1 : 0);
        }
        const float* row[16];
        for (int l = 0; l < 16; ++l) row[l] = X + c[l];
        for (std::int64_t b = 0; b < blocks; ++b) {
            __m512 r[16];
            for (int l = 0; l < 16; ++l) r[l] = _mm512_loadu_ps(row[l] + 16 * b);
            transpose16(r);
            for (int col = 0; col < 16; ++col) sum = _mm512_add_ps(sum, r[kRowOfColumn[col]]);
        }
        i += static_cast<std::int32_t>(16 * blocks);
        for (int l = 0; l < 16; ++l) {
            c[l] += 16 * blocks;
            if (c[l] > RingLength) c[l] -= RingLength;
        }
        if (blocks > 0 || i + 16 > n) continue;
        // A block in which some row wraps round the ring end.
        __m512 r[16];
        for (int l = 0; l < 16; ++l) {
            for (int t = 0; t < 16; ++t) wrapped[l][t] = X[c[l] + t <= RingLength ? c[l] + t : c[l] + t - RingLength];
            r[l] = _mm512_load_ps(wrapped[l]);
            c[l] += 16;
            if (c[l] > RingLength) c[l] -= RingLength;
        }
        transpose16(r);
        for (int col = 0; col < 16; ++col) sum = _mm512_add_ps(sum, r[kRowOfColumn[col]]);
        i += 16;
    }
    _mm512_storeu_ps(total, sum);
    for (int l = 0; l < 16; ++l) {
        for (std::int32_t k = i; k < n; ++k) {
            total[l] = total[l] + X[c[l]];
            c[l] = c[l] + 1 > RingLength ? c[l] + 1 - RingLength : c[l] + 1;
        }
    }
}

bool wideSumsAllowed = true;

bool transposedTotalsAvailable() {
    static const bool available = __builtin_cpu_supports("avx512f");
    return available && wideSumsAllowed;
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Sums M realizations of n samples: realization r first advances p by tau,
// then n times p += s, wrapped by one subtraction of 28672 when above it,
// adding X[p]. Fills means[0..M-1] with total / n and returns their float sum.
float realizationMeans(const ExperimentState& st, std::int32_t p, std::int32_t M, std::int32_t n,
                       std::int64_t tau, std::int64_t s, Means& means) {
    const auto& X = st.SignalBuffer;
    float sum = 0;

    // While tau and s are not negative and tau + s stays within the ring, one
    // subtraction always lands where a full reduction would, so every
    // realization's start is known in advance and several realizations can
    // be summed side by side. Each sum still adds its samples in order.
    const bool lanes = tau >= 0 && s >= 0 && tau + s <= RingLength && p >= 0 && p <= RingLength && n >= 0;
    if (lanes && M > 0) {
        constexpr int Width = 8;
        std::int64_t start = p;  // p before realization r advances by tau
        std::int32_t r = 0;
#ifdef ESTLAB_TRANSPOSED_SUMS
        // Consecutive samples (s = 1) of sixteen realizations at a time.
        if (s == 1 && n >= 16 && transposedTotalsAvailable()) {
            X.requireRange(0, RingLength + 1);
            for (; M - r >= 16; r += 16) {
                std::int64_t next[16];
                float total[16];
                for (int l = 0; l < 16; ++l) {
                    const std::int64_t q = start + tau;
                    next[l] = q + 1 > RingLength ? q + 1 - RingLength : q + 1;
                    start = ringIndex(q + n);
                }
                transposedTotals(X.data(), next, n, total);
                for (int l = 0; l < 16; ++l) {
                    means[r + l] = toFloat32(divide(total[l], n));
                    sum = sum + means[r + l];
                }
            }
        }
#endif
        while (r < M) {
            const int width = std::min<std::int32_t>(Width, M - r);
            std::int64_t q[Width];
            float total[Width];
            for (int l = 0; l < width; ++l) {
                q[l] = start + tau;
                total[l] = 0;
                start = ringIndex(q[l] + static_cast<std::int64_t>(n) * s);
                if (n == 0) start = q[l];
            }
            X.requireRange(0, RingLength + 1);
            const float* x = X.data();
            for (std::int32_t i = 0; i < n; ++i) {
                for (int l = 0; l < width; ++l) {
                    std::int64_t k = q[l] + s;
                    k = k > RingLength ? k - RingLength : k;
                    q[l] = k;
                    total[l] = total[l] + x[k];
                }
            }
            for (int l = 0; l < width; ++l) {
                means[r + l] = toFloat32(divide(total[l], n));
                sum = sum + means[r + l];
            }
            r += width;
        }
        return sum;
    }

    std::int64_t q = p;
    for (std::int32_t r = 0; r < M; ++r) {
        q = checkedInt32(q + tau);
        float total = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            q = checkedInt32(q + s);
            if (q > RingLength) q -= RingLength;
            total = total + X[q];
        }
        means[r] = toFloat32(divide(total, n));
        sum = sum + means[r];
    }
    return sum;
}

// The RMS deviation of means[0..M-1] about their own mean, divisor M; the
// mean goes to GrandMean.
double spreadOf(ExperimentState& st, const Means& means, std::int32_t M, float sum) {
    const float mu = toFloat32(divide(sum, M));
    float q = 0;
    for (std::int32_t r = 0; r < M; ++r) {
        const double dev = static_cast<double>(means[r]) - mu;
        q = static_cast<float>(q + dev * dev);
    }
    // Squares of large deviations overflow the 32-bit sum.
    requireFinite(&q, 1);
    st.GrandMean = mu;
    const double ratio = divide(q, M);
    if (ratio < 0) throw ProcError("square root of a negative number");
    return std::sqrt(ratio);
}

void readCommon(ExperimentState& s, const StudyInputs& in) {
    s.CorrelationTime = textToInt16(in.TauText);
    s.SampleCount = textToInt16(in.NText);
    s.RealizationCount = textToInt16(in.MText);
}

// A study needs at least one realization of at least one sample; it stops
// before its first draw otherwise, and no point of it is stored.
void requireSizes(std::int32_t N, std::int32_t M) {
    if (N < 1 || M < 1) throw ProcError("N and M must be at least 1");
}

// The passes that only draw: only when the study has a pass after them to
// be stopped before; a study that would end first computes every pass.
std::int32_t drawnPasses(std::int32_t drawOnlyBefore, std::int32_t passes) {
    return drawOnlyBefore < passes ? drawOnlyBefore : 0;
}

std::int32_t randomStart(float u) { return static_cast<std::int32_t>(std::floor(static_cast<double>(StudyStartRange) * u)); }

}  // namespace

std::vector<float> StudySkoVsStep(ExperimentState& s, const StudyInputs& in, const BetweenPasses& between,
                                  std::int32_t drawOnlyBefore) {
    readCommon(s, in);
    std::vector<float> draws;
    auto means = std::make_unique<Means>();
    const std::int32_t N = s.SampleCount;
    const std::int32_t M = s.RealizationCount;
    requireSizes(N, M);
    const std::int32_t drawOnly = drawnPasses(drawOnlyBefore, StudyStepPoints);
    for (std::int32_t d = 0; d < StudyStepPoints; ++d) {
        if (between && !between()) break;
        const float u = s.Random.next();
        draws.push_back(u);
        if (d + 1 < drawOnly) continue;
        means->requireRange(0, std::max<std::int32_t>(M, 0));
        const float sum = realizationMeans(s, randomStart(u), M, N, s.CorrelationTime, d, *means);
        const double sigma = spreadOf(s, *means, M, sum);
        const std::int64_t index = s.MultiCurve == 1 ? checkedInt16(StudyResultIndex(s, true, d + 1)) : d;
        s.StudyResults[index] = sigma;
    }
    s.StepStudySampleCount = N;
    return draws;
}

std::vector<float> StudySkoVsN(ExperimentState& s, const StudyInputs& in, const BetweenPasses& between,
                               std::int32_t drawOnlyBefore) {
    readCommon(s, in);
    s.SampleStep = textToInt16(in.StepText);
    std::vector<float> draws;
    auto means = std::make_unique<Means>();
    const std::int32_t passes = s.SampleCount;
    requireSizes(passes, s.RealizationCount);
    // Point n is stored at entry n - 1: an N beyond the results buffer
    // would run every pass before failing at its end.
    if (passes > static_cast<std::int32_t>(LongBuffer)) throw ProcError("N above the points a study holds");
    const std::int16_t step = s.SampleStep;
    const std::int32_t drawOnly = drawnPasses(drawOnlyBefore, passes);
    for (std::int32_t n = 1; n <= passes; ++n) {
        if (between && !between()) break;
        if (n < drawOnly) {
            draws.push_back(s.Random.next());
            continue;
        }
        // A refused averaging run between the passes may have left any M.
        const std::int32_t M = s.RealizationCount;
        requireSizes(n, M);
        const float u = s.Random.next();
        draws.push_back(u);
        means->requireRange(0, std::max<std::int32_t>(M, 0));
        const float sum = realizationMeans(s, randomStart(u), M, n, s.CorrelationTime, s.SampleStep, *means);
        const double sigma = spreadOf(s, *means, M, sum);
        const std::int64_t index = s.MultiCurve == 1 ? checkedInt32(StudyResultIndex(s, false, n)) : n - 1;
        s.StudyResults[index] = sigma;
    }
    s.StudySampleCount = passes;
    s.StudyStep = step;
    return draws;
}

std::int64_t StudyResultIndex(const ExperimentState& s, bool againstStep, std::int32_t pass) {
    if (s.MultiCurve != 1) return pass - 1;
    const std::int64_t perCurve = againstStep ? StudyStepPoints : s.SampleCount;
    return (static_cast<std::int64_t>(s.CurveCount) - 1) * perCurve + pass - 1;
}

void AllowWideRegisterSums(bool allowed) {
#ifdef ESTLAB_TRANSPOSED_SUMS
    wideSumsAllowed = allowed;
#else
    (void)allowed;
#endif
}

}  // namespace estlab
