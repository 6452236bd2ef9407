// SPDX-License-Identifier: GPL-3.0-or-later
// The rule by which a realization's interval covers a value, shared by the
// coverage picture and its data export.

#include <gtest/gtest.h>

#include <cmath>

#include "core/coverage.h"

namespace estlab {
namespace {

TEST(IntervalCovers, ValueStrictlyInsideTheIntervalIsCovered) {
    struct Case {
        float estimate, halfWidth, value;
        bool covered;
    };
    const Case cases[] = {
        {10.0f, 2.0f, 11.0f, true},   // |11 - 10| = 1 < 2
        {10.0f, 2.0f, 8.5f, true},    // below the estimate: 1.5 < 2
        {10.0f, 2.0f, 10.0f, true},   // on the estimate itself
        {10.0f, 2.0f, 12.0f, false},  // on the upper end: 2 is not below 2
        {10.0f, 2.0f, 8.0f, false},   // on the lower end
        {10.0f, 2.0f, 13.0f, false},  // outside
        {10.0f, 2.0f, std::nextafter(12.0f, 0.0f), true},  // one float below the end
        {10.0f, 0.0f, 10.0f, false},  // an interval of no width covers nothing
        {-3.0f, 1.5f, -4.0f, true},   // negative values: 1 < 1.5
        {-3.0f, 1.5f, -1.5f, false},  // 1.5 is not below 1.5
        // 3000 - 0.0001 lies less than half a float step below 3000: worked
        // in floats the difference would round to the half-width and the
        // interval would not count; the picture counts it.
        {0.0001f, 3000.0f, 3000.0f, true},
        {3000.0f, 3000.0f, 0.0001f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.estimate << " ± " << c.halfWidth << " against " << c.value);
        EXPECT_EQ(IntervalCovers(c.estimate, c.halfWidth, c.value), c.covered);
    }
}

}  // namespace
}  // namespace estlab
