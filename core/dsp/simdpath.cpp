// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/simdpath.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/dsp/vectorclones.h"

namespace estlab {

namespace {

SimdPath widestRunning() {
    for (SimdPath path : {SimdPath::Avx512, SimdPath::Avx2}) {
        if (SimdPathRuns(path)) return path;
    }
    return SimdPath::Baseline;
}

SimdPath fromEnvironment() {
    const char* value = std::getenv("ESTLAB_SIMD");
    if (value == nullptr || *value == '\0') return widestRunning();
    const std::optional<SimdPath> named = SimdPathNamed(value);
    if (named && SimdPathRuns(*named)) return *named;
    const SimdPath taken = widestRunning();
    std::fprintf(stderr, "estlab: ESTLAB_SIMD=%s %s; the loops take %.*s\n", value,
                 named ? "is a path this processor or build does not run" : "names no path (baseline, avx2, avx512)",
                 static_cast<int>(SimdPathName(taken).size()), SimdPathName(taken).data());
    return taken;
}

// -1 until the first question, then the path's number. The loops ask once
// per call, so a relaxed load is all they pay.
std::atomic<int> chosen{-1};

}  // namespace

bool SimdPathRuns(SimdPath path) {
    switch (path) {
    case SimdPath::Baseline:
        return true;
#if ESTLAB_SIMD_PATHS
    // Asked from static constructors too (the benchmarks'), before the
    // run-time library has looked at the processor itself.
    case SimdPath::Avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    case SimdPath::Avx512:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f");
#endif
    default:
        return false;
    }
}

SimdPath ActiveSimdPath() {
    int path = chosen.load(std::memory_order_relaxed);
    if (path < 0) {
        static const SimdPath initial = fromEnvironment();
        int unset = -1;
        chosen.compare_exchange_strong(unset, static_cast<int>(initial));
        path = chosen.load(std::memory_order_relaxed);
    }
    return static_cast<SimdPath>(path);
}

bool SetSimdPath(SimdPath path) {
    if (!SimdPathRuns(path)) return false;
    ActiveSimdPath();  // the variable's word, if any, is said now and not later
    chosen.store(static_cast<int>(path), std::memory_order_relaxed);
    return true;
}

std::string_view SimdPathName(SimdPath path) {
    switch (path) {
    case SimdPath::Avx2:
        return "avx2";
    case SimdPath::Avx512:
        return "avx512";
    default:
        return "baseline";
    }
}

std::optional<SimdPath> SimdPathNamed(std::string_view name) {
    for (SimdPath path : AllSimdPaths) {
        if (SimdPathName(path) == name) return path;
    }
    return std::nullopt;
}

}  // namespace estlab
