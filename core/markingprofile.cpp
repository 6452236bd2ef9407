// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/markingprofile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

#include "core/benchlayout.h"
#include "core/generator.h"
#include "core/jsonline.h"
#include "core/numtext.h"

namespace estlab {

namespace {

// These three bytes are U+FEFF in UTF-8. ReadMarkingProfile drops them once at the very start,
// since a first line beginning with them would not be seen to start with '#' or with a kind.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The lab manual's procedure, step by step.
constexpr std::string_view kDefaultProfile = R"(# The lab manual's procedure (Задания 1–3), marked by default.
# One step a line: KIND key=value ... | name   (README.md, "Marking profiles")

# Задание 1: averagings, judged against the key of the signal each ran on
average tau=10 N=16 M=256 step=1 beta=0,8 | Задание 1: усреднение τ 10, N 16, M 256, шаг 1, β 0,8
display option=OptSignal | Задание 1: «Исходного» сигнала
display option=OptSpectr | Задание 1: «Исходного» спектра
display option=OptSigYsr | Задание 1: «Усреднен.» сигнала
display option=OptSpecSR | Задание 1: «Усреднен.» спектра
display option=OptYsred | Задание 1: «Среднее»
display option=OptProbab | Задание 1: «Вероятност.распредел.»
display option=OptGistoGR | Задание 1: покрытие «Дов.интер.»
display option=OptGisExp | Задание 1: покрытие «1 * C.K.O.»
display option=Option1 | Задание 1: покрытие «2 * C.K.O.»
display option=Option2 | Задание 1: покрытие «3 * C.K.O.»
average tau=10 N=16 M=256 step=1 beta=0,98 | Задание 1: усреднение при β 0,98
average tau=10 N=64 M=256 step=1 beta=0,8 | Задание 1: усреднение при N 64
average tau=10 N=16 M=256 step=4 beta=0,8 | Задание 1: усреднение при шаге 4
average tau=10 N=16 M=256 step=12 beta=0,8 | Задание 1: усреднение при шаге 12
average tau=30 N=16 M=256 step=1 beta=0,8 | Задание 1: усреднение при τ 30
average tau=100 N=16 M=256 step=1 beta=0,8 | Задание 1: усреднение при τ 100

# Задание 2: the study against N (N as the student chose it)
study task=n tau=10 M=256 step=1 | Задание 2: с.к.о. от N, τ 10, шаг 1
display option=OptS_K_O | Задание 2: график «С.К.О.»
theory option=OptS_K_O task=n tau=10 M=256 step=1 | Задание 2: теоретическая кривая с.к.о. от N, τ 10, шаг 1
curves task=n tau=10 M=256 step=1/4/12 | Задание 2: кривые шагов 1, 4 и 12 при τ 10
curves task=n tau=30 M=256 step=1/4/12 | Задание 2: кривые шагов 1, 4 и 12 при τ 30
curves task=n tau=100 M=256 step=1/4/12 | Задание 2: кривые шагов 1, 4 и 12 при τ 100

# Задание 3: the study against the step
study task=step tau=10 M=256 | Задание 3: с.к.о. от шага, τ 10
theory option=OptS_K_O task=step tau=10 M=256 | Задание 3: теоретическая кривая с.к.о. от шага, τ 10
curves task=step M=256 tau=10/30/100 | Задание 3: кривые τ 10, 30 и 100
)";

// Strips spaces and tabs only and returns a view into the same characters, so the text must
// outlive the result. The npos test has to come first: substr from npos would throw on a blank
// line.
std::string_view trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A whole number written in digits (a sign allowed), within 16 bits.
std::optional<std::int16_t> int16Of(std::string_view text) {
    // std::from_chars reads a leading '-' but not a '+', so the plus is taken off by hand.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int16_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end must be reached, or "16x" would pass as 16; a value outside 16 bits, such as 40000,
    // comes back as an error in ec.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// Carries the place of the line being read, so that every refusal names file and line. It holds
// the file's name by reference and must not outlive it.
struct LineReader {
    const std::string& fileName;
    std::size_t line;

    [[noreturn]] void fail(const std::string& reason) const { throw ProfileError(fileName, line, reason); }

    // The key serves the message only: N=40000 is refused as "N=40000: a whole number from -32768
    // to 32767 is wanted".
    std::int16_t number(std::string_view key, std::string_view text) const {
        const auto v = int16Of(text);
        if (!v) {
            fail(std::string(key) + "=" + std::string(text) + ": a whole number from -32768 to 32767 is wanted");
        }
        return *v;
    }
};

// The step of one line's `words` (what stands before '|').
ProfileStep readStep(std::string_view words, const LineReader& r) {
    std::vector<std::string_view> tokens;
    for (std::size_t pos = 0; pos < words.size();) {
        const std::size_t start = words.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos) break;
        // The last word has no blank after it; the minimum turns npos into the end of the text.
        const std::size_t end = std::min(words.find_first_of(" \t", start), words.size());
        tokens.push_back(words.substr(start, end - start));
        pos = end;
    }
    if (tokens.empty()) r.fail("a step needs its kind before '|'");

    ProfileStep step;
    const std::string_view kind = tokens[0];
    // Each kind lists the keys it takes, and a key outside its list is refused below, so a new key
    // must be added here as well as read further down.
    std::vector<std::string_view> allowed;
    if (kind == "average") {
        step.kind = StepKind::Average;
        allowed = {"tau", "N", "M", "step", "beta", "weight"};
    } else if (kind == "display") {
        step.kind = StepKind::Display;
        allowed = {"option", "weight"};
    } else if (kind == "study") {
        step.kind = StepKind::Study;
        allowed = {"task", "tau", "N", "M", "step", "weight"};
    } else if (kind == "curves") {
        step.kind = StepKind::Curves;
        allowed = {"task", "tau", "N", "M", "step", "weight"};
    } else if (kind == "theory") {
        step.kind = StepKind::Theory;
        allowed = {"option", "task", "tau", "N", "M", "step", "weight"};
    } else {
        r.fail("unknown kind " + QuotedForMessage(kind) + " (average, display, study, curves or theory)");
    }

    std::map<std::string_view, std::string_view> given;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        // The first '=' parts key from value. An empty key is refused here, while an empty value
        // passes and is left to the check of that key.
        const std::size_t eq = tokens[i].find('=');
        if (eq == std::string_view::npos || eq == 0) {
            r.fail(QuotedForMessage(tokens[i]) + " is no key=value");
        }
        const std::string_view key = tokens[i].substr(0, eq);
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            r.fail("unknown key " + QuotedForMessage(key) + " for " + std::string(kind));
        }
        // emplace leaves an entry already there untouched and says so in `second`, which is how a
        // repeated key is caught.
        if (!given.emplace(key, tokens[i].substr(eq + 1)).second) r.fail(std::string(key) + " is given twice");
    }
    // Tells a key left out (nullopt) from one given with an empty value.
    const auto value = [&](std::string_view key) -> std::optional<std::string_view> {
        const auto it = given.find(key);
        if (it == given.end()) return std::nullopt;
        return it->second;
    };
    const auto required = [&](std::string_view key) {
        const auto v = value(key);
        if (!v) r.fail(std::string(kind) + " needs " + std::string(key) + "=");
        return *v;
    };

    if (const auto w = value("weight")) {
        const auto number = parseNumber(*w);
        // Written as !(x > 0) rather than x <= 0, so that a NaN would be refused too.
        if (!number || !(*number > 0) || *number > 1000) {
            r.fail("weight=" + std::string(*w) + ": a number above 0 and at most 1000 is wanted");
        }
        step.weight = *number;
    }

    switch (step.kind) {
        case StepKind::Average: {
            // The order N, M, step, beta, tau is that of the struct's members. Braced initialisers
            // are evaluated left to right, so with several keys missing the first in this order is
            // the one reported.
            const AnswerKeyTexts texts{std::string(required("N")), std::string(required("M")),
                                       std::string(required("step")), std::string(required("beta")),
                                       std::string(required("tau"))};
            // The four whole numbers are checked first, so that a malformed one gets the same
            // message as in the other kinds of step. Beta is left out because it is a fraction, as
            // in beta=0,8.
            for (const auto& [key, text] : {std::pair{"N", texts.NText}, std::pair{"M", texts.MText},
                                            std::pair{"step", texts.StepText}, std::pair{"tau", texts.TauText}}) {
                r.number(key, text);
            }
            try {
                step.key = ReadAnswerKeyParameters(texts);
            } catch (const KeyParameterRefused& e) {
                // Indexed by the value of e.parameter(), so the names must stand in the order of
                // that enumeration.
                constexpr std::array<const char*, 5> names = {"N", "M", "step", "beta", "tau"};
                r.fail(std::string(names[static_cast<std::size_t>(e.parameter())]) + ": " + e.what());
            }
            break;
        }
        case StepKind::Display:
        case StepKind::Theory: {
            const std::string_view option = required("option");
            const auto* end = std::end(DisplayOptionNames);
            const auto* found = std::find(std::begin(DisplayOptionNames), end, option);
            if (found == end) r.fail("option=" + std::string(option) + ": no display has that option");
            // Display codes count from 1 in the order of DisplayOptionNames: the first name is
            // code 1. The message below goes the other way with ModeSko - 1.
            step.display = static_cast<DisplayCode>(found - std::begin(DisplayOptionNames) + 1);
            if (step.kind == StepKind::Display) break;
            // The chart's menu offers the theory curve on the spread chart only.
            if (step.display != ModeSko) {
                r.fail("option=" + std::string(option) + ": the theory curve is drawn on the chart of " +
                       DisplayOptionNames[ModeSko - 1] + " only");
            }
            // A theory step names a study besides its display, so it goes on to read the same keys
            // as a study.
            [[fallthrough]];
        }
        case StepKind::Study:
        case StepKind::Curves: {
            const std::string_view task = required("task");
            if (task == "n") {
                step.task = TaskSkoVsN;
            } else if (task == "step") {
                step.task = TaskSkoVsStep;
                // This refuses a list as well as a single value, so curves with task=step can vary
                // only tau.
                if (value("step")) r.fail("the study against the step takes every step: step= is not for task=step");
            } else {
                r.fail("task=" + std::string(task) + ": n or step is wanted");
            }
            bool varied = false;
            for (const char* key : {"tau", "N", "M", "step"}) {
                const auto text = value(key);
                // A key left out keeps its field empty, as N is in the default profile's study
                // against N.
                if (!text) continue;
                // Picks the member of the step that this key fills. The comparison needs a
                // string_view: two const char* would be compared by address.
                std::optional<std::int16_t>& field = key == std::string_view("tau") ? step.tau
                                                     : key == std::string_view("N") ? step.N
                                                     : key == std::string_view("M") ? step.M
                                                                                    : step.step;
                if (text->find('/') == std::string_view::npos) {
                    field = r.number(key, *text);
                    continue;
                }
                if (step.kind != StepKind::Curves) r.fail(std::string(key) + ": several values are for curves");
                if (key != std::string_view("tau") && key != std::string_view("step")) {
                    r.fail(std::string(key) + ": curves vary the step or tau");
                }
                if (varied) r.fail("curves vary one key");
                varied = true;
                // For the varied key its own field stays empty, and the list goes to `values`.
                step.vary = key == std::string_view("tau") ? CurvesVary::Tau : CurvesVary::Step;
                // Traced for "1/4/12" (6 characters): pos 0 gives 1, pos 2 gives 4, pos 4 gives
                // 12, then pos 7 ends the loop. The <= matters for a trailing slash: "1/4/" has a
                // last, empty piece at pos 4, which number() refuses instead of its being passed
                // over.
                for (std::size_t pos = 0; pos <= text->size();) {
                    const std::size_t slash = std::min(text->find('/', pos), text->size());
                    const std::int16_t v = r.number(key, text->substr(pos, slash - pos));
                    // Compared as numbers, not as text, so "1/01" is a repeat. A list that passes
                    // therefore holds at least two different values.
                    if (std::find(step.values.begin(), step.values.end(), v) != step.values.end()) {
                        r.fail(std::string(key) + ": " + formatInt(v) + " is given twice");
                    }
                    step.values.push_back(v);
                    pos = slash + 1;
                }
            }
            if (step.kind == StepKind::Curves && !varied) {
                r.fail("curves need the values of one key, as step=1/4/12 or tau=10/30/100");
            }
            if (step.tau) {
                std::string file;
                float factor = 0;
                // Called for its answer alone: the file and the factor it fills in are dropped.
                if (!CoefficientFileFor(*step.tau, file, factor)) {
                    r.fail("tau=" + formatInt(*step.tau) + ": no signal has that correlation time");
                }
            }
            // A varied tau leaves step.tau empty, so the check above does not reach these values
            // and each is checked here.
            if (step.kind == StepKind::Curves && step.vary == CurvesVary::Tau) {
                for (const std::int16_t t : step.values) {
                    std::string file;
                    float factor = 0;
                    if (!CoefficientFileFor(t, file, factor)) {
                        r.fail("tau=" + formatInt(t) + ": no signal has that correlation time");
                    }
                }
            }
            break;
        }
    }
    return step;
}

}  // namespace

ProfileError::ProfileError(const std::string& fileName, std::size_t line, const std::string& reason)
    : std::runtime_error(fileName + (line ? ": line " + std::to_string(line) : std::string()) + ": " + reason),
      line_(line),
      reason_(reason) {}

// Reads the text line by line and stops at the first mistake with a ProfileError, so a caller gets
// either the whole profile or none of it. The size is checked before anything is read, and counts
// a byte order mark.
MarkingProfile ReadMarkingProfile(std::string_view text, const std::string& fileName) {
    if (text.size() > MaxProfileBytes) {
        throw ProfileError(fileName, 0, "the file holds more than " + std::to_string(MaxProfileBytes) + " bytes");
    }
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    MarkingProfile profile;
    std::size_t lineNumber = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        // Blank and comment lines are counted too, so that the number in a message is the one an
        // editor shows.
        ++lineNumber;
        const std::size_t newline = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, newline - pos);
        pos = newline + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const LineReader r{fileName, lineNumber};
        // Tested before comments are skipped, so a comment that is not UTF-8 is refused as well.
        if (InvalidUtf8At(line) != std::string_view::npos) r.fail("the line is not UTF-8");
        line = trimmed(line);
        if (line.empty() || line.starts_with('#')) continue;
        // Only the first '|' divides the line; a later one belongs to the name.
        const std::size_t bar = line.find('|');
        if (bar == std::string_view::npos) r.fail("a step needs its name after '|'");
        const std::string_view name = trimmed(line.substr(bar + 1));
        if (name.empty()) r.fail("a step needs its name after '|'");
        // Checked before the step is read: a profile of exactly MaxProfileSteps passes, and the
        // next step is refused.
        if (profile.steps.size() == MaxProfileSteps) {
            r.fail("more than " + std::to_string(MaxProfileSteps) + " steps, the most a profile may have");
        }
        ProfileStep step = readStep(line.substr(0, bar), r);
        step.name = name;
        step.line = lineNumber;
        profile.steps.push_back(std::move(step));
    }
    if (profile.steps.empty()) throw ProfileError(fileName, 0, "the profile has no step");
    return profile;
}

std::string_view DefaultMarkingProfileText() { return kDefaultProfile; }

const MarkingProfile& DefaultMarkingProfile() {
    // Parsed at the first call and kept for the later ones; the language makes this initialisation
    // happen once even with several threads calling. A mistake in the built-in text would show as
    // a ProfileError from that call.
    static const MarkingProfile profile = ReadMarkingProfile(kDefaultProfile, "the default profile");
    return profile;
}

}  // namespace estlab
