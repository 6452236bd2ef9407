// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the adapters plan their FFTs (an implementation detail of core/dsp/).

#include <fftw3.h>

#include <mutex>

namespace estlab {

// FFTW_ESTIMATE picks a plan by rule, never by timing, so the same size gets
// the same plan on every run. FFTW_NO_SIMD keeps its vector kernels out: they
// add in another order than the scalar ones, so a processor with AVX, one
// without, and the WebAssembly build (a scalar FFTW) would round differently.
// With scalar kernels the desktop program, estlab-cli and the browser give
// the same signal and spectra bit for bit.
inline constexpr unsigned kPlanFlags = FFTW_ESTIMATE | FFTW_NO_SIMD;

// FFTW's planner is not thread-safe (its execution is): every plan is made
// and destroyed under this lock, and each thread keeps plans of its own, so
// that journals can be marked on several threads at once.
inline std::mutex& FftwPlannerLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace estlab
