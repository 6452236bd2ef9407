// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rounding and range rules shared by every computation.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/errors.h"

namespace estlab {

// Nearest integer, halves to the even neighbour: rint in the default
// rounding mode, which the program never changes (and which the compiler
// expands inline, unlike round).
inline double roundHalfEven(double x) { return std::rint(x); }

// Kept out of line so the checks that call it stay small enough to inline
// into the loops that convert every sample.
[[noreturn, gnu::cold, gnu::noinline]] inline void failComputation(const char* what) { throw ProcError(what); }

template <typename Int>
Int toIntChecked(double x) {
    if (std::isnan(x)) failComputation("not a number");
    double r = roundHalfEven(x);
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max())) {
        failComputation("overflow");
    }
    return static_cast<Int>(r);
}

// toInt16 without leaving floating point: the rounded value, checked for the
// 16-bit range, as the double it is exactly. For chains of conversions where
// each result feeds the next sum.
inline double toInt16Value(double x) {
    if (std::isnan(x)) failComputation("not a number");
    const double r = roundHalfEven(x);
    if (r < -32768.0 || r > 32767.0) failComputation("overflow");
    return r;
}

// A float rounded half to even into a 16-bit or 32-bit integer; an error
// outside the range.
inline std::int16_t toInt16(double x) { return toIntChecked<std::int16_t>(x); }
inline std::int32_t toInt32(double x) { return toIntChecked<std::int32_t>(x); }

// An integer result (a count or a product) that must fit 16 bits.
inline std::int16_t checkedInt16(std::int64_t v) {
    if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max()) {
        throw ProcError("16-bit overflow");
    }
    return static_cast<std::int16_t>(v);
}

// A count for PointCount that saturates at the 16-bit limits instead (sizes
// that large can come only from typed values far beyond any accepted run).
inline std::int16_t saturatedInt16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

inline std::int32_t checkedInt32(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        throw ProcError("32-bit overflow");
    }
    return static_cast<std::int32_t>(v);
}

// A 64-bit value stored into a 32-bit float; an error when it does not fit
// or is no finite number (a sum that overflowed on the way).
inline float toFloat32(double x) {
    if (!std::isfinite(x)) failComputation("not a finite number");
    if (std::fabs(x) > static_cast<double>(std::numeric_limits<float>::max())) {
        // Values that round down to FLT_MAX still fit.
        if (std::fabs(x) >= 0x1.ffffffp127) throw ProcError("float overflow");
    }
    return static_cast<float>(x);
}

// An error unless every one of the n values is finite: 32-bit sums and
// squares that overflowed. Checked once after the loop that makes them, so
// that loop stays as it is.
inline void requireFinite(const float* values, std::int64_t n) {
    bool finite = true;
    for (std::int64_t i = 0; i < n; ++i) finite &= std::isfinite(values[i]);
    if (!finite) failComputation("not a finite number");
}

// The largest magnitude of a value given from outside (a loaded sample, the
// true mean): 30720 of them, the most any run sums (M*N), add up to at most
// 3.08e38 and stay below the largest float, 3.40e38. A larger value is
// refused where it is read, since sums of it could leave the float range.
inline constexpr float MaxInputMagnitude = 1e34f;

// a / b; a zero divisor is an error, never an infinity.
inline double divide(double a, double b) {
    if (b == 0.0) throw ProcError("division by zero");
    return a / b;
}

}  // namespace estlab
