// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The replay of a journal on a new bench model: each entry acted again and
// checked against what the journal recorded (core/journal.h), so that a
// journal opened or marked is the bench the student left.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "core/journal.h"

namespace estlab {

class BenchModel;

// Where a replay parted from what the journal recorded, or would pass its
// bounds.
struct ReplayMismatch {
    ReplayMismatch(std::optional<std::size_t> at, std::string whatDiffers, std::string why = {})
        : entry(at), what(std::move(whatDiffers)), reason(std::move(why)) {}

    std::optional<std::size_t> entry;  // the entry's index; empty for the start
    std::string what;
    // Why the command failed where the journal recorded it done, as its
    // answer says it (BenchAnswer::reason: a coefficient file that could not
    // be read); the start-up's, when the bench generated no signal since it.
    // Empty otherwise.
    std::string reason;
};

// What a replay may compute, so that a crafted journal cannot keep a reader
// of many journals busy for long (the file's own bounds, core/journalfile.h,
// leave the costly actions to the replay). Unbounded by default.
struct ReplayBounds {
    // Generations, averagings and studies, counted before anything is run.
    std::size_t commands = std::numeric_limits<std::size_t>::max();
    // The samples the studies' passes read in all, counted before each pass
    // as it is about to run: M·N a pass of the study against the step, M·n
    // pass n of the study against N (a pass that fails at once reads none).
    std::int64_t studySamples = std::numeric_limits<std::int64_t>::max();
};

// Called after each entry has been replayed, with its index. An entry taken
// during a study is reported before the study's own, which ends after it.
using ReplayStep = std::function<void(std::size_t entry)>;

// Starts the model up from the journal's start and replays its entries; the
// first place where the replay does not give what the journal recorded (an
// edited number, a journal of another program's data), or where it would
// pass `bounds`, if any. The model then holds the replayed bench up to that
// place (a study stopped by the bounds is discarded).
std::optional<ReplayMismatch> Replay(BenchModel& model, const Journal& journal, const ReplayBounds& bounds = {},
                                     const ReplayStep& after = {});

}  // namespace estlab
