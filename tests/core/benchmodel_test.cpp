// SPDX-License-Identifier: GPL-3.0-or-later
// The bench without a window: a student's lab step by step (what each press
// shows, offers, draws and refuses), and journals that replay to the same
// bench bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/benchmodel.h"
#include "core/coveragepicture.h"
#include "core/journalfile.h"
#include "core/numtext.h"
#include "core/reportcontent.h"
#include "core/replay.h"
#include "core/spectrum.h"

namespace estlab {
namespace {

using L = BenchListId;

// The enum's value is the index into the view's array, so the read-outs must stay in the order of
// ReadoutId. The string is handed back by reference, which relies on view() returning a view the
// model keeps; a copy returned there would leave the reference dangling.
const std::string& readout(const BenchModel& m, ReadoutId r) { return m.view().readouts[static_cast<std::size_t>(r)]; }
const BenchView::List& list(const BenchModel& m, L l) { return m.view().lists[static_cast<std::size_t>(l)]; }

// The displays offered, as a string of 13 marks in the order of their codes.
std::string offers(const BenchModel& m) {
    // An averaging is expected to give "++++++.++++++", the seventh mark alone staying a dot, and
    // a study after the task menu "++....+..++..", where the seventh has turned to a plus.
    // Comparing whole strings also catches a display offered too early, not just one missing.
    std::string marks;
    for (bool o : m.view().displayOffered) marks += o ? '+' : '.';
    return marks;
}

// One press of the lab and what the bench must answer.
struct Press {
    const char* what;
    // Runs on the bench as the presses before it left it. A step made of several calls returns the
    // answer of the last one, and only that answer is compared.
    std::function<BenchAnswer(BenchModel&)> act;
    // A row that leaves this out still has its messages compared, with an empty list: a press that
    // unexpectedly complains fails.
    std::vector<Message> messages = {};
    // Rows fill these by position, so their order is part of the table: "true, false, false, true"
    // means that the chart closes and the coverage picture is drawn. A flag left out is false and
    // is still compared with the answer.
    bool closeChart = false, closeCoverage = false, drawChart = false, drawCoverage = false;
    const char* offers = nullptr;  // the displays offered after it, when checked
    // Stays empty where the flags say enough. The loop tests it before the call, because calling
    // an empty std::function throws.
    std::function<void(const BenchModel&)> check = {};
};

// Fits the actions that return nothing (opening the task menu, choosing a task, switching the
// curves) into Press::act. The answer it returns is a default one, so the comparison of messages
// and flags says nothing about such a press; its real test is in the offers and the check.
BenchAnswer none(const std::function<void()>& f) {
    f();
    return {};
}

// GoogleTest builds a new fixture for each test, so no test sees the bench of another. The model
// is not started here: each test calls startUp itself with the seed it needs.
class BenchModelTest : public ::testing::Test {
protected:
    // Must be declared before the model, which is built on *state: members are initialised in the
    // order of their declaration and destroyed in reverse, so the state outlives the model that
    // refers to it.
    std::unique_ptr<ExperimentState> state = std::make_unique<ExperimentState>();
    BenchModel model{*state, ESTLAB_DATA_DIR};
};

// The presses form one session on one bench, not separate cases. Moving, adding or removing a row
// changes what the later ones find: the text "1a" typed into N stays in the list until 64 is
// chosen, and that is why the averaging between them is refused.
TEST_F(BenchModelTest, AStudentsLabPressByPress) {
    ASSERT_TRUE(model.startUp(5, 5).messages.empty());
    // The bench as it opens: the lists' start-up texts, the source displays
    // only, the task «Усреднение», blank read-outs but the true mean.
    EXPECT_EQ(list(model, L::N).text, " 16");
    EXPECT_EQ(list(model, L::M).text, "256");
    EXPECT_EQ(list(model, L::Step).text, " 1");
    EXPECT_EQ(list(model, L::Beta).text, "0,8");
    EXPECT_EQ(list(model, L::CorrelationTime).text, "10");
    EXPECT_EQ(list(model, L::Kind).text, "Гауссов");
    EXPECT_EQ(offers(model), "++...........");
    EXPECT_EQ(model.view().task, TaskAveraging);
    EXPECT_EQ(readout(model, ReadoutId::Mean), " 0.0");
    EXPECT_EQ(readout(model, ReadoutId::TrueMean), formatGeneral(state->TrueMean));
    EXPECT_EQ(state->PointCount, 5);

    std::string halfWidthAt08;
    const std::vector<Press> lab = {
        {"the mean before an averaging", [](BenchModel& m) { return m.chooseDisplay(ModeMean); },
         {Message::ComputeFirst}},
        {"the source signal", [](BenchModel& m) { return m.chooseDisplay(ModeSignal); }, {}, false, false, true,
         false, "++...........",
         [](const BenchModel& m) { EXPECT_EQ(m.state().PointCount, 512); }},
        {"a letter typed into N: the guard answers, the text stays",
         [](BenchModel& m) { return m.type(L::N, "1a"); }, {Message::Keyboard}, false, false, false, false, nullptr,
         [](const BenchModel& m) { EXPECT_EQ(list(m, L::N).text, "1a"); }},
        {"typed into the step: it goes back to 1", [](BenchModel& m) { return m.type(L::Step, "7"); },
         {Message::Keyboard}, false, false, false, false, nullptr,
         [](const BenchModel& m) { EXPECT_EQ(list(m, L::Step).text, "1"); }},
        {"«Усреднение» refuses N 1a and keeps the blank read-outs", [](BenchModel& m) { return m.average(); },
         {Message::Averaging}, false, false, false, false, "++...........",
         [](const BenchModel& m) {
             // A refused averaging must leave no trace: the read-out keeps its start text and
             // hasAveraged() stays false, so the results' displays are not offered either.
             EXPECT_EQ(readout(m, ReadoutId::Mean), " 0.0");
             EXPECT_FALSE(m.hasAveraged());
         }},
        {"N 64 from the list", [](BenchModel& m) { return m.choose(L::N, "64"); }},
        {"«Усреднение» with the source signal shown leaves its chart", [](BenchModel& m) { return m.average(); }, {}, false,
         false, false, false, "++++++.++++++",
         [](const BenchModel& m) {
             EXPECT_TRUE(m.hasAveraged());
             EXPECT_EQ(m.state().AveragedSampleCount, 64);
             // The expected texts are formatted from the numbers the averaging left in the state,
             // so the test holds no fixed results. The format is part of the check: the two
             // variances go through formatGeneral7, the other read-outs through formatGeneral.
             EXPECT_EQ(readout(m, ReadoutId::Mean), formatGeneral(m.state().GrandMean));
             EXPECT_EQ(readout(m, ReadoutId::Sko), formatGeneral(m.state().EstimateSko));
             EXPECT_EQ(readout(m, ReadoutId::Variance), formatGeneral7(m.state().VarianceEstimate));
             EXPECT_EQ(readout(m, ReadoutId::VarianceOfVariance), formatGeneral7(m.state().VarianceOfVariance));
             // The half-width is the estimate's deviation times the factor of β, here 1.282 for
             // the start-up text 0,8. The texts are compared exactly, so the factor is written as
             // a float.
             EXPECT_EQ(readout(m, ReadoutId::HalfWidth),
                       formatGeneral(m.state().EstimateSko * 1.282f));
         }},
        // The count the chart keeps: N points of each of the M realizations.
        {"the confidence interval", [](BenchModel& m) { return m.chooseDisplay(ModeConfidence); }, {},
         false, false, true, false, nullptr,
         [](const BenchModel& m) { EXPECT_EQ(m.state().PointCount, 64 * 256); }},
        {"β 0,98 from its list redraws the interval and the half-width",
         [](BenchModel& m) { return m.choose(L::Beta, "0,98"); }, {}, false, false, true, false, nullptr,
         [](const BenchModel& m) {
             // No averaging runs between this and the earlier check: the choice of β alone works
             // the read-out out again from the same EstimateSko, with 2.325 in place of 1.282.
             EXPECT_EQ(readout(m, ReadoutId::HalfWidth), formatGeneral(m.state().EstimateSko * 2.325f));
         }},
        {"the coverage picture «1 * C.K.O.» closes the chart",
         [](BenchModel& m) { return m.chooseDisplay(ModeCoverage1); }, {}, true, false, false, true, nullptr,
         [](const BenchModel& m) {
             EXPECT_EQ(m.view().coverageTitle, CoverageSkoTitle);
             EXPECT_EQ(m.state().PointCount, 64) << "the picture's bins";
             // The picture takes the chart's place, but the reverse is not asked for: the study
             // that draws the spread chart further down expects closeCoverage to be false, and the
             // first generation after it is the press that closes the picture.
             EXPECT_TRUE(m.view().coverageOpen);
             EXPECT_FALSE(m.view().chartOpen);
         }},
        {"«Усреднение» again redraws the coverage picture", [](BenchModel& m) { return m.average(); }, {}, false,
         false, false, true},
        {"«Вычисление с.к.о.» in the averaging task", [](BenchModel& m) { return m.study(); },
         {Message::ChooseTask}},
        {"opening «Задания» withdraws the results' displays",
         [](BenchModel& m) { return none([&] { m.openTaskMenu(); }); }, {}, false, false, false, false,
         "++.......++.."},
        {"the task «С.К.О. от N»", [](BenchModel& m) { return none([&] { m.chooseTask(TaskSkoVsN); }); }, {}, false,
         false, false, false, nullptr,
         [](const BenchModel& m) { EXPECT_EQ(m.view().task, TaskSkoVsN); }},
        {"several curves: M and β wait", [](BenchModel& m) { return none([&] { m.switchCurves(); }); }, {}, false,
         false, false, false, nullptr,
         [](const BenchModel& m) {
             // The task is already the study against N, and this matters for M: in the averaging
             // task the same switch would lock β but leave M open.
             EXPECT_TRUE(m.view().severalCurves);
             EXPECT_FALSE(list(m, L::M).enabled);
             EXPECT_FALSE(list(m, L::Beta).enabled);
             EXPECT_TRUE(list(m, L::N).enabled);
         }},
        {"N 8 for the study", [](BenchModel& m) { return m.choose(L::N, "8"); }},
        {"the spread chart before a study", [](BenchModel& m) { return m.chooseDisplay(ModeSko); },
         {Message::ComputeFirst}},
        {"«Вычисление с.к.о.» with the spread chosen draws it", [](BenchModel& m) { return m.study(); }, {}, false,
         false, true, false, "++....+..++..",
         [](const BenchModel& m) {
             // The study against N makes one pass for each count of samples from 1 to N, so N 8
             // stores 8 points. The next study in the same collection raises CurveCount to 2.
             EXPECT_EQ(m.state().CurveCount, 1);
             EXPECT_EQ(m.state().PointCount, 8);
         }},
        {"a second curve", [](BenchModel& m) { return m.study(); }, {}, false, false, true, false, nullptr,
         [](const BenchModel& m) { EXPECT_EQ(m.state().CurveCount, 2); }},
        {"«Сброс» closes the chart and counts the curves from none",
         [](BenchModel& m) { return m.reset(); }, {}, true, false, false, false, nullptr,
         [](const BenchModel& m) { EXPECT_EQ(m.state().CurveCount, 0); }},
        {"one curve again: M and β back", [](BenchModel& m) { return none([&] { m.switchCurves(); }); }, {}, false,
         false, false, false, nullptr,
         [](const BenchModel& m) {
             EXPECT_FALSE(m.view().severalCurves);
             EXPECT_TRUE(list(m, L::M).enabled);
             EXPECT_TRUE(list(m, L::Beta).enabled);
         }},
        {"the flicker kind: τ waits", [](BenchModel& m) { return m.choose(L::Kind, "'Фликкер'"); }, {}, false, false,
         false, false, nullptr,
         [](const BenchModel& m) {
             EXPECT_FALSE(list(m, L::CorrelationTime).enabled);
             EXPECT_EQ(m.state().StudyReady, 0);
         }},
        {"«Запуск» closes the coverage picture and withdraws the results' displays",
         [](BenchModel& m) { return m.generate(); }, {}, false, true, false, false, "++...........",
         [](const BenchModel& m) { EXPECT_EQ(m.experiment().signalRun().signal, 2); }},
        {"the Gaussian kind again", [](BenchModel& m) { return m.choose(L::Kind, "Гауссов"); }, {}, false, false,
         false, false, nullptr,
         [](const BenchModel& m) { EXPECT_TRUE(list(m, L::CorrelationTime).enabled); }},
        {"M 1 refused: the sizes of the last run stay",
         [](BenchModel& m) {
             // setText changes the list's text as keystrokes do and gives no answer to compare;
             // the refusal comes from the averaging that reads the text. RealizationCount
             // therefore keeps the 256 of the last accepted run while the list shows 1.
             m.setText(L::M, "1");
             return m.average();
         },
         {Message::Averaging}, false, false, false, false, nullptr,
         [](const BenchModel& m) { EXPECT_EQ(m.state().RealizationCount, 256); }},
        {"the source spectrum", [](BenchModel& m) { return m.chooseDisplay(ModeSpectrum); }, {}, false, false, true,
         false, nullptr,
         [](const BenchModel& m) { EXPECT_EQ(m.state().PointCount, 512); }},
        {"«Запуск» with the spectrum shown redraws it", [](BenchModel& m) { return m.generate(); }, {}, false, true,
         true, false},
        {"τ 100 and the signal: ten correlation times", [](BenchModel& m) {
             // The answers of the choice and of the generation are dropped here; only the
             // display's is compared. Ten correlation times of 100 give the 1000 points checked,
             // whereas at τ 10 they would be 100 and the window was 512.
             m.choose(L::CorrelationTime, "100");
             m.generate();
             return m.chooseDisplay(ModeSignal);
         }, {}, false, false, true, false, nullptr,
         [](const BenchModel& m) { EXPECT_EQ(m.state().PointCount, 1000); }},
    };
    // The comparisons are EXPECTs, so a failed press does not end the session and the later ones
    // are still reported. The first failure is the one to look at, because those after it may only
    // follow from the bench it left.
    for (const Press& p : lab) {
        SCOPED_TRACE(p.what);
        const BenchAnswer a = p.act(model);
        EXPECT_EQ(a.messages, p.messages);
        EXPECT_EQ(a.closeChart, p.closeChart);
        EXPECT_EQ(a.closeCoverage, p.closeCoverage);
        EXPECT_EQ(a.drawChart, p.drawChart);
        EXPECT_EQ(a.drawCoverage, p.drawCoverage);
        if (p.offers) {
            EXPECT_EQ(offers(model), p.offers);
        }
        if (p.check) p.check(model);
    }
}

// An averaging redraws the histogram and the averaged signal with the points
// it sets, whatever the count was since the display was chosen: a study in
// between leaves its own, and the averaged signal's window is 512 samples
// after a run even where the choice took ten correlation times.
TEST_F(BenchModelTest, AnAveragingRedrawsItsChartWithThePointsItSets) {
    // The display is chosen, something happens in between, and the averaging is repeated. Two
    // counts are kept because they need not agree: the averaged signal is chosen with 1000 points
    // and redrawn with 512.
    struct Case {
        const char* what;
        DisplayCode display;
        std::function<void(BenchModel&)> between;
        std::int16_t chosen;  // the count the display's choice stored
        std::int16_t redrawn;
    };
    const Case cases[] = {
        {"the process histogram after a study against N", ModeDistribution,
         [](BenchModel& m) {
             // The study reads the start-up N of 16 and leaves a count of 16 behind. Without it
             // the histogram's 100 would still stand from the choice of the display, and the case
             // would pass even if the averaging set nothing.
             m.openTaskMenu();
             m.chooseTask(TaskSkoVsN);
             // A failed ASSERT returns from this lambda only, not from the test, and it compiles
             // here because the lambda returns nothing.
             ASSERT_TRUE(m.study().messages.empty());
             EXPECT_EQ(m.state().PointCount, 16);
             m.openTaskMenu();
             m.chooseTask(TaskAveraging);
         },
         100, 100},
        {"the averaged signal at τ 100", ModeAveragedSignal, [](BenchModel&) {}, 1000, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = std::make_unique<ExperimentState>();
        BenchModel m{*s, ESTLAB_DATA_DIR};
        ASSERT_TRUE(m.startUp(7).messages.empty());
        // The generation has to follow the choice so that the signal averaged and shown is one of
        // τ 100. At the start-up's τ of 10 the second case could not tell its two counts apart.
        m.choose(L::CorrelationTime, "100");
        ASSERT_TRUE(m.generate().messages.empty());
        ASSERT_TRUE(m.average().messages.empty());
        ASSERT_TRUE(m.chooseDisplay(c.display).drawChart);
        EXPECT_EQ(s->PointCount, c.chosen);
        c.between(m);
        // This averaging is the one under test; the first was needed only so that the two displays
        // were offered at all.
        const BenchAnswer again = m.average();
        ASSERT_TRUE(again.messages.empty());
        EXPECT_TRUE(again.drawChart);
        EXPECT_EQ(s->PointCount, c.redrawn);
        const ChartContent chart = m.drawChart();
        EXPECT_EQ(chart.pointsPerSet, c.redrawn);
        // The values hold pointsPerSet entries for each set, so a chart of a single curve has
        // exactly as many values as points.
        EXPECT_EQ(chart.values.size(), static_cast<std::size_t>(c.redrawn));
    }
}

// The read-out table says who writes each read-out: an averaging writes
// every one of the bench's and none of the windows'; each window's lands
// on its own row.
TEST_F(BenchModelTest, EachReadOutIsWrittenByTheSideItsRowNames) {
    ASSERT_TRUE(model.startUp(3).messages.empty());
    ASSERT_TRUE(model.average().messages.empty());
    for (const ReadoutRow& row : Readouts) {
        SCOPED_TRACE(row.name);
        // The comparison works both ways: a bench read-out left at its start text fails, and so
        // does a window's read-out that the averaging has touched. It needs a run whose results do
        // not happen to read like the start text, so a change of seed can matter.
        EXPECT_EQ(readout(model, row.id) != ReadoutStartText, row.writer == ReadoutWriter::Bench);
    }
    // Indexed by the value of WindowReadout, so there must be a text for each of them. The four
    // differ, which lets the check below notice two read-outs that were swapped.
    const std::string texts[] = {"64", "81,25", "4,5", "12"};
    for (int w = 0; w < WindowReadoutCount; ++w) {
        model.showWindowReadout(static_cast<WindowReadout>(w), texts[w]);
    }
    // Read back only after all have been written: a read-out that landed on another's row would
    // overwrite it, and a check made straight after each write would miss that.
    for (int w = 0; w < WindowReadoutCount; ++w) {
        const ReadoutId id = ReadoutOf(static_cast<WindowReadout>(w));
        SCOPED_TRACE(ReadoutName(id));
        EXPECT_NE(ReadoutRowOf(id).writer, ReadoutWriter::Bench);
        EXPECT_EQ(readout(model, id), texts[w]);
    }
}

TEST_F(BenchModelTest, AStudyStoppedKeepsTheEarlierCurveAndItsDisplay) {
    model.startUp(11);
    model.chooseTask(TaskSkoVsStep);
    ASSERT_TRUE(model.study().messages.empty());
    // The study against the step has 32 passes and stores a result for each. They are copied
    // because the buffer belongs to the state and the second study works on the same one.
    const std::vector<double> first(state->StudyResults.data(), state->StudyResults.data() + 32);
    // With the spread chart shown, a study that ran to its end would redraw it. This is what gives
    // the later check of drawChart its meaning.
    model.chooseDisplay(ModeSko);
    // Another N makes the second study's results differ from the first one's, so a value that
    // slipped into the buffer before the stop would show.
    model.choose(L::N, "32");
    int asked = 0;
    // The study asks before each pass, counting from 1. Passes 1 to 5 are let through and the
    // question before pass 6 is answered with Discard: six questions, five passes computed, and
    // five random numbers in the journal.
    const BenchAnswer a = model.study([&](int pass, int passes) {
        ++asked;
        EXPECT_EQ(passes, 32);
        return pass <= 5 ? PassAnswer::Go : PassAnswer::Discard;
    });
    EXPECT_EQ(asked, 6);
    EXPECT_FALSE(a.drawChart);
    EXPECT_TRUE(a.messages.empty());
    EXPECT_EQ(std::vector<double>(state->StudyResults.data(), state->StudyResults.data() + 32), first);
    // The stopped study is journaled although its results are thrown away, because its five draws
    // have moved the random generator on; a replay must take them too to reach the same numbers
    // afterwards.
    const JournalEntry& e = model.journal().entries.back();
    EXPECT_EQ(e.end, JournalStudyEnd::Stopped);
    EXPECT_EQ(e.passes, 5);
    EXPECT_EQ(e.draws.size(), 5u);
}

TEST_F(BenchModelTest, TheJournalKeepsEachListsLastTextBeforeTheActionThatReadsIt) {
    model.startUp(3);
    model.setText(L::N, "3");
    model.setText(L::N, "32");  // keystrokes: only the text the run read counts
    model.setText(L::M, "64");  // the change a keystroke reports before the typing
    model.type(L::M, "64");
    model.average();
    model.chooseDisplay(ModeMean);
    const auto& entries = model.journal().entries;
    // Six calls after the start-up leave four entries. The two texts of N become one with the last
    // text, the change of M is absorbed by the typing that reports the same text, and the
    // averaging and the display have one each. The start-up is no entry: its seed and true mean
    // stand in the journal's start.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].action, JournalAction::Text);
    EXPECT_EQ(entries[0].list, L::N);
    EXPECT_EQ(entries[0].text, "32");
    EXPECT_EQ(entries[1].action, JournalAction::Type);
    EXPECT_EQ(entries[1].text, "64");
    EXPECT_EQ(entries[2].action, JournalAction::Average);
    // Asserted before the next line reads through it, since an entry need not carry read-outs.
    ASSERT_TRUE(entries[2].readouts);
    EXPECT_EQ(entries[2].readouts->grandMean, state->GrandMean);
    // An averaging takes one random number, however many samples and realizations it uses.
    EXPECT_EQ(entries[2].draws.size(), 1u);
    EXPECT_EQ(entries[3].display, ModeMean);
    EXPECT_EQ(model.journal().start.seed, 3u);
    EXPECT_EQ(model.journal().start.trueMean, state->TrueMean);
}

// What the companion starts and reads through the model: a failure's
// reason, a given true mean or signal, the chart's spectrum.
TEST_F(BenchModelTest, AFailedGenerationCarriesTheReasonOfItsCommand) {
    EXPECT_TRUE(model.startUp(3).reason.empty());
    model.choose(L::CorrelationTime, "1");  // no coefficient file
    const BenchAnswer a = model.generate();
    ASSERT_EQ(a.messages, std::vector<Message>{Message::Generation});
    // The same failing command is given to a bare Experiment, and the reason its exception carries
    // is the text the model must pass on unchanged. The expected wording is thus not written out
    // here.
    auto other = std::make_unique<ExperimentState>();
    Experiment experiment(*other, ESTLAB_DATA_DIR);
    experiment.startUp(3, KindGaussianText, "10");
    std::string reason;
    try {
        experiment.generate(KindGaussianText, "1");
    } catch (const CommandFailed& e) {
        reason = e.reason();
    }
    // Without this check the comparison below could pass on two empty texts, for instance if the
    // command no longer threw.
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(a.reason, reason);

    // A start-up without coefficient files says which file it missed.
    const auto empty = std::filesystem::temp_directory_path() / "estlab-benchmodel-no-coefficients";
    // An existing folder is no error for create_directories, so the test can run again over the
    // folder it leaves behind. The folder must stay empty: a file named 10 in it would change the
    // outcome.
    std::filesystem::create_directories(empty);
    auto bare = std::make_unique<ExperimentState>();
    BenchModel without(*bare, empty);
    const BenchAnswer start = without.startUp(3);
    EXPECT_EQ(start.messages, std::vector<Message>{Message::Generation});
    // The start-up's correlation time is 10 and the coefficient file is named by that text, so the
    // path expected in the reason is the folder followed by 10.
    EXPECT_NE(start.reason.find((empty / "10").string()), std::string::npos) << start.reason;
}

TEST_F(BenchModelTest, AGivenTrueMeanOrSignalStandsForTheDrawnOne) {
    ASSERT_TRUE(model.startUp(7, 7, 2.5f).messages.empty());
    auto reference = std::make_unique<ExperimentState>();
    // The reference is started with the same seed, kind, correlation time and true mean, without
    // the model in between. Equal signal buffers show that the model hands these on and draws
    // nothing of its own first.
    Experiment experiment(*reference, ESTLAB_DATA_DIR);
    experiment.startUp(7, KindGaussianText, "10", 2.5f);
    EXPECT_EQ(state->TrueMean, 2.5f);
    EXPECT_EQ(model.journal().start.trueMean, 2.5f);
    EXPECT_EQ(std::memcmp(state->SignalBuffer.data(), reference->SignalBuffer.data(), sizeof(float) * SignalLength), 0);

    std::vector<float> signal(SignalLength);
    // A saw-tooth that runs from -3 to 3 and starts again every seven samples. The values are
    // whole numbers, exact in a float, so the buffer can be compared for equality.
    for (std::size_t i = 0; i < signal.size(); ++i) signal[i] = static_cast<float>(i % 7) - 3.0f;
    auto loaded = std::make_unique<ExperimentState>();
    BenchModel withSignal(*loaded, ESTLAB_DATA_DIR);
    ASSERT_TRUE(withSignal.startUpWith(signal, "30", 9, 1.5f).messages.empty());
    EXPECT_EQ(std::vector<float>(loaded->SignalBuffer.data(), loaded->SignalBuffer.data() + SignalLength), signal);
    EXPECT_EQ(loaded->TrueMean, 1.5f);
    EXPECT_EQ(loaded->CorrelationTime, 30);
    EXPECT_EQ(list(withSignal, L::CorrelationTime).text, "30");
    // A correlation time that is no number is refused even though the signal itself is given.
    EXPECT_EQ(withSignal.startUpWith(signal, "x", 9).messages, std::vector<Message>{Message::Generation});

    // Its journal cannot replay: a replay generates the first signal.
    ASSERT_TRUE(withSignal.startUpWith(signal, "10", 9).messages.empty());
    withSignal.average();
    auto again = std::make_unique<ExperimentState>();
    BenchModel replayed(*again, ESTLAB_DATA_DIR);
    const auto mismatch = Replay(replayed, withSignal.journal());
    ASSERT_TRUE(mismatch);
    // The replay parts at the first entry, the averaging, and not at the start: no true mean was
    // given this time, so the start passes, and the difference shows only when the averaging reads
    // another signal.
    EXPECT_EQ(mismatch->entry, std::optional<std::size_t>(0));
}

::testing::AssertionResult sameState(const ExperimentState& a, const ExperimentState& b);

// The chart handed to a front end is the display's chart, its curves named
// by the studies that made them; working it out changes nothing but the
// count the bench keeps, and journals nothing.
TEST_F(BenchModelTest, TheChartHandedOverNamesTheCurvesAndChangesNothing) {
    model.startUp(7);
    model.chooseTask(TaskSkoVsN);
    model.switchCurves();
    model.choose(BenchListId::N, "8");
    model.study();
    model.choose(BenchListId::Step, " 2");
    model.study();
    ASSERT_TRUE(model.chooseDisplay(ModeSko).drawChart);
    // A full copy, taken after the display was chosen. That choice may change the state; only
    // drawChart() must not.
    const auto before = std::make_unique<ExperimentState>(*state);
    const std::size_t entries = model.journal().entries.size();

    const ChartContent chart = model.drawChart();
    ASSERT_EQ(chart.sets.size(), 2u);
    // The name is built from the parameters the study ran with, not from what the lists show now:
    // the step has since been set to 2, yet the first curve keeps its step of 1.
    EXPECT_EQ(chart.sets[0].name, "1: M 256, шаг 1, τ 10");
    EXPECT_EQ(chart.sets[1].name, "2: M 256, шаг 2, τ 10");
    ASSERT_EQ(chart.values.size(), 16u);
    // The second curve is stored at (2 − 1)·8 = 8, right after the first, so here one index serves
    // both the chart and the buffer. That holds only while the studies have the same N. The cast
    // is needed because the results are doubles and the chart's values are floats.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(chart.values[k], static_cast<float>(state->StudyResults[k])) << k;
    EXPECT_EQ(state->PointCount, 16) << "the answer has set it already";
    // PointCount is among the members sameState compares. It passes because choosing the display
    // had already set the 2·8 = 16 that drawChart() would set.
    EXPECT_TRUE(sameState(*state, *before));
    EXPECT_EQ(model.journal().entries.size(), entries);
}

// Several curves: each is charted with the points its own study stored,
// whatever N the studies after it read, and a study of the other task shows
// only the curves of its own task. What the studies store is not changed:
// the journal replays to the same bench.
TEST_F(BenchModelTest, SeveralCurvesAreChartedAsTheirStudiesMadeThem) {
    model.startUp(7);
    model.switchCurves();
    model.chooseTask(TaskSkoVsN);
    // Returns a copy, because a later study may write over the same places of the buffer.
    auto storedAt = [&](int first, int count) {
        std::vector<double> v;
        for (int k = 0; k < count; ++k) v.push_back(state->StudyResults[first + k]);
        return v;
    };
    // The sets of the chart handed over, without their empty ends.
    auto charted = [&] {
        // The values lie set after set, each taking pointsPerSet places, so a shorter curve has
        // empty places at its end. Those are left out, and each set comes back with only the
        // points its study made. Zero is a value like any other here: the test is whether the
        // place holds one.
        const ChartContent chart = model.drawChart();
        std::vector<std::vector<double>> sets;
        for (std::size_t set = 0; set < chart.sets.size(); ++set) {
            std::vector<double> v;
            for (int k = 0; k < chart.pointsPerSet; ++k) {
                if (const auto& value = chart.values[set * static_cast<std::size_t>(chart.pointsPerSet) + k]) v.push_back(*value);
            }
            sets.push_back(v);
        }
        return sets;
    };
    // The chart holds floats, so the stored doubles are rounded the same way before the two are
    // compared for equality.
    auto asFloats = [](std::vector<double> v) {
        for (double& x : v) x = static_cast<float>(x);
        return v;
    };
    auto names = [&] {
        std::vector<std::string> n;
        for (const ChartSet& set : model.drawChart().sets) n.push_back(set.name);
        return n;
    };

    model.choose(L::N, "32");
    model.study();
    // Has to be copied before the second study, which writes over places 16 to 31. The chart must
    // still show all 32 points of the first curve, so it cannot be read back from the buffer
    // afterwards.
    const std::vector<double> curve1 = storedAt(0, 32);
    model.choose(L::N, "16");
    model.study();
    // The second curve is stored at (2 − 1)·16: over the first one's end.
    const std::vector<double> curve2 = storedAt(16, 16);
    ASSERT_TRUE(model.chooseDisplay(ModeSko).drawChart);
    EXPECT_EQ(charted(), (std::vector<std::vector<double>>{asFloats(curve1), asFloats(curve2)}));
    // The count is that of the points charted, 32 of the first curve and 16 of the second, not
    // twice the last N.
    EXPECT_EQ(state->PointCount, 48);
    EXPECT_EQ(names(), (std::vector<std::string>{"1: M 256, шаг 1, τ 10", "2: M 256, шаг 1, τ 10"}));

    // A study of the other task: its own curve only, stored where the count
    // puts it (the third place of 32), none of the curves against N.
    model.openTaskMenu();
    model.chooseTask(TaskSkoVsStep);
    model.choose(L::N, "256");
    ASSERT_TRUE(model.study().messages.empty());
    // The curves are counted across both tasks, so this is the third one: (3 − 1)·32 = 64, the 32
    // being the passes of a study against the step.
    const std::vector<double> stepCurve = storedAt(64, 32);
    ASSERT_TRUE(model.chooseDisplay(ModeSko).drawChart);
    EXPECT_EQ(charted(), (std::vector<std::vector<double>>{asFloats(stepCurve)}));
    // A curve that stands alone gets no name. Its parameters go into the last row of the
    // experiment's parameters instead, which the next check compares.
    EXPECT_EQ(names(), (std::vector<std::string>{""}));
    EXPECT_EQ(ExperimentParameterRows(ShownRunsOf(model), ModeSko, WithConfidenceFactor::No).back().value,
              StudyCurveText(model.experiment().studyCurves().back()));
    EXPECT_EQ(model.experiment().studyCurves().size(), 1u);

    // Back to N: the two curves against N come back beside the new one.
    model.openTaskMenu();
    model.chooseTask(TaskSkoVsN);
    model.choose(L::N, "8");
    model.study();
    // The fourth study with N 8 is stored at (4 − 1)·8 = 24, once more inside the place of the
    // first curve, and that curve must still be charted whole.
    const std::vector<double> curve4 = storedAt(24, 8);
    ASSERT_TRUE(model.chooseDisplay(ModeSko).drawChart);
    EXPECT_EQ(charted(), (std::vector<std::vector<double>>{asFloats(curve1), asFloats(curve2), asFloats(curve4)}));
    // The number in the name is the curve's place in the chart, not its place among the studies:
    // the fourth study is the third curve against N.
    EXPECT_EQ(names()[2], "3: M 256, шаг 1, τ 10");

    // «Сброс» starts a new collection: nothing of the old one is charted.
    model.reset();
    // After the reset the count starts again, so this curve is stored at 0, over the old ones, and
    // is the only one charted.
    model.choose(L::N, "4");
    model.study();
    ASSERT_TRUE(model.chooseDisplay(ModeSko).drawChart);
    EXPECT_EQ(charted(), (std::vector<std::vector<double>>{asFloats(storedAt(0, 4))}));

    // The journal replays to the same stored values.
    auto again = std::make_unique<ExperimentState>();
    BenchModel replayed(*again, ESTLAB_DATA_DIR);
    // Guards the other half of the rule: keeping each curve for the chart must not alter what the
    // studies store, overlaps included, or the replayed buffers would differ.
    EXPECT_FALSE(Replay(replayed, model.journal()).has_value());
    EXPECT_TRUE(sameState(*again, *state));
}

// M is locked while several curves are on in a task of the studies, β while
// several curves are on, N never: whatever the order of the clicks.
TEST_F(BenchModelTest, TheListsLockedBySeveralCurvesFollowTheTaskAndTheCheckBox) {
    model.startUp(7);
    struct Step {
        const char* what;
        std::function<void(BenchModel&)> act;
    };
    // Builds the action of a step. The code is captured by value because the returned lambda is
    // called long after this call has ended. The menu is opened first, as a student has to.
    auto task = [](TaskCode t) { return [t](BenchModel& m) { m.openTaskMenu(); m.chooseTask(t); }; };
    // The steps run on one bench, each from the box and the task the last one left. Between them
    // they meet all three tasks with the box on and with the box off, and change now the one, now
    // the other.
    const std::vector<Step> steps = {
        {"check box in «Усреднение»", [](BenchModel& m) { m.switchCurves(); }},
        {"task N", task(TaskSkoVsN)},
        {"task step", task(TaskSkoVsStep)},
        {"back to «Усреднение»", task(TaskAveraging)},
        {"task step again", task(TaskSkoVsStep)},
        {"check box off in the step task", [](BenchModel& m) { m.switchCurves(); }},
        {"task N", task(TaskSkoVsN)},
        {"check box on in task N", [](BenchModel& m) { m.switchCurves(); }},
        {"back to «Усреднение»", task(TaskAveraging)},
        {"check box off in «Усреднение»", [](BenchModel& m) { m.switchCurves(); }},
        {"task N with the box off", task(TaskSkoVsN)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(model);
        const bool several = model.view().severalCurves;
        const bool study = state->TaskMode == TaskSkoVsN || state->TaskMode == TaskSkoVsStep;
        EXPECT_TRUE(list(model, L::N).enabled);
        // The box alone locks β, but M needs the box and a study's task together. A rule applied
        // only when the box is clicked would fail at the steps that change just the task.
        EXPECT_EQ(list(model, L::M).enabled, !(several && study));
        EXPECT_EQ(list(model, L::Beta).enabled, !several);
    }
}

TEST_F(BenchModelTest, TheChartsSpectrumIsTheEstimateOfTheSignalShown) {
    model.startUp(12);
    model.average();
    for (const SpectrumOf which : {SpectrumOf::Signal, SpectrumOf::AveragedSignal}) {
        const bool averaged = which == SpectrumOf::AveragedSignal;
        SCOPED_TRACE(averaged ? "averaged" : "source");
        ASSERT_TRUE(model.chooseDisplay(averaged ? ModeAveragedSpectrum : ModeSpectrum).messages.empty());
        // Counted after the display was chosen, since that choice is journaled; working out the
        // spectrum must add nothing to it.
        const std::size_t entries = model.journal().entries.size();
        const std::vector<float> bins = model.spectrum(which);
        EXPECT_EQ(model.journal().entries.size(), entries) << "not an action";
        EXPECT_EQ(state->PointCount, SpectrumSegmentLength);
        std::vector<float> density =
            SpectrumDensity(averaged ? state->AveragedSignal : state->SignalBuffer, SpectrumSegmentLength);
        // The estimate is brought to the SpectrumPoints values that the model hands over. Both
        // sides run the same routine on the same buffer, so they are compared exactly, without a
        // tolerance.
        density.resize(SpectrumPoints);
        EXPECT_EQ(bins, density);
    }
}

// A journal of two studies of 4 samples in 8 realizations: against the step
// 32 passes of 8·4 samples (1024), against N 8·(1 + 2 + 3 + 4) = 80.
Journal twoStudies() {
    // The entries are the two choices (0 and 1), the generation (2), a task (3) and its study (4),
    // the other task (5) and its study (6), the averaging taken within it (7) and the last one
    // (8). The tests below refer to these places, so another action here shifts their
    // expectations.
    auto s = std::make_unique<ExperimentState>();
    BenchModel m(*s, ESTLAB_DATA_DIR);
    m.startUp(21);
    m.choose(L::N, "4");
    m.choose(L::M, "8");
    m.generate();
    m.chooseTask(TaskSkoVsStep);
    m.study();  // entry 4
    m.chooseTask(TaskSkoVsN);
    m.study([&](int pass, int) {
        // The study's own entry is already in the journal when it asks before pass 2, so the
        // averaging lands behind it with a nesting of 1, although it ends first.
        if (pass == 2) m.average();  // entry 7, during the study (entry 6)
        return PassAnswer::Go;
    });
    m.average();  // entry 8
    return m.journal();
}

TEST(BenchReplay, TheBoundsStopACostlyJournalWhereItPassesThem) {
    const Journal journal = twoStudies();
    ASSERT_EQ(journal.entries.size(), 9u);
    ASSERT_EQ(journal.entries[7].nesting, 1);
    struct Case {
        const char* what;
        ReplayBounds bounds;
        std::optional<std::size_t> entry;  // where the replay stops; none when it replays whole
        const char* says;
        // Counts entries begun, so the one that broke a bound is included, and an action taken
        // during a study counts as well.
        std::size_t replayed;  // the entries the replay recorded
    };
    // The bounds follow from the journal. Five commands work on signals: one generation, two
    // studies and two averagings. The samples are 1024 + 80 = 1104. With 1103 allowed, the second
    // study's last pass, 8·4 = 32 samples from 1072 on, goes over; entry 7 has run by then, so
    // eight entries are recorded. With 1023 the first study stops in its last pass, after entries
    // 0 to 4.
    const std::vector<Case> cases = {
        {"unbounded", {}, std::nullopt, "", 9},
        {"exactly the commands and samples", {5, 1104}, std::nullopt, "", 9},
        {"one command fewer: refused before any runs", {4, 1104}, 8, "more than 4 generations", 0},
        {"one sample fewer: the second study's last pass", {5, 1103}, 6, "more than 1103 samples", 8},
        {"the first study's last pass", {5, 1023}, 4, "more than 1023 samples", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = std::make_unique<ExperimentState>();
        BenchModel replayed(*s, ESTLAB_DATA_DIR);
        const auto mismatch = Replay(replayed, journal, c.bounds);
        // The text is streamed only when the comparison fails, and that can be with or without a
        // mismatch, so the mismatch is tested before it is read.
        EXPECT_EQ(mismatch.has_value(), c.entry.has_value()) << (mismatch ? mismatch->what : "");
        if (mismatch && c.entry) {
            EXPECT_EQ(mismatch->entry, c.entry);
            EXPECT_NE(mismatch->what.find(c.says), std::string::npos) << mismatch->what;
        }
        EXPECT_EQ(replayed.journal().entries.size(), c.replayed);
    }
}

TEST(BenchReplay, EachEntryIsReportedOnceAfterItRan) {
    const Journal journal = twoStudies();
    auto s = std::make_unique<ExperimentState>();
    BenchModel replayed(*s, ESTLAB_DATA_DIR);
    std::vector<std::size_t> order;
    std::vector<std::int32_t> signals;
    // The callback's index is the entry's place in the journal being replayed, and the calls come
    // in the order in which the entries end.
    ASSERT_FALSE(Replay(replayed, journal, {}, [&](std::size_t i) {
        order.push_back(i);
        // Reported once the entry is in the bench's own journal.
        EXPECT_LT(i, replayed.journal().entries.size());
        signals.push_back(replayed.experiment().signalRun().signal);
    }));
    // The averaging taken during the study against N before the study.
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 7, 6, 8}));
    // The start-up's signal has the number 1 and still stands after the two choices; the
    // generation at entry 2 makes the second.
    EXPECT_EQ(signals[1], 1);
    EXPECT_EQ(signals[2], 2) << "after the generation";
}

// Journals the bench could not have written, whose entries replay to fewer
// or other entries, are refused at the entry that parts, and nothing after
// the replay reads an entry the replayed journal lacks.
TEST(BenchReplay, AJournalTheBenchCouldNotHaveWrittenIsRefusedAtItsEntry) {
    auto entry = [](JournalAction action, L list = L::N, const char* text = "") {
        JournalEntry e;
        e.action = action;
        e.list = list;
        e.text = text;
        return e;
    };
    JournalEntry home = entry(JournalAction::Cursor);
    home.cursor = CursorMove::Home;
    // It claims to have run before the first pass of a study, but the entry ahead of it is a
    // generation, so no study is there to hold it.
    JournalEntry nested = entry(JournalAction::Generate);
    nested.nesting = 1;
    nested.beforePass = 1;
    struct Case {
        const char* what;
        std::vector<JournalEntry> entries;
        std::size_t entry;
        const char* says;
    };
    // Each journal breaks one habit of the bench: a text set again unchanged adds no entry,
    // keystrokes followed by the choice of the same text become one entry, and a cursor moved
    // without a coverage picture is not kept.
    const Case cases[] = {
        {"a text twice", {entry(JournalAction::Text, L::N, "20"), entry(JournalAction::Text, L::N, "20")}, 1, "text"},
        {"keystrokes not merged",
         {entry(JournalAction::Text, L::Beta, "0,9"), entry(JournalAction::Choose, L::Beta, "0,9")},
         1,
         "choose"},
        {"a cursor that stays", {home}, 0, "cursor"},
        {"an action during no study", {entry(JournalAction::Generate), nested}, 1, "during a study"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = std::make_unique<ExperimentState>();
        BenchModel replayed(*s, ESTLAB_DATA_DIR);
        Journal journal;
        journal.start.seed = 5;
        {
            // The true mean has to be the one seed 5 really draws. Any other would be refused at
            // the start, before an entry is reached, and the cases would never test what they are
            // for.
            auto t = std::make_unique<ExperimentState>();
            BenchModel start(*t, ESTLAB_DATA_DIR);
            start.startUp(5);
            journal.start.trueMean = t->TrueMean;
        }
        journal.entries = c.entries;
        // An entry is reported only if the bench has recorded it at the same place, so the lookup
        // must hold even in a journal that is about to be refused.
        const auto mismatch = Replay(replayed, journal, {}, [&](std::size_t i) {
            ASSERT_LT(i, replayed.journal().entries.size());
            EXPECT_EQ(replayed.journal().entries[i].action, journal.entries[i].action);
        });
        ASSERT_TRUE(mismatch);
        EXPECT_EQ(mismatch->entry, c.entry);
        EXPECT_NE(mismatch->what.find(c.says), std::string::npos) << mismatch->what;
    }
}

// Keystrokes that end on the text the list showed before them are one entry
// of that text: the bench writes it so, and it replays.
TEST(BenchReplay, KeystrokesBackToTheShownTextReplay) {
    auto s = std::make_unique<ExperimentState>();
    BenchModel played(*s, ESTLAB_DATA_DIR);
    played.startUp(5);
    // Copied, because the next line changes the list's text. For the start-up's 256 the keystrokes
    // go to "2" and back to "256".
    const std::string m = played.view().lists[static_cast<std::size_t>(L::M)].text;
    played.setText(L::M, m.substr(0, 1));
    played.setText(L::M, m);
    played.average();
    // The text and the averaging. The entry stays although the list ends as it began, and the
    // replay must record it too when it sets a text that is already shown.
    ASSERT_EQ(played.journal().entries.size(), 2u);
    ASSERT_EQ(played.journal().entries[0].text, m);
    auto again = std::make_unique<ExperimentState>();
    BenchModel replayed(*again, ESTLAB_DATA_DIR);
    const auto mismatch = Replay(replayed, played.journal());
    EXPECT_FALSE(mismatch) << mismatch->what;
    EXPECT_EQ(replayed.journal(), played.journal());
}

// Two states hold the same bench when every scalar, every buffer (byte for
// byte) and the random generator's next draws agree.
::testing::AssertionResult sameState(const ExperimentState& a, const ExperimentState& b) {
    // Compares sizeof(x) bytes, so it is right only for buffers that hold their elements within
    // themselves, as std::array does; for a std::vector it would measure the handle. Comparing
    // bytes is stricter than comparing numbers: 0.0 and -0.0 count as different.
    auto bytes = [](const auto& x, const auto& y) { return std::memcmp(x.data(), y.data(), sizeof(x)) == 0; };
// Returns from the whole function at the first difference and names the member in the message. A
// scalar added to ExperimentState is compared only once it is listed here.
#define SAME(member)                                                                                      \
    if (std::memcmp(&a.member, &b.member, sizeof(a.member)) != 0) return ::testing::AssertionFailure() << #member;
    SAME(PointCount) SAME(DisplayMode) SAME(MultiCurve) SAME(StudyReady) SAME(TaskMode) SAME(EstimateSko)
    SAME(SampleCount) SAME(RealizationCount) SAME(GrandMean) SAME(VarianceEstimate) SAME(VarianceOfVariance)
    SAME(ConfidenceFactor) SAME(CorrelationTime) SAME(SampleStep) SAME(CoveredCount) SAME(TrueMean) SAME(CurveCount)
    SAME(AveragedSampleCount) SAME(AveragedRealizationCount) SAME(AveragedStep) SAME(VarianceRealizationCount)
    SAME(StudySampleCount) SAME(StudyStep) SAME(StepStudySampleCount)
#undef SAME
    if (!bytes(a.SignalBuffer, b.SignalBuffer)) return ::testing::AssertionFailure() << "SignalBuffer";
    if (!bytes(a.AveragedSignal, b.AveragedSignal)) return ::testing::AssertionFailure() << "AveragedSignal";
    if (!bytes(a.MeanEstimates, b.MeanEstimates)) return ::testing::AssertionFailure() << "MeanEstimates";
    if (!bytes(a.StudyResults, b.StudyResults)) return ::testing::AssertionFailure() << "StudyResults";
    if (!bytes(a.ProcessHistogram, b.ProcessHistogram)) return ::testing::AssertionFailure() << "ProcessHistogram";
    if (!bytes(a.EstimateHistogram, b.EstimateHistogram)) return ::testing::AssertionFailure() << "EstimateHistogram";
    if (!bytes(a.RunningMeans, b.RunningMeans)) return ::testing::AssertionFailure() << "RunningMeans";
    if (!bytes(a.RunningVariances, b.RunningVariances)) return ::testing::AssertionFailure() << "RunningVariances";
    // Copies, so that drawing from them does not move the generators of the states being compared,
    // which a test may go on using.
    UniformRandom ra = a.Random, rb = b.Random;
    for (int i = 0; i < 4; ++i) {
        if (ra.next() != rb.next()) return ::testing::AssertionFailure() << "the random generator";
    }
    return ::testing::AssertionSuccess();
}

// The result windows of a random session, drawing as the windows do after
// each answer and writing their read-outs on the bench: the chart's points,
// the coverage picture of a width of its own (the read-outs must not depend
// on it) drawn in full or with its cursor stepped.
class RandomWindows : public CoverageSurface {
public:
    RandomWindows(BenchModel& m, double width) : m_(m), W_(width) {}

    // Has to be called with each answer, because the bench only says what to draw. The kept
    // picture is forgotten when it is closed or a chart is drawn, so that a later cursor step does
    // not start from an old one. A chart that cannot be worked out leaves its read-out as it was.
    void answered(const BenchAnswer& a) {
        if (a.closeCoverage || a.drawChart) view_ = {};
        if (a.drawChart) {
            try {
                m_.showWindowReadout(WindowReadout::Points, formatInt(m_.drawChart().pointsPerSet));
            } catch (const std::exception&) {
            }
        }
        if (a.drawCoverage) drawInFull();
    }
    // The object is itself the surface it draws on: the drawing calls back the show functions
    // below, and these write the read-outs on the bench. A drawing that throws part of the way
    // keeps the read-outs written up to then.
    void drawInFull() {
        try {
            DrawCoveragePicture(m_.state(), view_, W_, H_, *this);
        } catch (const std::exception&) {
        }
    }
    // Called after the bench has been told of the same move. Home draws the whole picture again,
    // while Left and Right step the cursor from the place kept in view_, so the view has to live
    // on from one call to the next.
    void moved(CursorMove move) {
        if (!m_.view().coverageOpen) return;
        if (move == CursorMove::Home) return drawInFull();
        try {
            StepCoverageCursor(m_.state(), view_, H_, move == CursorMove::Left ? CursorStep::Left : CursorStep::Right,
                               *this);
        } catch (const std::exception&) {
        }
    }

    // The shapes are dropped: a journal holds the read-outs, not the drawing.
    void clear() override {}
    void line(double, double, double, double, PaletteColour) override {}
    void circle(double, double, double, PaletteColour) override {}
    void showCoveredShare(double percent) override {
        m_.showWindowReadout(WindowReadout::CoveredShare, formatGeneral(percent));
    }
    void showCursorValue(float value) override {
        m_.showWindowReadout(WindowReadout::CursorValue, formatGeneral(value));
    }
    void showBinCount(std::int16_t count) override { m_.showWindowReadout(WindowReadout::BinCount, formatInt(count)); }

private:
    BenchModel& m_;
    double W_;
    double H_ = 4000;
    CoverageView view_;
};

// A random session of the student's actions, small sizes so it runs fast.
// Between a study's passes the student may act too (the bench lets him
// during the study against N), down to `depth` studies deep.
void randomSession(BenchModel& m, RandomWindows& windows, std::mt19937& rng, int actions, int depth = 2) {
    // Indexed by the same number that is cast to a list's id, so the rows must follow the order of
    // BenchListId. Texts the bench refuses are mixed in on purpose, as a refusal has to replay
    // like anything else.
    const std::vector<std::string> texts[] = {
        {"1", "2", "16", "64", "x", "", "200"},   // N
        {"1", "2", "8", "64", "256", "-3"},      // M
        {"0", "1", "4", "12", "-1"},             // step
        {"0,8", "0,98", "0,5", "1", "a"},        // β
        {"10", "30", "100", "0"},                // τ
        {"Гауссов", "'Фликкер'", "Шум с S(0)=0", "Равн.распр.", "?"},
    };
    // The remainder is taken by hand rather than with a standard distribution, whose results may
    // differ between libraries. The sequence of mt19937 is fixed by the standard, so a seed gives
    // the same picks everywhere. n must be above zero.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int i = 0; i < actions; ++i) {
        const int list = pick(BenchListCount);
        const std::string& text = texts[list][static_cast<std::size_t>(pick(static_cast<int>(texts[list].size())))];
        // Averaging and the cursor have two cases of the fourteen each and so come up twice as
        // often. A list and a text are drawn for every action, used or not.
        switch (pick(14)) {
            case 0: m.setText(static_cast<L>(list), text); break;
            case 1: windows.answered(m.type(static_cast<L>(list), text)); break;
            case 2: windows.answered(m.choose(static_cast<L>(list), text)); break;
            case 3: windows.answered(m.generate()); break;
            case 4:
            case 5: windows.answered(m.average()); break;
            case 6: {
                // From 0 to 39: 0 stops the study before its first pass, and 32 or more lets a
                // study against the step, with its 32 passes, run to the end.
                const int stopAt = pick(40);
                windows.answered(m.study([&](int pass, int) {
                    // Once in eight passes, one to three actions run inside the study. Each level
                    // hands down a smaller depth, and at 0 nothing more is nested, so the
                    // recursion ends.
                    if (depth > 0 && pick(8) == 0) randomSession(m, windows, rng, 1 + pick(3), depth - 1);
                    if (pass <= stopAt) return PassAnswer::Go;
                    return pick(2) ? PassAnswer::Discard : PassAnswer::End;
                }));
                break;
            }
            case 7: windows.answered(m.chooseDisplay(static_cast<DisplayCode>(1 + pick(DisplayCount)))); break;
            case 8: m.openTaskMenu(); break;
            case 9: m.chooseTask(static_cast<TaskCode>(1 + pick(3))); break;
            case 10: m.switchCurves(); break;
            case 11: windows.answered(m.reset()); break;
            case 12:
            case 13: {
                const CursorMove move = static_cast<CursorMove>(pick(3));
                // The bench first, then the window: the move is journaled here, and the read-outs
                // the window writes next are kept with that entry.
                m.moveCoverageCursor(move);
                windows.moved(move);
                break;
            }
        }
    }
}

// Random sessions, each written as the bench keeps it after every action,
// read back and replayed on a new bench: the same state, view and journal.
TEST(BenchReplay, RandomSessionsReplayToTheSameBench) {
    std::ptrdiff_t nested = 0;
    std::ptrdiff_t covered = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        auto first = std::make_unique<ExperimentState>();
        BenchModel played(*first, ESTLAB_DATA_DIR);
        // A bench of a variant starts from the variant's seed.
        const bool ofVariant = seed % 2 != 0;
        played.startUp(ofVariant ? VariantSeed(static_cast<int>(seed)) : seed * 7919u,
                       ofVariant ? std::optional<int>(static_cast<int>(seed)) : std::nullopt);
        std::mt19937 rng(seed);
        RandomWindows windows(played, 2000 + 797.0 * seed);
        // Written after every action as the bench keeps it.
        JournalWriter writer;
        std::string kept;
        for (int action = 0; action < 60; ++action) {
            randomSession(played, windows, rng, 1);
            // The last entry is not settled yet: a further keystroke or a window's read-out can
            // still change it. So only the entries before it are counted, and an empty journal
            // gives 0 instead of wrapping below zero.
            const std::size_t entries = played.journal().entries.size();
            kept = writer.write(played.journal(), entries == 0 ? 0 : entries - 1);
        }
        // The text built up action by action must be the one obtained by writing the finished
        // journal at once.
        ASSERT_EQ(kept, WriteJournal(played.journal()));
        const auto& entries = played.journal().entries;
        nested += std::count_if(entries.begin(), entries.end(), [](const JournalEntry& e) { return e.nesting > 0; });

        auto second = std::make_unique<ExperimentState>();
        BenchModel replayed(*second, ESTLAB_DATA_DIR);
        // Saved and opened again.
        const Journal reopened = ReadJournal(kept, "session.estlab");
        EXPECT_EQ(reopened, played.journal());
        const auto mismatch = Replay(replayed, reopened);
        EXPECT_FALSE(mismatch) << mismatch->what;
        covered += std::count_if(entries.begin(), entries.end(), [](const JournalEntry& e) {
            return e.action == JournalAction::Cursor && e.shown[static_cast<std::size_t>(WindowReadout::CoveredShare)];
        });
        // The count of covering intervals is the picture's: a replay draws none.
        first->CoveredCount = 0;
        EXPECT_TRUE(sameState(*first, *second));
        EXPECT_EQ(replayed.view(), played.view());
        EXPECT_EQ(replayed.journal(), played.journal());
        EXPECT_EQ(replayed.hasAveraged(), played.hasAveraged());
    }
    EXPECT_GT(nested, 0) << "the sessions took no action during a study";
    EXPECT_GT(covered, 0) << "the sessions moved no cursor of a coverage picture";
}

// What the windows showed is worked out again, whatever the coverage
// picture's width: the journal of a picture of any width replays, and an
// edited read-out is refused at its entry.
TEST(BenchReplay, AnEditedWindowReadOutIsRefusedAtItsEntry) {
    // M is 64 so that a covered share is a whole number of 64ths. The windows follow each answer
    // and each move, which puts the read-outs into the journal next to the entry that caused them.
    auto session = [](double width) {
        auto s = std::make_unique<ExperimentState>();
        BenchModel m(*s, ESTLAB_DATA_DIR);
        m.startUp(7);
        RandomWindows windows(m, width);
        m.setText(L::M, "64");  // entry 0
        windows.answered(m.average());
        windows.answered(m.chooseDisplay(ModeCoverageConfidence));  // entry 2
        for (int i = 0; i < 3; ++i) {
            m.moveCoverageCursor(CursorMove::Right);  // entries 3..5
            windows.moved(CursorMove::Right);
        }
        m.moveCoverageCursor(CursorMove::Left);  // entry 6: on the edge of two bins
        windows.moved(CursorMove::Left);
        windows.answered(m.chooseDisplay(ModeDistribution));  // entry 7
        return m.journal();
    };
    for (const double width : {800.0, 4567.5, 9000.0, 15000.0}) {
        SCOPED_TRACE(width);
        const Journal good = session(width);
        ASSERT_EQ(good.entries.size(), 8u);
        // Makes sure the read-outs were really recorded; a journal without them would replay just
        // as well and prove nothing.
        ASSERT_TRUE(good.entries[6].shown[static_cast<std::size_t>(WindowReadout::BinCount)]);
        ASSERT_TRUE(good.entries[7].shown[static_cast<std::size_t>(WindowReadout::Points)]);
        auto s = std::make_unique<ExperimentState>();
        BenchModel replayed(*s, ESTLAB_DATA_DIR);
        const auto mismatch = Replay(replayed, good);
        EXPECT_FALSE(mismatch) << mismatch->what;
    }
    const Journal good = session(9000);
    // Gives a reference into the journal, so assigning to it makes the edit. It reads through the
    // optional unchecked and may be used only where the session has recorded that read-out.
    const auto shown = [](Journal& j, std::size_t entry, WindowReadout r) -> std::string& {
        return *j.entries[entry].shown[static_cast<std::size_t>(r)];
    };
    struct Edit {
        std::size_t entry;
        WindowReadout readout;
        std::function<std::string(const std::string&)> to;
        const char* says;
    };
    // With 64 realizations one interval is 100/64 = 1.5625 per cent, so the first edit stays on a
    // value that some picture could show, and only working it out again tells it from the true
    // one. The last column is the control's name, which the refusal must mention.
    const Edit edits[] = {
        // One interval more than covered, a share the picture could show.
        {2, WindowReadout::CoveredShare,
         [](const std::string& t) { return formatGeneral(*parseNumber(t) + 100.0 / 64); }, "Label10"},
        {4, WindowReadout::CoveredShare, [](const std::string& t) { return t + "1"; }, "Label10"},
        {5, WindowReadout::CursorValue, [](const std::string&) { return "1"; }, "Label3"},
        {6, WindowReadout::BinCount, [](const std::string& t) { return t + "0"; }, "Label18"},
        {7, WindowReadout::Points, [](const std::string&) { return "99"; }, "Label14"},
    };
    for (const Edit& e : edits) {
        Journal edited = good;
        std::string& text = shown(edited, e.entry, e.readout);
        text = e.to(text);
        SCOPED_TRACE(text);
        auto s = std::make_unique<ExperimentState>();
        BenchModel replayed(*s, ESTLAB_DATA_DIR);
        const auto mismatch = Replay(replayed, edited);
        ASSERT_TRUE(mismatch);
        EXPECT_EQ(mismatch->entry, e.entry);
        EXPECT_NE(mismatch->what.find(e.says), std::string::npos) << mismatch->what;
    }
}

TEST(BenchReplay, AnEditedResultIsReportedAtItsEntry) {
    auto s = std::make_unique<ExperimentState>();
    BenchModel played(*s, ESTLAB_DATA_DIR);
    played.startUp(42);
    played.average();
    played.chooseTask(TaskSkoVsN);
    played.choose(L::N, "4");
    played.study();
    const Journal good = played.journal();
    // The averaging (0), the task (1), N (2) and the study (3); the edits below address these
    // places.
    ASSERT_EQ(good.entries.size(), 4u);

    struct Edit {
        const char* what;
        std::function<void(Journal&)> edit;
        std::optional<std::size_t> entry;
        const char* says;
    };
    // An edit of the start is reported without an entry, since it is found before any runs. Seed
    // 43 betrays itself by drawing another true mean, while variant 43 does not fit seed 42. The
    // study's length was 4 passes, one for each count up to N 4, so 3 contradicts it.
    const Edit edits[] = {
        {"a better mean", [](Journal& j) { j.entries[0].readouts->grandMean += 0.001f; }, 0, "read-outs"},
        {"another draw", [](Journal& j) { j.entries[0].draws[0] = 0.5f; }, 0, "random"},
        {"a failure hidden", [](Journal& j) { j.entries[0].failed = true; }, 0, "succeeds"},
        {"another seed", [](Journal& j) { j.start.seed = 43; }, std::nullopt, "true mean"},
        {"a study's draw", [](Journal& j) { j.entries[3].draws[2] = 0.25f; }, 3, "random"},
        {"a study's length", [](Journal& j) { j.entries[3].passes = 3; }, 3, "passes"},
        {"another variant", [](Journal& j) { j.start.variant = 43; }, std::nullopt,
         "seed 42 is not the seed of variant 43"},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        Journal edited = good;
        e.edit(edited);
        auto fresh = std::make_unique<ExperimentState>();
        BenchModel replayed(*fresh, ESTLAB_DATA_DIR);
        const auto mismatch = Replay(replayed, edited);
        ASSERT_TRUE(mismatch);
        EXPECT_EQ(mismatch->entry, e.entry);
        EXPECT_NE(mismatch->what.find(e.says), std::string::npos) << mismatch->what;
    }
}

// A study to be stopped before pass P, whose passes before P - 1 only draw
// their numbers, leaves the bench the full study stopped there leaves:
// every scalar, every buffer, the generator and the journal. Both tasks,
// several curves kept or not, a stop before the first pass, a stop past
// the last (the study then ends as it would, every pass computed).
TEST(BenchModelStop, AStudyThatOnlyDrawsUpToItsStopLeavesTheBenchTheFullOneLeaves) {
    struct Case {
        TaskCode task;
        const char* n;
        const char* m;
        bool severalCurves;
        int stopBefore;
    };
    const Case cases[] = {
        {TaskSkoVsStep, "16", "64", false, 9},  {TaskSkoVsStep, "64", "8", true, 2},
        {TaskSkoVsStep, "16", "64", false, 1},  {TaskSkoVsStep, "16", "64", true, 32},
        {TaskSkoVsStep, "16", "64", false, 33}, {TaskSkoVsN, "64", "16", false, 40},
        {TaskSkoVsN, "64", "16", true, 3},      {TaskSkoVsN, "16", "8", false, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.task) + " N " + c.n + " M " + c.m + (c.severalCurves ? " several" : "") +
                     " stopped before " + std::to_string(c.stopBefore));
        auto fullState = std::make_unique<ExperimentState>();
        auto drawnState = std::make_unique<ExperimentState>();
        BenchModel full(*fullState, ESTLAB_DATA_DIR);
        BenchModel drawn(*drawnState, ESTLAB_DATA_DIR);
        for (BenchModel* m : {&full, &drawn}) {
            m->startUp(21);
            m->chooseTask(c.task);
            if (c.severalCurves) m->switchCurves();
            // Runs with the start-up's N and M. Its results are what a stopped study has to leave
            // standing, so both benches need something there to lose.
            m->study();  // an earlier study, whose results stand
            m->choose(L::N, c.n);
            m->choose(L::M, c.m);
            // Gives the averaging results of the new N and M, so that a stopped study which
            // disturbed them would be noticed as well.
            m->average();
        }
        // Says Discard at one pass only. A stop of 33 against the step's 32 passes, or of 17
        // against N 16, is never reached, and the study ends by itself.
        const auto stop = [&](int pass, int) { return pass == c.stopBefore ? PassAnswer::Discard : PassAnswer::Go; };
        const BenchAnswer a = full.study(stop);
        // The second argument is the last pass before the stop. For a stop before pass 9 it is 8:
        // passes 1 to 7 only draw their numbers and pass 8 is computed. For a stop before the
        // first pass it is 0.
        const BenchAnswer b = drawn.study(stop, c.stopBefore - 1);
        EXPECT_EQ(a.messages, b.messages);
        EXPECT_EQ(a.drawChart, b.drawChart);
        EXPECT_TRUE(sameState(*fullState, *drawnState));
        EXPECT_EQ(full.journal(), drawn.journal());
        EXPECT_EQ(full.view(), drawn.view());
    }
}

}  // namespace

// Prints a view when a comparison of two fails, in place of GoogleTest's dump of bytes. It is
// looked up through the namespace of its argument, so it has to stand in estlab itself, outside
// the unnamed namespace of the tests.
void PrintTo(const BenchView& v, std::ostream* os) {
    for (const BenchView::List& l : v.lists) *os << '"' << l.text << '"' << (l.enabled ? "" : " (waits)") << ", ";
    for (bool o : v.displayOffered) *os << (o ? '+' : '.');
    *os << " display " << v.display << " task " << v.task << (v.severalCurves ? " several curves" : "");
    // The brackets show where a read-out begins and ends, because a leading space, as in " 0.0",
    // is part of the text and makes two views differ.
    for (const std::string& r : v.readouts) *os << " [" << r << "]";
    *os << (v.chartOpen ? " chart" : "") << (v.coverageOpen ? " coverage «" + v.coverageTitle + "»" : "");
}

}  // namespace estlab
