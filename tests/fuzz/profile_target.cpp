// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/benchmodel.h"
#include "core/journalfile.h"
#include "core/marking.h"
#include "core/markingprofile.h"
#include "core/session.h"
#include "tests/fuzz/targets.h"

namespace estlab::fuzz {

namespace {

// Reads the input as a marking profile and, when it is accepted, marks one fixed journal by it,
// checking first the profile and then the marks. A refused input ends after a check on the
// refusal's text. The journal and the answer key are each built once per process and shared by
// later inputs, so only the profile varies from run to run. A broken rule is printed and the
// process aborted, which is how the fuzzer sees a failure.
void requireOf(bool ok, const char* rule) {
    if (!ok) {
        std::fprintf(stderr, "broken rule: %s\n", rule);
        std::abort();
    }
}

// A short lab: an averaging, a display, a study against N and one against
// the step with several curves, so that every kind of step can be found.
const std::string& smallLab() {
    static const std::string bytes = [] {
        auto state = std::make_unique<ExperimentState>();
        BenchModel m(*state, ESTLAB_DATA_DIR);
        m.startUp(VariantSeed(1), 1);
        m.average();
        m.chooseDisplay(ModeCoverageConfidence);
        m.choose(BenchListId::N, "8");
        m.choose(BenchListId::M, "16");
        m.openTaskMenu();
        m.chooseTask(TaskSkoVsN);
        m.study();
        m.chooseDisplay(ModeSko);
        m.openTaskMenu();
        m.chooseTask(TaskSkoVsStep);
        m.switchCurves();
        // Each pass picks a correlation time before it generates and studies, so the two studies
        // are made at different settings, 10 and then 30.
        for (const char* tau : {"10", "30"}) {
            m.choose(BenchListId::CorrelationTime, tau);
            m.leaveCorrelationTimeList();
            m.generate();
            m.study();
        }
        return WriteJournal(m.journal());
    }();
    return bytes;
}

}  // namespace

int MarkingProfileText(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MarkingProfile profile;
    try {
        profile = ReadMarkingProfile(text, "fuzz.profile");
    } catch (const ProfileError& e) {
        requireOf(std::string_view(e.what()).starts_with("fuzz.profile: "), "a refusal names the file");
        return 0;
    }
    requireOf(!profile.steps.empty() && profile.steps.size() <= MaxProfileSteps, "a profile has 1 to the most steps");
    // The one added covers a last line without a newline: "a\nb" has one newline and two lines,
    // and an empty text counts as one line.
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const ProfileStep& s : profile.steps) {
        requireOf(!s.name.empty(), "a step has a name");
        requireOf(s.weight > 0 && s.weight <= 1000, "a weight is above 0 and at most 1000");
        requireOf(s.line >= 1 && s.line <= lines, "a step's line is one of the text's");
        if (s.kind == StepKind::Curves) requireOf(!s.values.empty(), "curves have values");
        if (s.kind == StepKind::Display) requireOf(s.display >= 1 && s.display <= 13, "a display is an option's");
    }
    const AnswerKeyParameters p;
    const KeyOfVariant keyOf = [&p](int variant) -> const AnswerKeyRow& {
        // Computed for the variant of the first call and returned for whatever variant is asked
        // later. That holds only while every input marks the same journal with the same
        // parameters; a second journal here would need a key per variant.
        static const AnswerKeyRow key = ComputeAnswerKeyRow(variant, p, ESTLAB_DATA_DIR);
        return key;
    };
    const MarkedFile file = MarkJournal("lab.estlab", smallLab(), p, keyOf, ESTLAB_DATA_DIR, profile);
    requireOf(file.refused.empty(), "the small lab is marked");
    requireOf(file.steps.size() == profile.steps.size(), "one status per step");
    requireOf(file.score >= 0 && file.score <= 1, "the score lies from 0 to 1");
    const std::size_t journalLines = static_cast<std::size_t>(std::count(smallLab().begin(), smallLab().end(), '\n'));
    for (const MarkedStep& s : file.steps) {
        requireOf(std::is_sorted(s.lines.begin(), s.lines.end()), "a step's lines are in order");
        requireOf(s.lines.empty() == (s.status == StepStatus::Missing), "a step is missing exactly without lines");
        for (const std::size_t line : s.lines) requireOf(line >= 2 && line <= journalLines, "a line is an entry's");
    }
    (void)MarkFeedback(file);
    return 0;
}

}  // namespace estlab::fuzz
