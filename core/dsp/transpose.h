// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Register transposes for the loops that sum several rows side by side
// (the studies' realizations, the averaging's running totals): rows loaded
// one per register come out as columns, so that one vector addition adds
// the next value of every row. Only where the AVX2 path is built
// (vectorclones.h).

#include "core/dsp/vectorclones.h"

#if ESTLAB_SIMD_PATHS
#include <immintrin.h>

namespace estlab {

// Transposes 8 rows of 8 floats in registers: r[t] then holds value t of
// each row.
__attribute__((target("avx2"), always_inline)) inline void Transpose8x8(__m256* r) {
    __m256 a[8], b[8];
    for (int k = 0; k < 4; ++k) {
        a[2 * k] = _mm256_unpacklo_ps(r[2 * k], r[2 * k + 1]);      // 0 0 1 1 | 4 4 5 5
        a[2 * k + 1] = _mm256_unpackhi_ps(r[2 * k], r[2 * k + 1]);  // 2 2 3 3 | 6 6 7 7
    }
    for (int k = 0; k < 2; ++k) {
        for (int h = 0; h < 2; ++h) {
            b[4 * k + 2 * h] = _mm256_shuffle_ps(a[4 * k + h], a[4 * k + 2 + h], 0x44);
            b[4 * k + 2 * h + 1] = _mm256_shuffle_ps(a[4 * k + h], a[4 * k + 2 + h], 0xee);
        }
    }
    // b[0..3] and b[4..7]: values 0..3 of rows 0-3 and 4-7 in the low
    // halves, values 4..7 in the high ones.
    for (int t = 0; t < 4; ++t) {
        r[t] = _mm256_permute2f128_ps(b[t], b[4 + t], 0x20);
        r[4 + t] = _mm256_permute2f128_ps(b[t], b[4 + t], 0x31);
    }
}

}  // namespace estlab
#endif
