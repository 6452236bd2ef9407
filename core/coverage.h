// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a realization's confidence interval covers a value: the rule of
// the coverage picture, which counts and colours the covering intervals, and
// of its data export, which lists them.

#include <cmath>

namespace estlab {

// The interval estimate ± halfWidth covers the value when the value lies
// strictly inside it: an end exactly on the value does not cover it. The
// three numbers are compared in double, where the difference of two floats
// is exact; a float difference could round onto the half-width.
inline bool IntervalCovers(float estimate, float halfWidth, float value) {
    return std::fabs(static_cast<double>(value) - static_cast<double>(estimate)) < static_cast<double>(halfWidth);
}

}  // namespace estlab
