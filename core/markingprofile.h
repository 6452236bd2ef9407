// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A marking profile: the steps of the lab a teacher asks for, each found in a
// student's journal by what the bench did (README.md, "Marking profiles").
// One step a line:
//
//   KIND key=value ... | name
//
// KIND is `average` (an averaging with these parameters, judged against
// the key of the signal it ran on), `display` (a display drawn), `study`
// (a study of a task run to its end), `curves` (the spread chart holding a
// curve for each of several values at once) or `theory` (the theory curve
// turned on over a display's chart, its last curve made as asked). The name is what the report
// and the feedback call the step. '#' starts a comment line; blank lines
// are skipped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/answerkey.h"
#include "core/state.h"

namespace estlab {

enum class StepKind { Average, Display, Study, Curves, Theory };

// Which parameter a `curves` step takes several values of.
enum class CurvesVary { Step, Tau };

struct ProfileStep {
    StepKind kind = StepKind::Average;
    std::string name;
    double weight = 1;  // weight=W: its share of the score, relative to the others'
    AnswerKeyParameters key;  // average: the averaging asked for (all five of tau, N, M, step, beta given)
    // study, curves, theory: what the curve must have been made with (for
    // theory, the chart's last curve, which the theory curve belongs to); a
    // key left out takes any value (and curves leaves out the one it varies).
    std::optional<std::int16_t> tau, N, M, step;
    DisplayCode display = ModeNone;      // display, theory: option=NAME
    TaskCode task = TaskNone;            // study, curves, theory: task=n (TaskSkoVsN) or task=step (TaskSkoVsStep)
    CurvesVary vary = CurvesVary::Step;  // curves: the key given as values a/b/c
    std::vector<std::int16_t> values;    // curves: each value a curve must have, at once
    std::size_t line = 0;                // the profile's line
};

struct MarkingProfile {
    std::vector<ProfileStep> steps;
};

// A profile that cannot be read: its file, the 1-based line (0 for the file
// as a whole) and what is wrong. what() is
// "lab.profile: line 3: unknown kind "averge" (…)".
class ProfileError : public std::runtime_error {
public:
    ProfileError(const std::string& fileName, std::size_t line, const std::string& reason);
    std::size_t line() const { return line_; }
    // What is wrong, without the file's name and line.
    const std::string& reason() const { return reason_; }

private:
    std::size_t line_;
    std::string reason_;
};

// The most steps a profile may have and the longest it may be: far above a
// lab's procedure, so that a profile cannot make marking slow.
inline constexpr std::size_t MaxProfileSteps = 200;
inline constexpr std::size_t MaxProfileBytes = 64 * 1024;

// The profile in `text` (UTF-8, LF or CR LF lines, a byte-order mark
// allowed), or ProfileError naming `fileName`: an unknown kind or key, a
// key given twice, a missing key or name, a value the bench would not take
// (a number beyond its list, a correlation time without a coefficient
// file, a display of no option), no step at all, too many.
MarkingProfile ReadMarkingProfile(std::string_view text, const std::string& fileName);

// The lab manual's procedure (Задания 1–3): its text, and read.
std::string_view DefaultMarkingProfileText();
const MarkingProfile& DefaultMarkingProfile();

}  // namespace estlab
