// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which instruction set the inner loops run on. Every loop that has wider
// versions (vectorclones.h, the studies' transposed sums) asks here, so one
// setting moves them all: by default the widest path the processor runs;
// the environment variable ESTLAB_SIMD (baseline, avx2 or avx512) forces a
// narrower one, so that one machine can measure and test every path. All
// paths give the same floats.

#include <optional>
#include <string_view>

namespace estlab {

enum class SimdPath {
    Baseline,  // x86-64's SSE2 (in WebAssembly its 128-bit SIMD; elsewhere plain C++)
    Avx2,
    Avx512,    // AVX-512F
};

inline constexpr SimdPath AllSimdPaths[] = {SimdPath::Baseline, SimdPath::Avx2, SimdPath::Avx512};

// Whether this build has the path and this processor runs it. Only x86-64
// builds with GCC or clang have the wider ones (and not with
// ESTLAB_VECTOR_CLONES=OFF); the baseline always runs.
bool SimdPathRuns(SimdPath path);

// The path the loops take now: the one last set, else the one ESTLAB_SIMD
// names if it runs (a name it does not know, or a path the processor lacks,
// is said once on the standard error and the widest path taken), else the
// widest that runs.
SimdPath ActiveSimdPath();

// Takes `path` from now on, whatever ESTLAB_SIMD says; a path that does not
// run is refused with false. For the tests and the benchmarks.
bool SetSimdPath(SimdPath path);

// "baseline", "avx2", "avx512": the variable's values.
std::string_view SimdPathName(SimdPath path);
std::optional<SimdPath> SimdPathNamed(std::string_view name);

}  // namespace estlab
