// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the result windows can have written on the bench after an action of a
// replayed journal (the chart's Label14, the coverage picture's Label10,
// Label3 and Label18), worked out again from the replayed bench, so that the
// journal's `shown` read-outs are checked like its other numbers.
//
// The coverage picture's geometry is the window's (its width in twips, which
// the journal does not hold), but what it shows does not depend on it beyond
// the 32-bit rounding of its twips: an interval covers the cursor, the cursor
// stands k half-bins from the true mean and lies over one bin or on the edge
// of two. So the read-outs are worked out in units of the value, and a
// rounding that the window's size could tip either way allows both results.
// The open window may also have drawn in full whenever its cursor was on the
// true mean (an activation draws anew), and a key that moves nothing draws
// again from what it drew last: each of those drawings is allowed.

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/journal.h"

namespace estlab {

class BenchModel;
struct BenchAnswer;

class ShownReadouts {
public:
    // After an action has been replayed on `model` and given `answer`: the
    // chart it drew, the coverage picture it closed, and the full drawing
    // of the coverage picture the bench now allows.
    void follow(BenchModel& model, const BenchAnswer& answer);

    // The first of `shown` that no drawing of the windows could have
    // written on `model` as it stands, if any.
    using Shown = std::array<std::optional<std::string>, WindowReadoutCount>;
    std::optional<WindowReadout> disagreeing(BenchModel& model, const Shown& shown) const;

private:
    // A full drawing of the coverage picture, in units of the value: the
    // estimates less the true mean and the intervals' half-width.
    struct Picture {
        std::vector<double> estimates;
        double halfWidth = 0;
        friend bool operator==(const Picture&, const Picture&) = default;
    };

    bool coveredShareAgrees(const ExperimentState& s, int steps, const std::string& text) const;

    std::optional<std::string> chartPoints_;  // Label14 of the chart drawn last, while it is open
    std::deque<Picture> pictures_;            // the full drawings allowed, the latest last
};

}  // namespace estlab
