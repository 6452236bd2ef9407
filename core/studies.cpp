// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/studies.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/averaging.h"
#include "core/dsp/transpose.h"
#include "core/dsp/vectorclones.h"
#include "core/errors.h"
#include "core/numeric.h"
#include "core/numtext.h"

#if ESTLAB_SIMD_PATHS
#include <immintrin.h>
#define ESTLAB_TRANSPOSED_SUMS 1
#elif defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define ESTLAB_TRANSPOSED_SUMS 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define ESTLAB_TRANSPOSED_SUMS 1
#endif

namespace estlab {

namespace {

using Means = CheckedBuffer<float, ShortBuffer>;

#ifdef ESTLAB_TRANSPOSED_SUMS
// The study against N at step 1 sums sixteen realizations side by side:
// blocks of W consecutive samples of the sixteen rows are loaded row by
// row, transposed in registers, and their columns added in sample order, so
// every total still adds its own samples one at a time, in order, as
// 32-bit floats. W is 16 with AVX-512 (one 16 x 16 transpose), 8 with AVX2
// (two 8 x 8), 4 on the baseline and in WebAssembly (four 4 x 4).

// Adds `blocks` whole blocks: row l's block b is row[l][W*b .. W*b + W-1].
using AddBlocks = void (*)(float* total, const float* const* row, std::int64_t blocks);
// Adds the first `columns` samples of one block of W (all W are read).
using AddColumns = void (*)(float* total, const float* const* row, int columns);

// 4 x 4 blocks in 128-bit vectors, the baseline of x86-64 and WebAssembly.
#if defined(__wasm_simd128__)
using Vec4 = v128_t;
inline Vec4 load4(const float* p) { return wasm_v128_load(p); }
inline void store4(float* p, Vec4 v) { wasm_v128_store(p, v); }
inline Vec4 add4(Vec4 a, Vec4 b) { return wasm_f32x4_add(a, b); }
inline void transpose4(Vec4& a, Vec4& b, Vec4& c, Vec4& d) {
    const v128_t ab01 = wasm_i32x4_shuffle(a, b, 0, 4, 1, 5), ab23 = wasm_i32x4_shuffle(a, b, 2, 6, 3, 7);
    const v128_t cd01 = wasm_i32x4_shuffle(c, d, 0, 4, 1, 5), cd23 = wasm_i32x4_shuffle(c, d, 2, 6, 3, 7);
    a = wasm_i64x2_shuffle(ab01, cd01, 0, 2);
    b = wasm_i64x2_shuffle(ab01, cd01, 1, 3);
    c = wasm_i64x2_shuffle(ab23, cd23, 0, 2);
    d = wasm_i64x2_shuffle(ab23, cd23, 1, 3);
}
#else
using Vec4 = __m128;
inline Vec4 load4(const float* p) { return _mm_loadu_ps(p); }
inline void store4(float* p, Vec4 v) { _mm_storeu_ps(p, v); }
inline Vec4 add4(Vec4 a, Vec4 b) { return _mm_add_ps(a, b); }
inline void transpose4(Vec4& a, Vec4& b, Vec4& c, Vec4& d) { _MM_TRANSPOSE4_PS(a, b, c, d); }
#endif

// One block of group g (rows 4g .. 4g+3), transposed: r[t] holds sample t.
inline void block4(const float* const* row, int g, std::int64_t offset, Vec4* r) {
    for (int k = 0; k < 4; ++k) r[k] = load4(row[4 * g + k] + offset);
    transpose4(r[0], r[1], r[2], r[3]);
}

void addBlocks4(float* total, const float* const* row, std::int64_t blocks) {
    Vec4 sum[4] = {load4(total), load4(total + 4), load4(total + 8), load4(total + 12)};
    for (std::int64_t b = 0; b < blocks; ++b) {
        for (int g = 0; g < 4; ++g) {
            Vec4 r[4];
            block4(row, g, 4 * b, r);
            for (int t = 0; t < 4; ++t) sum[g] = add4(sum[g], r[t]);
        }
    }
    for (int g = 0; g < 4; ++g) store4(total + 4 * g, sum[g]);
}

void addColumns4(float* total, const float* const* row, int columns) {
    for (int g = 0; g < 4; ++g) {
        Vec4 sum = load4(total + 4 * g), r[4];
        block4(row, g, 0, r);
        for (int t = 0; t < columns; ++t) sum = add4(sum, r[t]);
        store4(total + 4 * g, sum);
    }
}

#if ESTLAB_SIMD_PATHS
// GCC 12's own AVX-512 headers trip this warning (its bug 105593).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

__attribute__((target("avx2"), always_inline)) inline void block8(const float* const* row, int g, std::int64_t offset,
                                                                  __m256* r) {
    for (int k = 0; k < 8; ++k) r[k] = _mm256_loadu_ps(row[8 * g + k] + offset);
    Transpose8x8(r);
}

__attribute__((target("avx2"))) void addBlocks8(float* total, const float* const* row, std::int64_t blocks) {
    __m256 sum[2] = {_mm256_loadu_ps(total), _mm256_loadu_ps(total + 8)};
    for (std::int64_t b = 0; b < blocks; ++b) {
        for (int g = 0; g < 2; ++g) {
            __m256 r[8];
            block8(row, g, 8 * b, r);
            for (int t = 0; t < 8; ++t) sum[g] = _mm256_add_ps(sum[g], r[t]);
        }
    }
    _mm256_storeu_ps(total, sum[0]);
    _mm256_storeu_ps(total + 8, sum[1]);
}

__attribute__((target("avx2"))) void addColumns8(float* total, const float* const* row, int columns) {
    for (int g = 0; g < 2; ++g) {
        __m256 sum = _mm256_loadu_ps(total + 8 * g), r[8];
        block8(row, g, 0, r);
        for (int t = 0; t < columns; ++t) sum = _mm256_add_ps(sum, r[t]);
        _mm256_storeu_ps(total + 8 * g, sum);
    }
}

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

__attribute__((target("avx512f"))) void addBlocks16(float* total, const float* const* row, std::int64_t blocks) {
    __m512 sum = _mm512_loadu_ps(total);
    for (std::int64_t b = 0; b < blocks; ++b) {
        __m512 r[16];
        for (int l = 0; l < 16; ++l) r[l] = _mm512_loadu_ps(row[l] + 16 * b);
        transpose16(r);
        for (int col = 0; col < 16; ++col) sum = _mm512_add_ps(sum, r[kRowOfColumn[col]]);
    }
    _mm512_storeu_ps(total, sum);
}

__attribute__((target("avx512f"))) void addColumns16(float* total, const float* const* row, int columns) {
    __m512 sum = _mm512_loadu_ps(total), r[16];
    for (int l = 0; l < 16; ++l) r[l] = _mm512_loadu_ps(row[l]);
    transpose16(r);
    for (int col = 0; col < columns; ++col) sum = _mm512_add_ps(sum, r[kRowOfColumn[col]]);
    _mm512_storeu_ps(total, sum);
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Sixteen realizations of n >= 1 consecutive ring samples: next[l] is the
// ring index (1..28672) of realization l's first sample. Rows are read in
// place; a row whose block runs past the ring end is gathered first, and
// the samples after the last whole block are added as part of one.
template <int W>
void transposedTotalsOf(AddBlocks addBlocks, AddColumns addColumns, const float* X, const std::int64_t* next,
                        std::int32_t n, float* total) {
    std::int64_t c[16];
    std::copy(next, next + 16, c);
    std::fill(total, total + 16, 0.0f);
    alignas(64) float wrapped[16][W];
    const float* row[16];
    std::int32_t i = 0;
    while (i < n) {
        // Whole blocks every row can take before one of them reaches the
        // ring end.
        std::int64_t blocks = (n - i) / W;
        for (int l = 0; l < 16; ++l) {
            const std::int64_t inPlace = c[l] + W - 1 <= RingLength ? (RingLength - (W - 1) - c[l]) / W + 1 : 0;
            blocks = std::min(blocks, inPlace);
        }
        if (blocks > 0) {
            for (int l = 0; l < 16; ++l) row[l] = X + c[l];
            addBlocks(total, row, blocks);
            i += static_cast<std::int32_t>(W * blocks);
            for (int l = 0; l < 16; ++l) {
                c[l] += W * blocks;
                if (c[l] > RingLength) c[l] -= RingLength;
            }
            continue;
        }
        const int columns = std::min<std::int32_t>(W, n - i);
        for (int l = 0; l < 16; ++l) {
            if (c[l] + W - 1 <= RingLength) {
                row[l] = X + c[l];
            } else {
                for (int t = 0; t < W; ++t) {
                    const std::int64_t k = c[l] + t <= RingLength ? c[l] + t : c[l] + t - RingLength;
                    wrapped[l][t] = t < columns ? X[k] : 0.0f;
                }
                row[l] = wrapped[l];
            }
            c[l] += columns;
            if (c[l] > RingLength) c[l] -= RingLength;
        }
        if (columns == W) {
            addBlocks(total, row, 1);
        } else {
            addColumns(total, row, columns);
        }
        i += columns;
    }
}

void transposedTotals(const float* X, const std::int64_t* next, std::int32_t n, float* total) {
#if ESTLAB_SIMD_PATHS
    switch (ActiveSimdPath()) {
    case SimdPath::Avx512:
        return transposedTotalsOf<16>(addBlocks16, addColumns16, X, next, n, total);
    case SimdPath::Avx2:
        return transposedTotalsOf<8>(addBlocks8, addColumns8, X, next, n, total);
    default:
        break;
    }
#endif
    transposedTotalsOf<4>(addBlocks4, addColumns4, X, next, n, total);
}
#endif

// W realizations of n samples s apart, side by side in scalar registers:
// first[l] is realization l's index before its first sample. Each sample is
// index += s, less 28672 once when above it; between the wraps the indices
// are plain strides, so the loop only reads and adds, and each total adds
// its own samples in order. The compiler is kept from packing some of the W
// sums into a vector: the samples would have to be inserted one by one,
// which costs more than the scalar additions it would save.
template <int W>
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-slp-vectorize")))
#endif
void stridedTotals(const float* x, const std::int64_t* first, std::int32_t n, std::int64_t s, float* total) {
    // Samples a realization takes from index c before one wraps.
    auto beforeWrap = [s](std::int64_t c) -> std::int64_t {
        if (c + s > RingLength) return 0;
        return s == 0 ? std::numeric_limits<std::int32_t>::max() : (RingLength - c) / s;
    };
    std::int64_t c[W], left[W];
    float t[W];
    for (int l = 0; l < W; ++l) {
        c[l] = first[l];
        left[l] = beforeWrap(c[l]);
        t[l] = 0;
    }
    std::int32_t i = 0;
    while (i < n) {
        std::int64_t run = n - i;
        for (int l = 0; l < W; ++l) run = std::min(run, left[l]);
        if (run > 0) {
            const float* base[W];
            for (int l = 0; l < W; ++l) base[l] = x + c[l];
            for (std::int64_t k = 1; k <= run; ++k) {
                const std::int64_t o = k * s;
                for (int l = 0; l < W; ++l) t[l] = t[l] + base[l][o];
            }
            for (int l = 0; l < W; ++l) {
                c[l] += run * s;
                left[l] -= run;
            }
            i += static_cast<std::int32_t>(run);
            continue;
        }
        // One sample each: some realization wraps round the ring end.
        for (int l = 0; l < W; ++l) {
            c[l] += s;
            if (c[l] > RingLength) {
                c[l] -= RingLength;
                left[l] = beforeWrap(c[l]);
            } else {
                --left[l];
            }
            t[l] = t[l] + x[c[l]];
        }
        ++i;
    }
    std::copy(t, t + W, total);
}

// means[l] = total[l] / n rounded to a float, as toFloat32(divide(...))
// gives it: a finite total divided by n >= 1 always fits a float, so only a
// non-finite total or n = 0 take the checked division, which fails.
void meansOf(const float* total, std::int32_t count, std::int32_t n, float* means) {
    bool finite = n >= 1;
    for (std::int32_t l = 0; l < count; ++l) finite &= std::isfinite(total[l]);
    if (!finite) {
        for (std::int32_t l = 0; l < count; ++l) means[l] = toFloat32(divide(total[l], n));
        return;
    }
    for (std::int32_t l = 0; l < count; ++l) means[l] = static_cast<float>(static_cast<double>(total[l]) / n);
}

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
        X.requireRange(0, RingLength + 1);
#ifdef ESTLAB_TRANSPOSED_SUMS
        // Consecutive samples (s = 1) of sixteen realizations at a time.
        if (s == 1 && n >= 1) {
            for (; M - r >= 16; r += 16) {
                std::int64_t next[16];
                float total[16];
                for (int l = 0; l < 16; ++l) {
                    const std::int64_t q = start + tau;
                    next[l] = q + 1 > RingLength ? q + 1 - RingLength : q + 1;
                    start = ringIndex(q + n);
                }
                transposedTotals(X.data(), next, n, total);
                meansOf(total, 16, n, &means[r]);
                for (int l = 0; l < 16; ++l) sum = sum + means[r + l];
            }
        }
#endif
        // The other realizations, eight at a time, taken in the order of
        // where they start in the ring rather than one after another: eight
        // that start close together stride through the same cache lines one
        // after another, where eight consecutive ones would each bring in
        // lines of their own (every sample a line of its own at the larger
        // steps). Each total is the same whichever realizations it is summed
        // beside; the means are added in the realizations' order.
        struct Strided {
            std::int64_t first[ShortBuffer];
            std::int32_t order[ShortBuffer];
            float total[ShortBuffer];
        };
        static thread_local Strided strided;
        means.requireRange(0, M);
        const std::int32_t rest = M - r;
        for (std::int32_t k = 0; k < rest; ++k) {
            const std::int64_t q = start + tau;
            strided.first[k] = q;
            start = ringIndex(q + static_cast<std::int64_t>(n) * s);
            if (n == 0) start = q;
        }
        // A counting sort by 64-sample stretch of the starts (0 .. 2 x 28672),
        // worth its pass over the stretches only for several groups of eight.
        if (rest >= 2 * Width) {
            constexpr int Stretches = 2 * RingLength / 64 + 1;
            static thread_local std::int32_t bucket[Stretches + 1];
            std::fill(bucket, bucket + Stretches + 1, 0);
            for (std::int32_t k = 0; k < rest; ++k) ++bucket[strided.first[k] / 64 + 1];
            for (int b = 0; b < Stretches; ++b) bucket[b + 1] += bucket[b];
            for (std::int32_t k = 0; k < rest; ++k) strided.order[bucket[strided.first[k] / 64]++] = k;
        } else {
            for (std::int32_t k = 0; k < rest; ++k) strided.order[k] = k;
        }
        std::int32_t k = 0;
        for (; rest - k >= Width; k += Width) {
            std::int64_t q[Width];
            float total[Width];
            for (int l = 0; l < Width; ++l) q[l] = strided.first[strided.order[k + l]];
            stridedTotals<Width>(X.data(), q, n, s, total);
            for (int l = 0; l < Width; ++l) strided.total[strided.order[k + l]] = total[l];
        }
        for (; k < rest; ++k) {
            const std::int32_t o = strided.order[k];
            stridedTotals<1>(X.data(), &strided.first[o], n, s, &strided.total[o]);
        }
        if (rest > 0) meansOf(strided.total, rest, n, &means[r]);
        for (std::int32_t l = 0; l < rest; ++l) sum = sum + means[r + l];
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

}  // namespace estlab
