// SPDX-License-Identifier: GPL-3.0-or-later
// The experiment keeps, beside the results, the parameters of the run that
// made them: the report and the exports name that run, not the lists.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/session.h"

namespace estlab {
namespace {

class RunRecords : public ::testing::Test {
protected:
    std::unique_ptr<ExperimentState> state = std::make_unique<ExperimentState>();
};

TEST_F(RunRecords, TheAveragingKeepsWhatItRanWith) {
    Experiment e(*state, ESTLAB_DATA_DIR);
    e.startUp(1, KindGaussianText, "10");
    ASSERT_TRUE(e.hasSignal());
    EXPECT_FALSE(e.averagingRun());
    e.average({"16", "256", "2", "0,8"});
    ASSERT_TRUE(e.averagingRun());
    const RunParameters first = *e.averagingRun();
    EXPECT_EQ(first.kindText, KindGaussianText);
    EXPECT_EQ(first.signal, 1);
    EXPECT_EQ(first.signalCorrelationTime, 10);
    EXPECT_EQ(first.correlationTime, 10);
    EXPECT_EQ(first.sampleCount, 16);
    EXPECT_EQ(first.realizationCount, 256);
    EXPECT_EQ(first.step, 2);
    EXPECT_EQ(first.betaText, "0,8");
    EXPECT_EQ(first.confidenceFactor, 1.282f);

    // Refused and failed runs leave the record and the sizes it names.
    EXPECT_THROW(e.average({"1", "3000", "1", "0,5"}), CommandFailed);
    EXPECT_THROW(e.average({"16", "1", "1", "0,5"}), CommandFailed);
    EXPECT_EQ(e.averagingRun()->betaText, "0,8");
    EXPECT_EQ(state->SampleCount, 16);
    EXPECT_EQ(state->RealizationCount, 256);
    EXPECT_EQ(state->ConfidenceFactor, 1.282f);

    // A new signal is the source displays' run, not the averaging's.
    e.generate(KindGaussianText, "100");
    EXPECT_EQ(e.signalRun().signal, 2);
    EXPECT_EQ(e.signalRun().signalCorrelationTime, 100);
    EXPECT_EQ(e.averagingRun()->signal, 1);
    EXPECT_EQ(e.averagingRun()->correlationTime, 10);

    // β from its list: the half-width of the results shown follows it.
    e.chooseConfidence("0,98");
    EXPECT_EQ(e.averagingRun()->betaText, "0,98");
    EXPECT_EQ(e.averagingRun()->confidenceFactor, 2.325f);
    EXPECT_THROW(e.chooseConfidence("x"), std::exception);
    EXPECT_EQ(e.averagingRun()->betaText, "0,98");
}

TEST_F(RunRecords, EachStudyCurveKeepsItsOwnSizes) {
    Experiment e(*state, ESTLAB_DATA_DIR);
    e.startUp(2, KindGaussianText, "10");
    e.chooseTask(TaskSkoVsN);
    state->MultiCurve = 1;
    e.study({"10", "4", "8", "1"});
    e.study({"30", "4", "16", "2"});
    ASSERT_EQ(e.studyCurves().size(), 2u);
    EXPECT_EQ(StudyCurveText(e.studyCurves()[0]), "N 1…4, M 8, шаг 1, τ 10");
    EXPECT_EQ(StudyCurveText(e.studyCurves()[1]), "N 1…4, M 16, шаг 2, τ 30");
    EXPECT_EQ(StudyCurveLegend(e.studyCurves()[1]), "M 16, шаг 2, τ 30");

    // A stopped study puts back the curves before it.
    e.study({"10", "4", "32", "1"}, [] { return PassAnswer::Discard; });
    EXPECT_EQ(e.studyCurves().size(), 2u);

    // Counting anew ("Сброс"): the next study is curve 1 again.
    state->CurveCount = 0;
    e.chooseTask(TaskSkoVsStep);
    e.study({"10", "12", "8", "1"});
    ASSERT_EQ(e.studyCurves().size(), 1u);
    EXPECT_EQ(StudyCurveText(e.studyCurves()[0]), "N 12, M 8, шаг 0…31, τ 10");

    state->MultiCurve = 0;
    e.study({"10", "6", "8", "1"});
    ASSERT_EQ(e.studyCurves().size(), 1u);
    EXPECT_EQ(StudyCurveLegend(e.studyCurves()[0]), "N 6, M 8, τ 10");
}

// When the start-up could not generate, the buffer holds zeros: nothing is
// averaged or studied until a generation succeeds.
TEST_F(RunRecords, WithoutASignalTheCommandsRefuse) {
    Experiment e(*state, std::filesystem::path(ESTLAB_DATA_DIR) / "no such folder");
    EXPECT_THROW(e.startUp(3, KindGaussianText, "10"), CommandFailed);
    EXPECT_FALSE(e.hasSignal());
    try {
        e.average({"16", "256", "1", "0,8"});
        ADD_FAILURE() << "averaged zeros";
    } catch (const CommandFailed& failed) {
        EXPECT_EQ(failed.message(), Message::Averaging);
    }
    EXPECT_EQ(state->AveragedSampleCount, 0);
    e.chooseTask(TaskSkoVsN);
    try {
        e.study({"10", "4", "8", "1"});
        ADD_FAILURE() << "studied zeros";
    } catch (const CommandFailed& failed) {
        EXPECT_EQ(failed.message(), Message::Study);
    }
    EXPECT_EQ(state->StudyReady, 0);
    EXPECT_TRUE(e.studyCurves().empty());
    // A signal that needs no coefficient file brings the commands back.
    e.generate(KindUniformText, "10");
    EXPECT_TRUE(e.hasSignal());
    EXPECT_NO_THROW(e.average({"16", "256", "1", "0,8"}));
}

}  // namespace
}  // namespace estlab
