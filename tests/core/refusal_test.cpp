// SPDX-License-Identifier: GPL-3.0-or-later
// What a refused command says beyond its fixed message: the list, its text
// and the rule, for each kind of bad text the lists can hold.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/refusal.h"
#include "core/session.h"

namespace estlab {
namespace {

// Runs commands of one started experiment with texts they must refuse, and compares the thrown
// message and reason with the expected ones. Tables of cases drive the tests: a row's texts go to
// average, study or generate inside failure, which turns the CommandFailed exception into a pair
// to compare. The experiment is shared by the rows of a test, so a refusal must leave it fit for
// the next command. For averaging, the reason is also asked for directly and must agree with the
// command's.
class Refusals : public ::testing::Test {
protected:
    // The start-up has to succeed first: without a signal, average and study refuse whatever their
    // texts are, and the rows would not reach the text rules.
    void SetUp() override { e.startUp(7, KindGaussianText, "10"); }

    // The message and reason the command's failure carries.
    template <typename Run>
    std::pair<Message, std::string> failure(Run run) {
        try {
            // Only CommandFailed is turned into a result; another exception type leaves this
            // helper and fails the test.
            run();
        } catch (const CommandFailed& failed) {
            return {failed.message(), failed.reason()};
        }
        // This failure is non-fatal, so the empty pair below is returned and the remaining rows
        // still run.
        ADD_FAILURE() << "the command ran";
        return {};
    }

    // Declared before the experiment, which is built on a reference to it: members are constructed
    // in this order and destroyed in reverse.
    std::unique_ptr<ExperimentState> state = std::make_unique<ExperimentState>();
    Experiment e{*state, ESTLAB_DATA_DIR};
};

TEST_F(Refusals, EachBadAveragingTextSaysWhatIsWrong) {
    const std::string pasted(50000, '7');
    struct Case {
        AveragingInputs in;
        Message message;
        std::string reason;
    };
    // The valid texts around a bad one keep it the cause of the refusal. Where two rules are
    // broken, the row fixes which is named: M = 3000 exceeds 2049 both times, but with N = 16 the
    // product 48000 also exceeds 30720 and is reported as TooLarge, while with N = 1 the product
    // is within bounds and M's own limit is named. Likewise 1e999 overflows a double, whereas 1e39
    // fits a double but not a float.
    const std::vector<Case> cases = {
        {{"abc", "256", " 1", "0,8"}, Message::Averaging, "N = abc: не число"},
        {{"", "256", " 1", "0,8"}, Message::Averaging, "N пусто: нужно число"},
        {{"1e999", "256", " 1", "0,8"}, Message::Averaging, "N = 1e999: число вне пределов"},
        {{"40000", "256", " 1", "0,8"}, Message::Averaging, "N = 40000: целое от -32768 до 32767"},
        {{"-0", "256", " 1", "0,8"}, Message::Averaging, "N = -0: не меньше 1"},
        {{"0,4", "256", " 1", "0,8"}, Message::Averaging, "N = 0,4: не меньше 1"},
        {{"\xd9\xa3", "256", " 1", "0,8"}, Message::Averaging,
         "N = \xd9\xa3: не число (цифры пишутся знаками 0–9)"},
        {{pasted, "256", " 1", "0,8"}, Message::Averaging, "N = 77777777777777777777…: число вне пределов"},
        {{"16", "2 56", " 1", "0,8"}, Message::Averaging, "M = 2 56: не число"},
        {{"16", "\xef\xbc\x92\xef\xbc\x95\xef\xbc\x96", " 1", "0,8"}, Message::Averaging,
         "M = \xef\xbc\x92\xef\xbc\x95\xef\xbc\x96: не число (цифры пишутся знаками 0–9)"},
        {{"16", "0", " 1", "0,8"}, Message::Averaging, "M = 0: не меньше 2"},
        {{"16", "1", " 1", "0,8"}, Message::Averaging, "M = 1: не меньше 2 (разброс оценок делится на M − 1)"},
        {{"1", "3000", " 1", "0,8"}, Message::Averaging, "M = 3000: не больше 2049"},
        {{"16", "3000", " 1", "0,8"}, Message::TooLarge, "M = 3000, N = 16: M·N не больше 30720 (здесь 48000)"},
        {{"16", "256", "x", "0,8"}, Message::Averaging, "шаг = x: не число"},
        {{"16", "256", "-1", "0,8"}, Message::Averaging, "шаг = -1: не меньше 0"},
        {{"16", "256", " 1", "abc"}, Message::Averaging, "β = abc: не число"},
        {{"16", "256", " 1", "1e39"}, Message::Averaging, "β = 1e39: число вне пределов чисел с плавающей точкой"},
        {{"16", "256", " 1", "-0,5"}, Message::Averaging, "β = -0,5: доверительная вероятность больше 0"},
        {{"16", "256", " 1", "line\nbreak"}, Message::Averaging, "β = line break: не число"},
    };
    for (const Case& c : cases) {
        // N is cut to 30 characters so that the 50000-digit row does not flood a failure's trace.
        SCOPED_TRACE(c.in.NText.substr(0, 30) + " " + c.in.MText + " " + c.in.StepText + " " + c.in.BetaText);
        const auto [message, reason] = failure([&] { e.average(c.in); });
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(reason, c.reason);
        // The reason names exactly what the command refused.
        EXPECT_EQ(AveragingRefusal(c.in), c.reason);
    }
    // Texts that pass every rule have no reason.
    EXPECT_NO_THROW(e.average({" 16", "256", " 1", "0,8"}));
    EXPECT_EQ(AveragingRefusal({" 16", "256", " 1", "0,8"}), "");
}

TEST_F(Refusals, EachBadStudyTextSaysWhatIsWrong) {
    struct Case {
        TaskCode task;
        StudyInputs in;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {TaskSkoVsN, {"abc", "16", "64", " 1"}, "τ = abc: не число"},
        {TaskSkoVsN, {"10", "31000", "8", " 1"}, "N = 31000: не больше 30721 (точек исследования)"},
        {TaskSkoVsN, {"10", "16", "0", " 1"}, "M = 0: не меньше 1"},
        {TaskSkoVsN, {"10", "16", "3000", " 1"}, "M = 3000: не больше 2049"},
        {TaskSkoVsN, {"10", "16", "64", "шаг"}, "шаг = шаг: не число"},
        // Against the step the step's list is not read.
        {TaskSkoVsStep, {"10", "-0", "64", "шаг"}, "N = -0: не меньше 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.TauText + " " + c.in.NText + " " + c.in.MText + " " + c.in.StepText);
        // The task comes before the study because it decides which of the texts are read.
        e.chooseTask(c.task);
        const auto [message, reason] = failure([&] { e.study(c.in); });
        EXPECT_EQ(message, Message::Study);
        EXPECT_EQ(reason, c.reason);
    }

    // Curves kept until the results have no room for the next one.
    e.chooseTask(TaskSkoVsN);
    // Keeping curves and counting from zero makes the arithmetic exact: three curves of about
    // 10000 points take some 30000 of the 30721, so the fourth cannot fit.
    state->MultiCurve = 1;
    state->CurveCount = 0;
    const auto [message, reason] = failure([&] {
        // The first refusal ends the loop; the curve number in the expected reason proves that it
        // was the fourth study and not an earlier one.
        for (int k = 0; k < 4; ++k) e.study({"10", "10000", "2", " 1"});
    });
    EXPECT_EQ(message, Message::Study);
    EXPECT_EQ(reason, "кривая 4 не помещается в 30721 точек результатов: нажмите «Сброс»");
}

// «Запуск» (and a loaded signal standing for it) names a correlation time's
// text that is no number; the coefficient file is named only for a number.
TEST_F(Refusals, ABadCorrelationTimeIsNamedBeforeTheFile) {
    struct Case {
        std::string tau;
        std::string reason;  // the start of it
    };
    const std::vector<Case> cases = {
        {"abc", "τ = abc: не число"},
        {"", "τ пусто: нужно число"},
        {"40000", "τ = 40000: целое от -32768 до 32767"},
        {"7", "файл коэффициентов не прочитан: no coefficient file for correlation time 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tau);
        const auto [message, reason] = failure([&] { e.generate(KindGaussianText, c.tau); });
        EXPECT_EQ(message, Message::Generation);
        // Searching backwards from position 0 can match only at the start, so 0 means the reason
        // begins with the expected text; what follows it is not compared.
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    }
    const std::vector<float> signal(SignalLength, 1.0f);
    // The signal is supplied ready-made, yet the correlation time's text is still checked. The 7
    // here is a separate argument, not that text.
    const auto [message, reason] = failure([&] { e.startUpWith(signal, 7, "abc"); });
    EXPECT_EQ(message, Message::Generation);
    EXPECT_EQ(reason, "τ = abc: не число");
    EXPECT_EQ(GenerationRefusal("30"), "");
}

}  // namespace
}  // namespace estlab
