// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's peak rate of 32-bit additions on each path, the yardstick of
// scripts/bench's limits: additions of operands read from the first-level
// cache into eight independent register sums, one value per addition
// (scalar), or 4, 8 or 16 (the baseline's SSE2, AVX2, AVX-512). The
// program's loops read every operand they add, so this is the rate they
// could reach at best. Reported as the counter "additions_per_s". The
// "Unaligned" ones read their operands one value past a 64-byte line start,
// as a sliding sum does at most of its offsets: each wide load then takes
// two cache lines.
#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <cstdint>
#include <vector>

#include "core/dsp/simdpath.h"

using namespace estlab;

namespace {

constexpr int kValues = 2048;  // 8 KB: within any first-level cache
constexpr int kRounds = 64;

// Scalar sums: the vectorizers are kept out, so each addition is one value.
__attribute__((optimize("no-tree-vectorize", "no-tree-slp-vectorize"), noinline)) float scalarSums(const float* x) {
    float a[8] = {};
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kValues; i += 8) {
            for (int k = 0; k < 8; ++k) a[k] = a[k] + x[i + k];
        }
    }
    return a[0] + a[1] + a[2] + a[3] + a[4] + a[5] + a[6] + a[7];
}

__attribute__((noinline)) float sseSums(const float* x) {
    __m128 a[8];
    for (auto& v : a) v = _mm_setzero_ps();
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kValues; i += 32) {
            for (int k = 0; k < 8; ++k) a[k] = _mm_add_ps(a[k], _mm_loadu_ps(x + i + 4 * k));
        }
    }
    for (int k = 1; k < 8; ++k) a[0] = _mm_add_ps(a[0], a[k]);
    return _mm_cvtss_f32(a[0]);
}

__attribute__((target("avx2"), noinline)) float avx2Sums(const float* x) {
    __m256 a[8];
    for (auto& v : a) v = _mm256_setzero_ps();
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kValues; i += 64) {
            for (int k = 0; k < 8; ++k) a[k] = _mm256_add_ps(a[k], _mm256_loadu_ps(x + i + 8 * k));
        }
    }
    for (int k = 1; k < 8; ++k) a[0] = _mm256_add_ps(a[0], a[k]);
    return _mm256_cvtss_f32(a[0]);
}

// GCC 12's own AVX-512 headers trip this warning (its bug 105593).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f"), noinline)) float avx512Sums(const float* x) {
    __m512 a[8];
    for (auto& v : a) v = _mm512_setzero_ps();
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kValues; i += 128) {
            for (int k = 0; k < 8; ++k) a[k] = _mm512_add_ps(a[k], _mm512_loadu_ps(x + i + 16 * k));
        }
    }
    for (int k = 1; k < 8; ++k) a[0] = _mm512_add_ps(a[0], a[k]);
    return _mm512_reduce_add_ps(a[0]);
}
#pragma GCC diagnostic pop

void peak(benchmark::State& bs, float (*sums)(const float*), int offset) {
    std::vector<float> storage(kValues + 16 + 1, 1.0f / 1024);
    // The first 64-byte boundary in the storage, then the offset.
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    const float* x = storage.data() + ((64 - address % 64) % 64) / sizeof(float) + offset;
    for (auto _ : bs) benchmark::DoNotOptimize(sums(x));
    bs.counters["additions_per_s"] =
        benchmark::Counter(static_cast<double>(kValues) * kRounds, benchmark::Counter::kIsIterationInvariantRate);
}

// Only the paths this processor runs are measured (a benchmark that cannot
// run would count as failed).
const bool registered = [] {
    struct Peak {
        const char* name;
        float (*sums)(const float*);
        SimdPath path;
        int offset;
    };
    const Peak peaks[] = {
        {"BM_PeakAdditionsScalar", scalarSums, SimdPath::Baseline, 0},
        {"BM_PeakAdditionsBaseline", sseSums, SimdPath::Baseline, 0},
        {"BM_PeakAdditionsAvx2", avx2Sums, SimdPath::Avx2, 0},
        {"BM_PeakAdditionsAvx512", avx512Sums, SimdPath::Avx512, 0},
        {"BM_PeakAdditionsBaselineUnaligned", sseSums, SimdPath::Baseline, 1},
        {"BM_PeakAdditionsAvx2Unaligned", avx2Sums, SimdPath::Avx2, 1},
        {"BM_PeakAdditionsAvx512Unaligned", avx512Sums, SimdPath::Avx512, 1},
    };
    for (const Peak& p : peaks) {
        if (!SimdPathRuns(p.path)) continue;
        benchmark::RegisterBenchmark(p.name, [p](benchmark::State& bs) { peak(bs, p.sums, p.offset); })
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
