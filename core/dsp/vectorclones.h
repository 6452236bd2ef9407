// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inner loops compiled three times, for AVX-512, AVX2 and the baseline
// x86-64, the version taken at each call being the path ActiveSimdPath()
// names (core/dsp/simdpath.h: the widest the processor runs, or the one
// ESTLAB_SIMD forces). The loops are element by element and built without
// fused multiply-add, so every version gives the same floats. A loop is
// written once as a body and its versions made from it:
//
//   ESTLAB_VECTOR_BODY void scaleBody(float* v, int n) { ... }
//   ESTLAB_VECTOR_CLONES(scale, (float* v, int n), (v, n))
//
// which defines `void scale(float* v, int n)`. A loop that wants each
// path's own shape (a tile of sums that fits its registers) gives three
// bodies, scaleAvx512Body, scaleAvx2Body and scaleBody, to
// ESTLAB_VECTOR_VERSIONS(scale, (float* v, int n), (v, n)). Configuring with
// ESTLAB_VECTOR_CLONES=OFF keeps the baseline only. Windows builds keep it
// too: GCC there does not align the stack for the wider registers.

#include "core/dsp/simdpath.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32) && \
    !defined(ESTLAB_NO_VECTOR_CLONES)
#define ESTLAB_SIMD_PATHS 1
#else
#define ESTLAB_SIMD_PATHS 0
#endif

#define ESTLAB_VECTOR_BODY __attribute__((always_inline)) inline

#if ESTLAB_SIMD_PATHS
#define ESTLAB_VECTOR_VERSIONS(name, params, args)                                          \
    __attribute__((target("avx512f"))) void name##Avx512 params { name##Avx512Body args; } \
    __attribute__((target("avx2"))) void name##Avx2 params { name##Avx2Body args; }        \
    void name params {                                                                      \
        switch (::estlab::ActiveSimdPath()) {                                               \
        case ::estlab::SimdPath::Avx512:                                                    \
            name##Avx512 args;                                                              \
            return;                                                                         \
        case ::estlab::SimdPath::Avx2:                                                      \
            name##Avx2 args;                                                                \
            return;                                                                         \
        default:                                                                            \
            name##Body args;                                                                \
        }                                                                                   \
    }
#else
#define ESTLAB_VECTOR_VERSIONS(name, params, args) \
    void name params { name##Body args; }
#endif

// One body for every path.
#if ESTLAB_SIMD_PATHS
#define ESTLAB_VECTOR_CLONES(name, params, args)                         \
    ESTLAB_VECTOR_BODY void name##Avx512Body params { name##Body args; } \
    ESTLAB_VECTOR_BODY void name##Avx2Body params { name##Body args; }   \
    ESTLAB_VECTOR_VERSIONS(name, params, args)
#else
#define ESTLAB_VECTOR_CLONES(name, params, args) ESTLAB_VECTOR_VERSIONS(name, params, args)
#endif
