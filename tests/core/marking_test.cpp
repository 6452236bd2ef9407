// SPDX-License-Identifier: GPL-3.0-or-later
// Marking a journal given as its bytes: the profile's steps found in the
// lab's whole procedure, each averaging judged against the key of the signal
// it ran on, the score and the feedback; and the profile's reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/answerkey.h"
#include "core/benchlayout.h"
#include "core/benchmodel.h"
#include "core/journalfile.h"
#include "core/marking.h"
#include "core/markingprofile.h"
#include "core/session.h"
#include "tests/core/labjournal.h"

using namespace estlab;

namespace {

// A bench just started has these same settings, so a journal that averages without choosing
// anything is judged against this key.
const AnswerKeyParameters kDefaults;  // N 16, M 256, step 1, τ 10, β 0,8

// The key of each variant, worked out as the companion does.
struct Keys {
    AnswerKeyParameters p;
    std::map<int, AnswerKeyRow> rows;
    KeyOfVariant of() {
        // The function holds this, so the Keys must outlive it. The written return type matters:
        // without it the lambda would return a copy of the row instead of a reference to the one
        // in the map.
        return [this](int variant) -> const AnswerKeyRow& {
            auto it = rows.find(variant);
            // A row is worked out when its variant is first asked for and kept after that, so p
            // must not change between calls. A map's rows stay where they are when others are
            // added, which keeps the references given out earlier valid.
            if (it == rows.end()) it = rows.emplace(variant, ComputeAnswerKeyRow(variant, p, ESTLAB_DATA_DIR)).first;
            return it->second;
        };
    }
};

MarkedFile mark(const std::string& bytes, const MarkingProfile& profile = DefaultMarkingProfile(),
                const AnswerKeyParameters& p = kDefaults) {
    Keys keys{p, {}};
    // The name carries a folder so that the tests can tell the name kept in the result, with its
    // path, from the one in a complaint, without it.
    return MarkJournal("students/lab.estlab", bytes, p, keys.of(), ESTLAB_DATA_DIR, profile);
}

// Line `line` (1-based) of `bytes`.
std::string lineOf(const std::string& bytes, std::size_t line) {
    // The line must exist in bytes: past the last newline find gives npos, and npos + 1 is 0, the
    // first line again. A last line without a newline is fine, since substr cuts an overlong count
    // at the end.
    std::size_t start = 0;
    for (std::size_t i = 1; i < line; ++i) start = bytes.find('\n', start) + 1;
    return bytes.substr(start, bytes.find('\n', start) - start);
}

// What a profile's step must find on each of its lines.
std::string actionOf(const ProfileStep& s) {
    switch (s.kind) {
        case StepKind::Average: return "\"do\":\"average\"";
        case StepKind::Display:
            // Display codes count from 1 and the table of names from 0.
            return std::string("\"display\":\"") + DisplayOptionNames[s.display - 1] + "\"";
        case StepKind::Study:
        // A curve comes from a study, so the lines of a curves step are study actions too.
        case StepKind::Curves: return "\"do\":\"study\"";
        case StepKind::Theory: return "\"do\":\"theory\",\"on\":true";
    }
    return "?";
}

TEST(Marking, TheWholeProcedureIsDoneAndEachStepLeftOutIsMissing) {
    const MarkingProfile& profile = DefaultMarkingProfile();
    struct Case {
        const char* skip;
        std::vector<std::string> missing;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"N 64", {"Задание 1: усреднение при N 64"}},
        {"coverage",
         {"Задание 1: покрытие «Дов.интер.»", "Задание 1: покрытие «1 * C.K.O.»", "Задание 1: покрытие «2 * C.K.O.»",
          "Задание 1: покрытие «3 * C.K.O.»"}},
        {"tau 100", {"Задание 2: кривые шагов 1, 4 и 12 при τ 100"}},
        {"theory",
         {"Задание 2: теоретическая кривая с.к.о. от N, τ 10, шаг 1",
          "Задание 3: теоретическая кривая с.к.о. от шага, τ 10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skip);
        const std::string bytes = labjournal::WholeLabJournal(1, ESTLAB_DATA_DIR, c.skip);
        const MarkedFile file = mark(bytes);
        ASSERT_EQ(file.refused, "");
        // The loop below uses one index for both lists, so unequal sizes must end the test here.
        ASSERT_EQ(file.steps.size(), profile.steps.size());
        for (std::size_t k = 0; k < file.steps.size(); ++k) {
            const MarkedStep& step = file.steps[k];
            SCOPED_TRACE(step.name);
            EXPECT_EQ(step.name, profile.steps[k].name);
            // Steps are matched by their full name, so renaming one in the default profile means
            // renaming it in the cases as well.
            const bool missing = std::find(c.missing.begin(), c.missing.end(), step.name) != c.missing.end();
            EXPECT_EQ(step.status, missing ? StepStatus::Missing : StepStatus::Done);
            EXPECT_EQ(step.lines.empty(), missing);
            // Every line named is an action of the step's kind.
            for (const std::size_t line : step.lines) {
                EXPECT_NE(lineOf(bytes, line).find(actionOf(profile.steps[k])), std::string::npos) << line;
            }
        }
        // Counting steps gives the score only while the default profile's steps weigh the same:
        // with four left out of n it is (n - 4) / n. Should their weights differ, the weights
        // would have to be summed instead.
        const double left = static_cast<double>(c.missing.size());
        const double all = static_cast<double>(profile.steps.size());
        EXPECT_DOUBLE_EQ(file.score, (all - left) / all);
    }
}

// A curves step wants every curve on the chart at once: the three steps
// made one by one, each after a «Сброс», are three single curves.
TEST(Marking, CurvesMustStandOnTheChartTogether) {
    auto state = std::make_unique<ExperimentState>();
    BenchModel m(*state, ESTLAB_DATA_DIR);
    m.startUp(VariantSeed(2), 2);
    m.openTaskMenu();
    m.chooseTask(TaskSkoVsN);
    m.switchCurves();
    for (const char* step : {"1", "4", "12"}) {
        // The reset before each study clears the chart, so no two of these curves ever stand on it
        // together.
        m.reset();
        m.choose(BenchListId::Step, step);
        m.study();
    }
    // The journal is written in mid-session and the bench goes on, so the second journal holds all
    // of these studies as well as the later ones.
    const std::string apart = WriteJournal(m.journal());
    m.reset();
    // The order is the reverse of the profile's 1/4/12: the step asks which curves stand on the
    // chart, not in what order they were made.
    for (const char* step : {"12", "4", "1"}) {
        m.choose(BenchListId::Step, step);
        m.study();
    }
    const std::string together = WriteJournal(m.journal());
    const MarkingProfile profile =
        ReadMarkingProfile("curves task=n tau=10 M=256 step=1/4/12 | три шага\n", "p.profile");
    EXPECT_EQ(mark(apart, profile).steps[0].status, StepStatus::Missing);
    const MarkedFile file = mark(together, profile);
    EXPECT_EQ(file.steps[0].status, StepStatus::Done);
    // The last three studies, not the earlier ones of the same steps.
    const std::size_t entries = m.journal().entries.size();
    EXPECT_EQ(file.steps[0].lines, (std::vector<std::size_t>{entries - 3, entries - 1, entries + 1}));
}

// Each averaging with the key's parameters is judged against the key of the
// signal it ran on: the variant's own key on the first signal of τ 30, and
// on each later signal the same theory scaled by that signal's spread.
TEST(Marking, EveryAveragingIsJudgedAgainstTheKeyOfItsOwnSignal) {
    // The marking and the expected key both use this copy at τ 30; the averagings below must be
    // made at the same settings, or they would count as having other parameters.
    AnswerKeyParameters p = kDefaults;
    p.tau = 30;
    int judged = 0, within = 0;
    for (int variant = 1; variant <= 20; ++variant) {
        SCOPED_TRACE(variant);
        auto state = std::make_unique<ExperimentState>();
        BenchModel m(*state, ESTLAB_DATA_DIR);
        m.startUp(VariantSeed(variant), variant);
        // The new τ needs the list left and a signal generated before an averaging can run on it,
        // in that order.
        m.choose(BenchListId::CorrelationTime, "30");
        m.leaveCorrelationTimeList();
        m.generate();
        m.average();  // the key's signal
        m.choose(BenchListId::N, "32");
        m.average();  // other parameters
        // N goes back to 16, without which the two averagings on later signals would have no key
        // to be judged against.
        m.choose(BenchListId::N, "16");
        for (int signal = 0; signal < 2; ++signal) {
            m.generate();
            m.average();
        }
        const MarkedFile file = mark(WriteJournal(m.journal()), DefaultMarkingProfile(), p);
        // In journal order: 0 is the variant's own signal, 1 the averaging at N 32, 2 and 3 the
        // later signals. The indices below rest on this.
        ASSERT_EQ(file.averagings.size(), 4u);
        EXPECT_EQ(file.averagings[1].verdict, Verdict::OtherParameters);
        EXPECT_FALSE(file.averagings[1].key);
        const AnswerKeyRow variantKey = ComputeAnswerKeyRow(variant, p, ESTLAB_DATA_DIR);
        // The ratio of the key's sko to the signal's own spread depends on the parameters and not
        // on the signal. A signal of four times the variance therefore has a key sko twice as
        // large, with the ratio unchanged.
        const double shape = variantKey.sko / std::sqrt(variantKey.signalVariance);
        for (const std::size_t i : {0, 2, 3}) {
            const MarkedAveraging& a = file.averagings[i];
            ASSERT_TRUE(a.key) << i;
            const AnswerKeyRow& k = *a.key;
            EXPECT_EQ(k.trueMean, variantKey.trueMean);
            EXPECT_EQ(k.signalVariance, a.signalVariance);
            // On the first signal the key must be the variant's row to the last bit. On a later
            // one it is scaled, which rounds, so the ratio is compared within a relative 1e-12.
            if (i == 0) {
                EXPECT_EQ(k.signalVariance, variantKey.signalVariance) << "the key's own signal";
                EXPECT_EQ(k.sko, variantKey.sko);
                EXPECT_EQ(k.grandMeanSko, variantKey.grandMeanSko);
            } else {
                EXPECT_NE(k.signalVariance, variantKey.signalVariance) << "a later signal";
                EXPECT_NEAR(k.sko / std::sqrt(k.signalVariance), shape, 1e-12 * shape);
            }
            EXPECT_EQ(k.skoRelativeSpread, variantKey.skoRelativeSpread);
            // The verdict's parts are worked out again from the readouts. grandMeanSko is an
            // absolute spread, while skoRelativeSpread is a fraction of the key's sko: with an sko
            // of 0.2 and a fraction of 0.05, the readout may be 0.03 off either way.
            const bool mean = std::fabs(a.readouts.grandMean - k.trueMean) <= 3 * k.grandMeanSko;
            const bool sko = std::fabs(a.readouts.sko - k.sko) <= 3 * k.skoRelativeSpread * k.sko;
            EXPECT_EQ(a.meanWithin, mean);
            EXPECT_EQ(a.skoWithin, sko);
            // One part outside is enough to put the whole averaging outside. The half-width's flag
            // is taken from the marking as it stands and is not worked out again here.
            EXPECT_EQ(a.verdict, a.meanWithin && a.skoWithin && a.halfWidthWithin ? Verdict::Within : Verdict::Outside);
            ++judged;
            within += a.verdict == Verdict::Within;
        }
        // The profile's averaging at τ 30 finds all three.
        const auto tau30 = std::find_if(file.steps.begin(), file.steps.end(),
                                        [](const MarkedStep& s) { return s.name == "Задание 1: усреднение при τ 30"; });
        ASSERT_NE(tau30, file.steps.end());
        // A step lists every averaging that fits it, not just the first; the one at N 32 is left
        // out.
        EXPECT_EQ(tau30->lines.size(), 3u);
    }
    // Honest averagings lie within three spreads of their keys nearly always.
    EXPECT_GE(within, judged * 9 / 10) << within << " of " << judged;
}

// An averaging outside the key makes its step "outside", worth half its
// weight; the feedback names it with its line and what is missing.
TEST(Marking, AnAveragingOutsideTheKeyCountsHalfAndTheFeedbackSaysSo) {
    // Variant 125's first averaging has a grand mean 3 spreads off.
    auto state = std::make_unique<ExperimentState>();
    BenchModel m(*state, ESTLAB_DATA_DIR);
    m.startUp(VariantSeed(125), 125);
    m.average();
    // The first step weighs 3 and the second, which gives no weight, counts as 1, so the weights
    // sum to 4.
    const MarkingProfile profile = ReadMarkingProfile(
        "average tau=10 N=16 M=256 step=1 beta=0,8 weight=3 | усреднение\n"
        "display option=OptGistoGR | покрытие\n",
        "p.profile");
    const MarkedFile file = mark(WriteJournal(m.journal()), profile);
    ASSERT_EQ(file.steps.size(), 2u);
    EXPECT_EQ(file.averagings[0].verdict, Verdict::Outside);
    EXPECT_EQ(file.steps[0].status, StepStatus::Outside);
    EXPECT_EQ(file.steps[0].lines, std::vector<std::size_t>{2});
    EXPECT_EQ(file.steps[1].status, StepStatus::Missing);
    // Half of 3 for the averaging outside and nothing for the display never drawn: 1.5 of 4, or
    // 0.375, which the feedback rounds to 0,38.
    EXPECT_DOUBLE_EQ(file.score, 1.5 / 4);
    // An averaging outside the key earns points but is not counted among the steps done, hence 0
    // of 2.
    EXPECT_EQ(MarkFeedback(file),
              "Балл: 0,38 из 1 (выполнено шагов: 0 из 2).\n"
              "Вне пределов ключа: усреднение (строка 2).\n"
              "Не выполнено: покрытие.");
}

// A display is done when it was drawn, not when the bench refused it
// («Произведите вычисления» before an averaging).
TEST(Marking, ADisplayRefusedIsNotDone) {
    auto state = std::make_unique<ExperimentState>();
    BenchModel m(*state, ESTLAB_DATA_DIR);
    m.startUp(VariantSeed(4), 4);
    // A message in the answer is the bench's refusal. Without it the journal would hold a display
    // that was drawn, and the check below would test nothing.
    ASSERT_FALSE(m.chooseDisplay(ModeMean).messages.empty());
    const MarkingProfile profile = ReadMarkingProfile("display option=OptYsred | «Среднее»\n", "p.profile");
    EXPECT_EQ(mark(WriteJournal(m.journal()), profile).steps[0].status, StepStatus::Missing);
    m.average();
    ASSERT_TRUE(m.chooseDisplay(ModeMean).messages.empty());
    const MarkedFile file = mark(WriteJournal(m.journal()), profile);
    EXPECT_EQ(file.steps[0].status, StepStatus::Done);
    EXPECT_EQ(file.steps[0].lines, std::vector<std::size_t>{4});
}

TEST(Marking, ARefusedJournalHasNoStepsAndItsFeedbackSaysWhy) {
    const MarkedFile file = mark("not a journal\n");
    EXPECT_FALSE(file.read);
    EXPECT_TRUE(file.steps.empty());
    // A refused journal still gets a score, zero, so it can be given a mark and feedback like the
    // others.
    EXPECT_EQ(file.score, 0);
    EXPECT_EQ(file.name, "students/lab.estlab");
    EXPECT_EQ(MarkFeedback(file), "Журнал не принят: lab.estlab: line 1: not an estlab journal.\nБалл: 0,00 из 1.");

    auto state = std::make_unique<ExperimentState>();
    BenchModel m(*state, ESTLAB_DATA_DIR);
    m.startUp(3);  // no variant
    m.chooseDisplay(ModeSignal);
    // The profile asks only for a display, which needs no key, so a session without a variant can
    // still earn the full score; the feedback merely opens with a note about it.
    const MarkedFile noVariant =
        mark(WriteJournal(m.journal()), ReadMarkingProfile("display option=OptSignal | сигнал\n", "p"));
    EXPECT_EQ(MarkFeedback(noVariant),
              "Опыт начат без варианта.\nБалл: 1,00 из 1 (выполнено шагов: 1 из 1).\nВыполнено: сигнал.");
}

TEST(MarkingProfile, AProfileIsReadAsWritten) {
    // The text gathers what an editor may leave in a profile: a byte order mark, CRLF line ends, a
    // blank line, stray spaces, a decimal comma and a last line without an end.
    const MarkingProfile p = ReadMarkingProfile(
        "\xEF\xBB\xBF# a comment\r\n"
        "\r\n"
        "  average   tau=30 N=64 M=128 step=4 beta=0,98 weight=2,5 |  усреднение τ 30 \r\n"
        "display option=Option2 | 3 с.к.о.\r\n"
        "study task=n tau=100 step=12 | от N\r\n"
        "study task=step M=64 | от шага\r\n"
        "curves task=step N=16 tau=10/30/100 | кривые τ\r\n"
        "curves task=n step=1/4 | кривые шагов\r\n"
        "theory option=OptS_K_O task=step tau=30 M=128 | теория от шага",
        "p.profile");
    ASSERT_EQ(p.steps.size(), 7u);
    const ProfileStep& a = p.steps[0];
    EXPECT_EQ(a.kind, StepKind::Average);
    EXPECT_EQ(a.name, "усреднение τ 30");
    EXPECT_EQ(a.line, 3u);
    EXPECT_EQ(a.weight, 2.5);
    EXPECT_EQ(a.key.tau, 30);
    EXPECT_EQ(a.key.N, 64);
    EXPECT_EQ(a.key.M, 128);
    EXPECT_EQ(a.key.step, 4);
    // The field is a float, and 0.98f is not the same number as the double 0.98, so the literal
    // needs its suffix.
    EXPECT_EQ(a.key.beta, 0.98f);
    // No key in the line gives this factor; the reader derives it from beta=0,98.
    EXPECT_EQ(a.key.confidenceFactor, 2.325f);
    EXPECT_EQ(p.steps[1].display, ModeCoverage3);
    EXPECT_EQ(p.steps[2].task, TaskSkoVsN);
    EXPECT_EQ(p.steps[2].tau, std::optional<std::int16_t>(100));
    EXPECT_EQ(p.steps[2].step, std::optional<std::int16_t>(12));
    // A key that is left out stays empty instead of becoming zero or a default, so "not asked for"
    // can be told from a value.
    EXPECT_FALSE(p.steps[2].N);
    EXPECT_EQ(p.steps[3].task, TaskSkoVsStep);
    EXPECT_EQ(p.steps[3].M, std::optional<std::int16_t>(64));
    // The key with several values decides what varies, and its values go to the list in their
    // written order; a key with one value, as N=16 here, stays a fixed condition.
    EXPECT_EQ(p.steps[4].vary, CurvesVary::Tau);
    EXPECT_EQ(p.steps[4].values, (std::vector<std::int16_t>{10, 30, 100}));
    EXPECT_EQ(p.steps[4].N, std::optional<std::int16_t>(16));
    EXPECT_EQ(p.steps[5].vary, CurvesVary::Step);
    EXPECT_EQ(p.steps[5].values, (std::vector<std::int16_t>{1, 4}));
    EXPECT_EQ(p.steps[5].line, 8u);
    const ProfileStep& theory = p.steps[6];
    EXPECT_EQ(theory.kind, StepKind::Theory);
    EXPECT_EQ(theory.display, ModeSko);
    EXPECT_EQ(theory.task, TaskSkoVsStep);
    EXPECT_EQ(theory.tau, std::optional<std::int16_t>(30));
    EXPECT_EQ(theory.M, std::optional<std::int16_t>(128));
    EXPECT_FALSE(theory.N);
}

TEST(MarkingProfile, ABrokenProfileIsRefusedWithItsLine) {
    // A line that is right except for its missing name, so the cases built on it can fail for the
    // name alone.
    const std::string average = "average tau=10 N=16 M=256 step=1 beta=0,8";
    const struct {
        std::string text;
        std::string what;  // what() in full
    } cases[] = {
        {"averge tau=10 | x", "p: line 1: unknown kind \"averge\" (average, display, study, curves or theory)"},
        {"# c\naverage tau=10 N=16 M=256 step=1 | x", "p: line 2: average needs beta="},
        {average, "p: line 1: a step needs its name after '|'"},
        {average + " |  ", "p: line 1: a step needs its name after '|'"},
        {" | x", "p: line 1: a step needs its kind before '|'"},
        {"average tau=7 N=16 M=256 step=1 beta=0,8 | x",
         "p: line 1: tau: no coefficient file for correlation time 7 (files exist for 5, 10, 30, 50 and 100)"},
        {"average tau=10 N=16 M=4096 step=1 beta=0,8 | x", "p: line 1: M: M*N = 65536 is above 30720, the most the "
                                                           "averaging takes"},
        {"average tau=10 N=16 N=32 M=256 step=1 beta=0,8 | x", "p: line 1: N is given twice"},
        {"average tau=10 N=1e3 M=256 step=1 beta=0,8 | x",
         "p: line 1: N=1e3: a whole number from -32768 to 32767 is wanted"},
        {"average tau=10 N=16 M=256 step=1 beta=0 | x",
         "p: line 1: beta: its confidence factor is zero or below (the probability must be above 0)"},
        {"display option=OptNone | x", "p: line 1: option=OptNone: no display has that option"},
        {"display colour=red | x", "p: line 1: unknown key \"colour\" for display"},
        {"display OptSignal | x", "p: line 1: \"OptSignal\" is no key=value"},
        {"display option=OptSignal weight=0 | x", "p: line 1: weight=0: a number above 0 and at most 1000 is wanted"},
        {"study task=step step=1 | x",
         "p: line 1: the study against the step takes every step: step= is not for task=step"},
        {"study task=all | x", "p: line 1: task=all: n or step is wanted"},
        {"study task=n step=1/4 | x", "p: line 1: step: several values are for curves"},
        {"curves task=n tau=10 | x", "p: line 1: curves need the values of one key, as step=1/4/12 or tau=10/30/100"},
        {"curves task=n step=1/4 tau=10/30 | x", "p: line 1: curves vary one key"},
        {"curves task=n M=64/128 | x", "p: line 1: M: curves vary the step or tau"},
        {"curves task=n step=1/4/4 | x", "p: line 1: step: 4 is given twice"},
        {"curves task=step tau=10/7 | x", "p: line 1: tau=7: no signal has that correlation time"},
        {"theory option=OptSignal task=n | x",
         "p: line 1: option=OptSignal: the theory curve is drawn on the chart of OptS_K_O only"},
        {"theory option=OptS_K_O | x", "p: line 1: theory needs task="},
        {"theory task=n | x", "p: line 1: theory needs option="},
        {"theory option=OptS_K_O task=n step=1/4 | x", "p: line 1: step: several values are for curves"},
        {"display option=OptSignal | \xFF", "p: line 1: the line is not UTF-8"},
        {"\n# only a comment\n", "p: the profile has no step"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ReadMarkingProfile(c.text, "p");
            ADD_FAILURE() << "read";
        } catch (const ProfileError& e) {
            EXPECT_EQ(std::string(e.what()), c.what);
        }
    }
    std::string many;
    // The loop runs to MaxProfileSteps inclusive and so writes one step more than is allowed.
    for (std::size_t i = 0; i <= MaxProfileSteps; ++i) many += "display option=OptSignal | x\n";
    try {
        ReadMarkingProfile(many, "p");
        ADD_FAILURE() << "read";
    } catch (const ProfileError& e) {
        // Each line holds one step, so the line blamed is the first beyond the limit, which also
        // shows that the full number before it was accepted.
        EXPECT_EQ(e.line(), MaxProfileSteps + 1);
    }
}

}  // namespace

namespace {

// Variant `variant` started and averaged once with the key's parameters.
std::string averagedJournal(int variant) {
    auto state = std::make_unique<ExperimentState>();
    BenchModel m(*state, ESTLAB_DATA_DIR);
    m.startUp(VariantSeed(variant), variant);
    m.average();
    return WriteJournal(m.journal());
}

JournalToMark given(const std::string& name, const std::string& bytes) {
    // The bytes are captured by value because the function is called during the marking, when the
    // arguments of given are long gone.
    return {name, std::nullopt, [bytes] { return bytes; }};
}

}  // namespace

// The marking of a class, as the companion and the page both make it: every
// journal its row in the given order whatever the number of jobs, a file
// that cannot be read refused with its reason, and a bench that cannot
// generate stopping all at the first journal that needs it.
TEST(MarkJournals, EveryJournalGetsItsRowInOrderAndABenchWithoutSignalStopsAll) {
    // The order matters to the indices below: 0 is read and within its key, 1 and 2 fail while
    // being read, 3 is read but is no journal, and 4 is read and outside its key.
    std::vector<JournalToMark> journals = {
        given("a/good.estlab", averagedJournal(7)),
        {"a/unread.estlab", std::nullopt, []() -> std::string { throw JournalError("unread.estlab", 0, "it is a folder"); }},
        {"a/lost.estlab", std::nullopt, []() -> std::string { throw std::runtime_error("the zip entry is damaged"); }},
        given("a/other.estlab", "not a journal\n"),
        given("a/outside.estlab", averagedJournal(125)),
    };
    std::vector<std::string> rowsOfOne;
    for (const int jobs : {1, 4}) {
        const MarkedJournals m = MarkJournals(journals, kDefaults, ESTLAB_DATA_DIR, DefaultMarkingProfile(), jobs);
        ASSERT_FALSE(m.stop) << jobs;
        ASSERT_EQ(m.files.size(), journals.size()) << jobs;
        std::vector<std::string> rows;
        for (const MarkedFile& f : m.files) rows.push_back(f.name + " | " + f.refused + " | " + MarkFeedback(f));
        EXPECT_TRUE(m.files[0].refused.empty());
        EXPECT_EQ(m.files[0].averagings.at(0).verdict, Verdict::Within);
        EXPECT_EQ(m.files[1].refused, "unread.estlab: it is a folder");
        // A JournalError is reported in its own words, as for file 1; any other exception is put
        // after the file's name and the words that it could not be read.
        EXPECT_EQ(m.files[2].refused, "lost.estlab: it could not be read: the zip entry is damaged");
        EXPECT_EQ(m.files[3].refused, "other.estlab: line 1: not an estlab journal");
        EXPECT_EQ(m.files[4].averagings.at(0).verdict, Verdict::Outside);
        // The rows made with one job become the measure for those made with four, so a difference
        // in order or wording between the two fails.
        if (rowsOfOne.empty()) rowsOfOne = rows;
        EXPECT_EQ(rows, rowsOfOne) << jobs;
    }

    // No coefficient files: the first journal that replays stops the
    // marking, named, with the rows before it.
    journals.erase(journals.begin());
    for (const int jobs : {1, 4}) {
        const MarkedJournals m =
            MarkJournals(journals, kDefaults, "/no/coefficient/files", DefaultMarkingProfile(), jobs);
        ASSERT_TRUE(m.stop) << jobs;
        EXPECT_EQ(m.stoppedAt, std::optional<std::size_t>{3}) << jobs;
        EXPECT_EQ(m.files.size(), 3u) << jobs;
        try {
            std::rethrow_exception(m.stop);
        } catch (const MarkingStopped& s) {
            EXPECT_EQ(s.cause, MarkingStopped::Cause::Bench);
            EXPECT_EQ(s.journal, "a/outside.estlab");
            // The bench's own exception is carried inside the MarkingStopped, so a caller can tell
            // the reason as well as the journal.
            EXPECT_THROW(std::rethrow_exception(s.error), CommandFailed);
        } catch (...) {
            ADD_FAILURE() << jobs << ": not a MarkingStopped";
        }
    }
}

// The worksheet graded from the rows of the journals named as submissions;
// the others are named as not graded.
TEST(MarkJournals, TheWorksheetIsGradedFromTheJournalsNamedAsSubmissions) {
    const std::string sheet = "Identifier,Grade,Maximum grade,Last modified (grade),Feedback comments\n"
                              "Participant 7,,10,-,\n"
                              "Participant 8,,10,-,\n";
    // The functions that read the bytes are left empty: the worksheet is filled from marks already
    // made, and calling one of them would throw.
    const std::vector<JournalToMark> journals = {
        {"x/Ann_7_assignsubmission_file_lab.estlab", SubmissionOf("Ann_7_assignsubmission_file_lab.estlab"), {}},
        {"x/plain.estlab", std::nullopt, {}},
        {"x/Guest_9_assignsubmission_file_lab.estlab", SubmissionOf("Guest_9_assignsubmission_file_lab.estlab"), {}},
    };
    // The marked files run parallel to the journals, so files[0] belongs to participant 7 and
    // files[2] to participant 9; the middle one has no participant.
    std::vector<MarkedFile> files(3);
    files[0].score = 0.5;
    files[2].score = 1;
    const WorksheetOfMarks w = FillWorksheetFromMarks(sheet, journals, files);
    EXPECT_EQ(w.notSubmissions, std::vector<std::size_t>{1});
    // Marks are numbered without the journals that are no submissions, so this list leads back
    // from a mark to its journal: mark 1 comes from journal 2.
    EXPECT_EQ(w.journalOfMark, (std::vector<std::size_t>{0, 2}));
    ASSERT_EQ(w.marks.size(), 2u);
    EXPECT_EQ(w.marks[0].participant, "7");
    EXPECT_EQ(w.marks[0].feedback, MarkFeedback(files[0]));
    // The index is that of a mark, not of a journal: mark 1 is for participant 9, who has no row
    // in the sheet.
    EXPECT_EQ(w.filled.marksWithoutRow, std::vector<std::size_t>{1});
    EXPECT_TRUE(w.feedbackColumn);
    // The score is a share of the row's maximum grade: 0.5 of 10 is written as 5.
    EXPECT_NE(w.filled.bytes.find("Participant 7,5"), std::string::npos) << w.filled.bytes;
    EXPECT_THROW(FillWorksheetFromMarks("no worksheet\n", journals, files), WorksheetError);
}
