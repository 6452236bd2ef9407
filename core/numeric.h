#pragma once
// Rounding and range rules shared by every computation.

#include <cmath>
#include <cstdint>
#include <limits>

#include "errors.h"

namespace estlab {

// Nearest integer, halves to the even neighbour.
inline double roundHalfEven(double x) {
    double r = std::round(x);  // halves away from zero
    if (std::fabs(x - std::trunc(x)) == 0.5) r = 2.0 * std::round(x / 2.0);
    return r;
}

template <typename Int>
Int toIntChecked(double x) {
    if (std::isnan(x)) throw ProcError("not a number");
    double r = roundHalfEven(x);
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max())) {
        throw ProcError("overflow");
    }
    return static_cast<Int>(r);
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

inline std::int32_t checkedInt32(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        throw ProcError("32-bit overflow");
    }
    return static_cast<std::int32_t>(v);
}

// A 64-bit value stored into a 32-bit float; an error when it does not fit.
inline float toFloat32(double x) {
    if (std::isfinite(x) && std::fabs(x) > static_cast<double>(std::numeric_limits<float>::max())) {
        // Values that round down to FLT_MAX still fit.
        if (std::fabs(x) >= 0x1.ffffffp127) throw ProcError("float overflow");
    }
    return static_cast<float>(x);
}

// a / b; a zero divisor is an error, never an infinity.
inline double divide(double a, double b) {
    if (b == 0.0) throw ProcError("division by zero");
    return a / b;
}

}  // namespace estlab
