// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spread studies: how the spread of the mean estimate depends on the
// step between samples and on the number of samples N.

#include <functional>
#include <string>
#include <vector>

#include "core/state.h"

namespace estlab {

inline constexpr std::int32_t StudyStepPoints = 32;      // steps 0..31
inline constexpr std::int32_t StudyStartRange = 26624;   // random start 0..26623

// Texts of the lists a study reads.
struct StudyInputs {
    std::string TauText;   // ComTkorr
    std::string NText;     // ComN
    std::string MText;     // ComM
    std::string StepText;  // ComTysred (read by the study against N only)
};

// For each step d = 0..31: M realizations of N samples d apart, starting at a
// random place and tau apart from each other; StudyResults gets the RMS
// deviation of the M realization means about their own mean (divisor M), at
// entry d, or (CurveCount - 1) * 32 + d in several-curves mode. Returns the
// uniform numbers drawn, one per point. Throws ProcError on failure; the
// points stored before it stay. N or M below 1 fail before the first draw
// with nothing stored. A study that ends without failing stores its N in
// StepStudySampleCount. `between`, when given, is called before every step
// and may end the study there.
//
// Both studies take `drawOnlyBefore`: the passes before that one (1 …) only
// draw their random start. It is for a study that `between` stops before
// the pass after it (its results are put back) and whose passes before it
// are known to run: the same study was run to there before, in a bench that
// cannot be reached any more. A study without a pass after it computes
// every pass.
using BetweenPasses = std::function<bool()>;
std::vector<float> StudySkoVsStep(ExperimentState& s, const StudyInputs& in, const BetweenPasses& between = {},
                                  std::int32_t drawOnlyBefore = 0);

// Called before every pass of the study against N; returns false to end the
// study there (the program is closing, or the study was stopped).

// For n = 1..N (N as read): the same spread with n samples s apart, stored at
// entry n - 1, or (CurveCount - 1) * N + n - 1 with the current N in
// several-curves mode. M, tau, s, MultiCurve, CurveCount and N are read from
// the state at each pass, since handlers run between the passes may change
// them. Returns the uniform numbers drawn, one per pass. N or M below 1, and
// N above the 30721 points StudyResults holds, fail before the first draw
// with nothing stored; so does a pass that finds M below 1. A study that ends without failing stores N and the step as read
// in StudySampleCount and StudyStep.
std::vector<float> StudySkoVsN(ExperimentState& s, const StudyInputs& in, const BetweenPasses& between = {},
                               std::int32_t drawOnlyBefore = 0);

// Where pass `pass` (1 …) of a study stores its point in StudyResults, read
// from the state as the pass reads it: pass - 1, or (CurveCount - 1) * P +
// pass - 1 in several-curves mode, where P is 32 against the step and the
// current N against N.
std::int64_t StudyResultIndex(const ExperimentState& s, bool againstStep, std::int32_t pass);

}  // namespace estlab
