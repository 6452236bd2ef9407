// SPDX-License-Identifier: GPL-3.0-or-later
// The averaging command, the display choices, the menus, "Сброс", the
// several-curves switch and the spread-study command, through the real widgets.

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>
#include <memory>
#include <string>

#include "ui/main/about.h"
#include "ui/platform/chart.h"
#include "tests/ui/fixed_messages.h"
#include "ui/results/gistogr.h"
#include "ui/results/grform.h"
#include "core/numtext.h"
#include "tests/ui/window_fixture.h"

namespace estlab {
namespace {

// Drives the main window's real controls with synthetic clicks, key presses and edited list texts,
// then checks the shared state, the read-out labels, the option buttons and the result windows
// against each other. A test opens the window, usually types N, M, step and confidence probability
// in that order, and then presses a command or chooses a display. Messages collect in one list for
// the whole test, so a loop clears it before it expects an exact set. Several tests plant a value
// in the state first, so that a command which fails to write it is noticed.
class CommandsTest : public MainWindowTest {
protected:
    void average() { QTest::mouseClick(ui().averageButton, Qt::LeftButton); }
    void chooseTask(QAction* task) { task->trigger(); }
    QString readOut(QLabel* l) const { return l->text(); }
};

// Covers the whole path of an accepted run: typed text to state, state to read-outs, and the run
// to the offered displays. The expected strings are formatted from the state, so only the factor
// and the sizes are fixed numbers here.
TEST_F(CommandsTest, AveragingFillsTheReadOutsAndOpensTheDisplays) {
    open();
    // The leading blank in N is deliberate: the text must still be read as 16.
    setTexts(QStringLiteral(" 16"), QStringLiteral("256"));
    average();
    EXPECT_TRUE(shown.empty());
    expectNormalPointer();
    EXPECT_EQ(window->model().hasAveraged(), true);
    EXPECT_EQ(state->SampleCount, 16);
    EXPECT_EQ(state->RealizationCount, 256);
    EXPECT_EQ(state->ConfidenceFactor, 1.282f);
    EXPECT_GT(state->EstimateSko, 0.0f);

    // The two variance read-outs go through formatGeneral7 and the others through formatGeneral;
    // swapping the formatters would change the expected strings.
    EXPECT_EQ(readOut(ui().varianceReadout).toStdString(), formatGeneral7(state->VarianceEstimate));
    EXPECT_EQ(readOut(ui().varianceOfVarianceReadout).toStdString(), formatGeneral7(state->VarianceOfVariance));
    EXPECT_EQ(readOut(ui().meanReadout).toStdString(), formatGeneral(state->GrandMean));
    EXPECT_EQ(readOut(ui().skoReadout).toStdString(), formatGeneral(state->EstimateSko));
    // The half-width is the spread of the estimate times the confidence factor, so it must follow
    // both values.
    EXPECT_EQ(readOut(ui().halfWidthReadout).toStdString(), formatGeneral(state->EstimateSko * 1.282f));
    EXPECT_TRUE(readOut(ui().meanReadout).contains(QLatin1Char(',')));
    // Averaging offers every display but the spread chart, which needs a study instead. M = 256 is
    // large enough here for the variance display to be offered too.
    for (QRadioButton* option : ui().options()) {
        EXPECT_EQ(option->isEnabled(), option != ui().spreadOption) << option->objectName().toStdString();
    }

    // M at most 100 does not offer the variance display anew, nor withdraw it.
    setTexts(QStringLiteral("16"), QStringLiteral("64"));
    // The option is still enabled from the run with M = 256, so this run shows only that M = 64
    // does not take it away.
    average();
    EXPECT_TRUE(ui().varianceOption->isEnabled());
    // Opening the task menu withdraws the option. Only from that disabled state can the next run
    // show that M = 64 does not enable it, while it does enable the confidence display.
    emit ui().tasksMenu->aboutToShow();
    ASSERT_FALSE(ui().varianceOption->isEnabled());
    average();
    EXPECT_FALSE(ui().varianceOption->isEnabled());
    EXPECT_TRUE(ui().confidenceOption->isEnabled());
}

// A refusal shows its fixed message and, under it, what is wrong: the list,
// its text and the rule; the message box shows both.
TEST_F(CommandsTest, ARefusalSaysWhatIsWrongUnderItsMessage) {
    open();
    struct Case {
        QString n, m, beta;
        QString message, reason;
    };
    // A very long text checks that the reason quotes only its beginning and an ellipsis, not all
    // 50000 characters.
    const QString pasted(50000, QLatin1Char('x'));
    // Each case breaks one rule. 16 * 3000 = 48000 exceeds 30720; "-0" is a number but below 1,
    // and is quoted as typed; U+0663 is a digit in Unicode but not one of 0 to 9, which earns the
    // longer hint.
    const Case cases[] = {
        {QStringLiteral("16"), QStringLiteral("3000"), QStringLiteral("0,8"), kTooLarge,
         QStringLiteral("M = 3000, N = 16: M·N не больше 30720 (здесь 48000)")},
        {QStringLiteral("-0"), QStringLiteral("16"), QStringLiteral("0,8"), kAveraging, QStringLiteral("N = -0: не меньше 1")},
        {QStringLiteral("16"), QStringLiteral("16"), QStringLiteral("abc"), kAveraging, QStringLiteral("β = abc: не число")},
        {QStringLiteral("\u0663"), QStringLiteral("16"), QStringLiteral("0,8"), kAveraging,
         QStringLiteral("N = \u0663: не число (цифры пишутся знаками 0–9)")},
        {pasted, QStringLiteral("16"), QStringLiteral("0,8"), kAveraging,
         QStringLiteral("N = xxxxxxxxxxxxxxxxxxxx…: не число")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        shown.clear();
        setTexts(c.n, c.m, QStringLiteral("1"), c.beta);
        average();
        // This has to be an ASSERT: the next line reads shown[0], which exists only if exactly one
        // message came.
        ASSERT_EQ(texts(), QStringList{c.message});
        EXPECT_EQ(shown[0].reason, c.reason);
    }

    // The box itself: the fixed message, the reason under it.
    SetMessageHandler(nullptr);
    setTexts(QStringLiteral("16"), QStringLiteral("3000"));
    QString boxText, boxDetail;
    // The message box runs its own event loop inside average(), so the click does not return until
    // the box is closed. The timer must therefore be set before the click; it fires in that loop,
    // waits for the box, reads it and accepts it.
    QTimer::singleShot(0, [&] {
        static_cast<void>(
            QTest::qWaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }));
        // If no box appears, both strings stay empty and the comparisons after average() fail,
        // with no null pointer followed.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = box->text();
            boxDetail = box->informativeText();
            box->accept();
        }
    });
    average();
    EXPECT_EQ(boxText, kTooLarge);
    EXPECT_EQ(boxDetail, QStringLiteral("M = 3000, N = 16: M·N не больше 30720 (здесь 48000)"));
}

// Runs the same bad inputs twice: first with no results, where nothing may appear, then after a
// good run, where nothing may change.
TEST_F(CommandsTest, RefusedAndFailedRunsKeepEveryResult) {
    open();
    struct Case {
        const char *n, *m, *step;
        QString message;
    };
    // The message depends on the rule broken. With N = M = -200 the product is 40000, above 30720,
    // yet the general message is expected, so the signs must count before the size. With N = 1 and
    // M = 2050 the product is within the limit, but the estimates do not fit.
    const Case cases[] = {
        {"256", "128", "1", kTooLarge},  // 32768 > 30720
        {"1", "30721", "1", kTooLarge},
        {"16", "1", "1", kAveraging},    // divisor M - 1 = 0
        {"0", "16", "1", kAveraging},
        {"1", "2050", "1", kAveraging},  // more estimates than places
        {"abc", "16", "1", kAveraging},
        {"16", "16", "40000", kAveraging},
        {"-4", "256", "1", kAveraging},    // no samples
        {"16", "-3", "1", kAveraging},     // no realizations
        {"-200", "-200", "1", kAveraging}, // both, the product above 30720
    };
    // Before any accepted run, failures do not count as one.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.n) + " / " + c.m + " / " + c.step);
        shown.clear();
        setTexts(QString::fromUtf8(c.n), QString::fromUtf8(c.m), QString::fromUtf8(c.step));
        average();
        ASSERT_EQ(texts(), QStringList{c.message});
        // The handler records whether the pointer was still busy when the message came up; the
        // next line checks that it is normal again once the command has returned.
        EXPECT_TRUE(shown[0].busy) << "the pointer comes back after the message";
        expectNormalPointer();
        EXPECT_EQ(window->model().hasAveraged(), false);
        EXPECT_FALSE(ui().distributionOption->isEnabled());
        // This is the text the label has before any accepted run.
        EXPECT_EQ(readOut(ui().skoReadout), QStringLiteral(" 0.0"));
    }
    // After a good run, a failure leaves its results and read-outs.
    setTexts(QStringLiteral("16"), QStringLiteral("64"));
    average();
    ASSERT_EQ(window->model().hasAveraged(), true);
    // The copy has to be taken by value, since the refused runs work on the same state object and
    // a reference would compare it with itself.
    const auto good = std::make_unique<ExperimentState>(*state);
    const QString sko = readOut(ui().skoReadout);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.n) + " / " + c.m + " / " + c.step);
        shown.clear();
        setTexts(QString::fromUtf8(c.n), QString::fromUtf8(c.m), QString::fromUtf8(c.step));
        average();
        ASSERT_EQ(texts(), QStringList{c.message});
        EXPECT_EQ(window->model().hasAveraged(), true);
        EXPECT_EQ(state->EstimateSko, good->EstimateSko);
        // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing whole arrays, as
        // EXPECT_EQ would try to do.
        EXPECT_TRUE(state->MeanEstimates == good->MeanEstimates);
        EXPECT_TRUE(state->RunningMeans == good->RunningMeans);
        EXPECT_EQ(readOut(ui().skoReadout), sko);
    }
}

TEST_F(CommandsTest, ChoosingAConfidenceProbabilityUpdatesTheHalfWidth) {
    open();
    // Before any run only the factor changes.
    choose(ui().betaList, 1);
    // With no run there is no spread to multiply, so the half-width keeps its starting text
    // although the factor is already stored.
    EXPECT_EQ(state->ConfidenceFactor, 2.325f);
    EXPECT_EQ(readOut(ui().halfWidthReadout), QStringLiteral(" 0.0"));

    // The run uses 0,98, whose factor is 2.325. Choosing the first entry afterwards must bring
    // 1.282 and rescale the half-width from the stored spread, without a second averaging.
    setTexts(QStringLiteral("16"), QStringLiteral("256"), QStringLiteral("1"), QStringLiteral("0,98"));
    average();
    choose(ui().betaList, 0);
    EXPECT_EQ(state->ConfidenceFactor, 1.282f);
    EXPECT_EQ(readOut(ui().halfWidthReadout).toStdString(), formatGeneral(state->EstimateSko * 1.282f));
    EXPECT_TRUE(shown.empty());
}

// A typed confidence probability whose factor is zero or below gives no
// interval: "Усреднение" shows its message, and choosing it in the list
// leaves the half-width and the factor as they were. A typed 1,5 is the
// factor itself.
TEST_F(CommandsTest, AConfidenceFactorOfZeroOrBelowIsRefused) {
    open();
    setTexts(QStringLiteral("16"), QStringLiteral("256"), QStringLiteral("1"), QStringLiteral("0,98"));
    average();
    ASSERT_TRUE(shown.empty());
    const QString halfWidth = readOut(ui().halfWidthReadout);
    const QString sko = readOut(ui().skoReadout);
    // Fixes the starting point: the half-width shown belongs to 2.325, so a change made by a
    // refused factor would be visible.
    ASSERT_EQ(halfWidth.toStdString(), formatGeneral(state->EstimateSko * 2.325f));
    for (const char* beta : {"-1", "0", "-0,5"}) {
        SCOPED_TRACE(beta);
        ui().betaList->setEditText(QString::fromLatin1(beta));
        // Setting the edit text does not emit activated, so the signal is sent by hand. The index
        // has not moved, which means the handler must go by the typed text and not by the list
        // entry.
        emit ui().betaList->activated(ui().betaList->currentIndex());
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(state->ConfidenceFactor, 2.325f);
        EXPECT_EQ(readOut(ui().halfWidthReadout), halfWidth);

        // The same text that the list ignored silently must make the averaging command refuse with
        // a message, again leaving both read-outs alone.
        average();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, kAveraging);
        shown.clear();
        EXPECT_EQ(readOut(ui().halfWidthReadout), halfWidth);
        EXPECT_EQ(readOut(ui().skoReadout), sko);
    }
    ui().betaList->setEditText(QStringLiteral("1,5"));
    emit ui().betaList->activated(ui().betaList->currentIndex());
    // Above 1 the typed value cannot be a probability and is taken as the factor, so the
    // half-width becomes 1.5 times the stored spread.
    EXPECT_EQ(state->ConfidenceFactor, 1.5f);
    EXPECT_EQ(readOut(ui().halfWidthReadout).toStdString(), formatGeneral(state->EstimateSko * 1.5f));
}

// The two variance read-outs after each run: the mean of the realizations'
// own variance estimates about the true mean, which for the Gaussian signal
// lies near the variance of the signal itself, and their spread.
TEST_F(CommandsTest, VarianceReadOutsFollowEachRun) {
    open();
    double variance = 0;
    // The signal occupies places 1 to RingLength, not 0 to RingLength - 1. The deviations are
    // taken about the true mean, which is known and not estimated, so the sum is divided by the
    // full RingLength.
    for (int k = 1; k <= RingLength; ++k) variance += std::pow(state->SignalBuffer[k] - state->TrueMean, 2);
    variance /= RingLength;
    QString lastD;
    for (const char* n : {"16", "64"}) {
        SCOPED_TRACE(n);
        setTexts(QString::fromUtf8(n), QStringLiteral("256"));
        average();
        ASSERT_TRUE(shown.empty());
        // The estimate comes from a finite set of realizations, so it is only required to lie
        // within 30 percent: for a signal variance of 2 the accepted range is 1.4 to 2.6.
        EXPECT_NEAR(state->VarianceEstimate, variance, 0.3 * variance);
        EXPECT_GT(state->VarianceOfVariance, 0.0);
        EXPECT_EQ(readOut(ui().varianceReadout).toStdString(), formatGeneral7(state->VarianceEstimate));
        EXPECT_EQ(readOut(ui().varianceOfVarianceReadout).toStdString(), formatGeneral7(state->VarianceOfVariance));
        EXPECT_TRUE(readOut(ui().varianceReadout).contains(QLatin1Char(',')));
        // On the first pass lastD is empty and this asks little; on the second it proves that the
        // run with N = 64 replaced the text left by N = 16.
        EXPECT_NE(readOut(ui().varianceReadout), lastD);
        lastD = readOut(ui().varianceReadout);
    }
}

// After a refused or failed run the state keeps the sizes of the last good
// run, and every display shows its results with them.
TEST_F(CommandsTest, DisplaysKeepTheSizesOfTheRunTheyShow) {
    open();
    struct Case {
        const char *n, *m, *step;
        QString message;
    };
    // One case fails on size, 32 * 3000 = 96000, the other only on its step of -3. Both type N =
    // 32, so a display that took N from the list and not from the last good run would show 32
    // points per curve.
    for (const Case& c : {Case{"32", "3000", "1", kTooLarge}, Case{"32", "64", "-3", kAveraging}}) {
        SCOPED_TRACE(std::string(c.n) + " / " + c.m + " / " + c.step);
        setTexts(QStringLiteral("16"), QStringLiteral("256"));
        average();
        ASSERT_TRUE(shown.empty());
        setTexts(QString::fromUtf8(c.n), QString::fromUtf8(c.m), QString::fromUtf8(c.step));
        average();
        ASSERT_EQ(texts(), QStringList{c.message});
        EXPECT_EQ(state->SampleCount, 16);
        EXPECT_EQ(state->RealizationCount, 256);
        shown.clear();

        // The running means: 16 curves of 16 points out of 256 realizations.
        QTest::mouseClick(ui().meanOption, Qt::LeftButton);
        ASSERT_TRUE(shown.empty()) << texts().join(u'|').toStdString();
        // The reference points into the chart window, which the coverage choice further down
        // closes, so it must not be used after that. The block variances fetch the model anew.
        const ChartModel& m = window->graphWindow()->chartAdapter()->model();
        EXPECT_EQ(m.pointsPerSet, 16);
        EXPECT_EQ(m.setCount, 16);
        // The model holds the running means of all 256 realizations, 256 * 16 = 4096 values,
        // although only 16 curves are counted as sets.
        ASSERT_EQ(m.values.size(), 4096u);
        for (int i = 0; i < 4096; ++i) ASSERT_EQ(m.values[i], state->RunningMeans[i]) << i;

        // The block variances: 8 curves of 32 points.
        QTest::mouseClick(ui().varianceOption, Qt::LeftButton);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(window->graphWindow()->chartAdapter()->model().pointsPerSet, 32);
        // 8 curves of 32 points make 256 values, one for each realization of the good run; the
        // refused M would have given another size.
        EXPECT_EQ(window->graphWindow()->chartAdapter()->model().values.size(), 256u);

        // The coverage picture: one interval of one SKO per realization of 256.
        QTest::mouseClick(ui().coverage1Option, Qt::LeftButton);
        EXPECT_TRUE(shown.empty()) << texts().join(u'|').toStdString();
        int covering = 0;
        // Counts the realizations whose mean lies strictly closer to the true mean than one SKO;
        // each comparison adds 0 or 1. With 174 hits the share shown would be 174 / 256 * 100 =
        // 67.96875 before formatting.
        for (int i = 0; i < 256; ++i) covering += std::fabs(state->MeanEstimates[i] - state->TrueMean) < state->EstimateSko;
        EXPECT_EQ(state->CoveredCount, covering);
        EXPECT_EQ(readOut(ui().coveredShareReadout).toStdString(), formatGeneral(covering / 256.0 * 100));
        // Closes the coverage window so that the next case begins without it.
        window->unloadCoverageWindow();
        shown.clear();
    }
}

// The spread chart against N has the points of the study that made it, not
// the N typed since.
TEST_F(CommandsTest, SpreadChartKeepsThePointsOfItsStudy) {
    open();
    ui().nTaskItem->trigger();
    setTexts(QStringLiteral("8"), QStringLiteral("16"));
    QTest::mouseClick(ui().studyButton, Qt::LeftButton);
    ASSERT_TRUE(shown.empty());
    // N is changed after the study and no new study is run. The chart must still have 8 points,
    // and the count stored by the choice must be 8, not 64.
    ui().nList->setEditText(QStringLiteral("64"));
    QTest::mouseClick(ui().spreadOption, Qt::LeftButton);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(state->PointCount, 8);
    const ChartModel& m = window->graphWindow()->chartAdapter()->model();
    EXPECT_EQ(m.pointsPerSet, 8);
    ASSERT_EQ(m.values.size(), 8u);
    // The study results are doubles and the chart holds floats, so the cast is needed for an exact
    // comparison.
    for (int n = 0; n < 8; ++n) EXPECT_EQ(m.values[n], static_cast<float>(state->StudyResults[n])) << n;

    // A refused study keeps the chart of the last one.
    for (const char* n : {"-4", "0"}) {
        SCOPED_TRACE(n);
        shown.clear();
        // Taken inside the loop, so each refused N is compared with the results as they stood just
        // before its own click.
        const auto before = std::make_unique<CheckedBuffer<double, LongBuffer>>(state->StudyResults);
        ui().nList->setEditText(QString::fromUtf8(n));
        QTest::mouseClick(ui().studyButton, Qt::LeftButton);
        // value(0) gives an empty string for an empty list, so a missing message fails the check
        // without an out-of-range access; it also allows further messages after the first.
        EXPECT_EQ(texts().value(0), kStudy);
        EXPECT_TRUE(state->StudyResults == *before);
        EXPECT_EQ(state->PointCount, 8);
    }
    // The study against the step must refuse a negative M in the same way and leave behind the
    // results of the study against N.
    ui().stepTaskItem->trigger();
    shown.clear();
    ui().nList->setEditText(QStringLiteral("16"));
    ui().mList->setEditText(QStringLiteral("-3"));
    const auto before = std::make_unique<CheckedBuffer<double, LongBuffer>>(state->StudyResults);
    QTest::mouseClick(ui().studyButton, Qt::LeftButton);
    EXPECT_EQ(texts().value(0), kStudy);
    EXPECT_TRUE(state->StudyResults == *before);
}

// Every display choice stores its code and count before its test.
TEST_F(CommandsTest, DisplayChoicesBeforeAnyAveraging) {
    open();
    // Sizes written straight into the state are not a run. The table expects counts of 0 for the
    // displays of results, so a choice that read these two fields would be caught, for example by
    // a mean display of 16 points.
    state->SampleCount = 16;
    state->RealizationCount = 256;
    struct Case {
        QRadioButton* option;
        std::int16_t mode;
        std::int16_t points;
        QString message;  // empty: the display opens
    };
    const MainControls& c = ui();
    const Case cases[] = {
        {c.signalOption, ModeSignal, 512, {}},
        {c.spectrumOption, ModeSpectrum, 512, {}},
        {c.distributionOption, ModeDistribution, 100, kComputeFirst},
        // The counts come from the sizes of the runs shown: none yet. A
        // coverage picture of no realizations fails in its drawing.
        {c.varianceOption, ModeEstimateVariance, 0, {}},
        {c.confidenceOption, ModeConfidence, 0, kComputeFirst},
        {c.coverageConfidenceOption, ModeCoverageConfidence, 0, kDrawing},
        {c.spreadOption, ModeSko, 4096, kComputeFirst},  // task 1 leaves the count
        {c.meanOption, ModeMean, 0, kComputeFirst},
        {c.coverage1Option, ModeCoverage1, 0, kDrawing},
        {c.averagedSpectrumOption, ModeAveragedSpectrum, 512, {}},
        {c.averagedSignalOption, ModeAveragedSignal, 512, {}},
        {c.coverage2Option, ModeCoverage2, 0, kDrawing},
        {c.coverage3Option, ModeCoverage3, 0, kDrawing},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.option->objectName().toStdString());
        shown.clear();
        // 4096 marks a count nobody has touched. The spread choice in task 1 must leave it, while
        // the other choices must replace it.
        state->PointCount = 4096;
        // Each choice as if offered: the rule of the choice, not the offer.
        k.option->setEnabled(true);
        QTest::mouseClick(k.option, Qt::LeftButton);
        EXPECT_EQ(state->DisplayMode, k.mode);
        // Separates charts from coverage pictures. It relies on the numeric order of the mode
        // constants: a new chart code above ModeCoverageConfidence has to be added to this
        // condition.
        if (k.mode < ModeCoverageConfidence || k.mode == ModeSko || k.mode == ModeMean ||
            k.mode == ModeAveragedSpectrum || k.mode == ModeAveragedSignal) {
            // Charts: the count as chosen, unless the drawing replaced it.
            if (!k.message.isEmpty()) {
                // A refused chart never reaches its drawing, so the count must be exactly the one
                // stored by the choice. An opened chart may have changed it and is not checked.
                EXPECT_EQ(state->PointCount, k.points);
            }
        } else {
            // The coverage drawing may put its own 64 in place of the count, so either value is
            // accepted.
            EXPECT_EQ(state->PointCount == k.points || state->PointCount == 64, true);
        }
        EXPECT_EQ(texts(), k.message.isEmpty() ? QStringList{} : QStringList{k.message});
        expectNormalPointer();
    }
}

// One sample per realization is a valid averaging, but its curve against the sample number would
// have a single point. The refusal must come after the count and mode are stored and before a
// chart opens.
TEST_F(CommandsTest, MeanDisplaysNeedMoreThanOneSample) {
    open();
    setTexts(QStringLiteral("1"), QStringLiteral("16"));
    average();
    ASSERT_EQ(window->model().hasAveraged(), true);
    for (QRadioButton* option : {ui().meanOption, ui().confidenceOption}) {
        shown.clear();
        // With no chart left from earlier, a null graph window after the click proves that the
        // refusal did not open one.
        window->unloadGraphWindow();
        QTest::mouseClick(option, Qt::LeftButton);
        EXPECT_EQ(texts(), QStringList{kTooFewPoints});
        EXPECT_EQ(state->PointCount, 1);
        EXPECT_EQ(window->graphWindow(), nullptr);
    }
    // The last refused choice still left its code in the state.
    EXPECT_EQ(state->DisplayMode, ModeConfidence);
}

TEST_F(CommandsTest, LongCorrelationTimeShowsTenTimesItsSamples) {
    open();
    for (QRadioButton* option : ui().options()) option->setEnabled(true);
    struct Case {
        const char* tau;
        std::int16_t points;
    };
    // For 100 the count is 10 * 100 = 1000. Ten times 30 or 10 would be only 300 or 100, and there
    // the display stays at 512.
    for (Case c : {Case{"100", 1000}, Case{"30", 512}, Case{"10", 512}}) {
        ui().correlationTimeList->setEditText(QString::fromUtf8(c.tau));
        QTest::mouseClick(ui().generateButton, Qt::LeftButton);
        // Makes sure the typed time reached the state; otherwise the counts below would be judged
        // against the wrong case.
        ASSERT_EQ(state->CorrelationTime, std::atoi(c.tau));
        for (QRadioButton* option : {ui().signalOption, ui().averagedSignalOption}) {
            // A click on a disabled button does nothing, so the option is enabled by hand each
            // time. The count is then zeroed so that a value left by the previous option cannot
            // pass.
            option->setEnabled(true);
            state->PointCount = 0;
            window->unloadGraphWindow();
            QTest::mouseClick(option, Qt::LeftButton);
            // The drawing itself may not change a signal display's count.
            EXPECT_EQ(state->PointCount, c.points) << c.tau;
        }
    }
}

TEST_F(CommandsTest, CoverageChoiceClosesTheChartAndTitlesItsWindow) {
    open();
    average();
    QTest::mouseClick(ui().signalOption, Qt::LeftButton);
    ASSERT_NE(window->graphWindow(), nullptr);
    QTest::mouseClick(ui().coverageConfidenceOption, Qt::LeftButton);
    // The chart and the coverage picture are not shown together: choosing the second removes the
    // first.
    EXPECT_EQ(window->graphWindow(), nullptr);
    ASSERT_NE(window->coverageWindow(), nullptr);
    EXPECT_EQ(window->coverageWindow()->windowTitle(),
              QStringLiteral("ГИСТОГРАММА ОЦЕНОК СРЕДНЕГО (ДОВЕР. ИНТЕРВ.)"));
    // The three SKO pictures share one title, which differs from that of the confidence interval,
    // so the first click proves that the title is rewritten.
    for (QRadioButton* option : {ui().coverage1Option, ui().coverage2Option, ui().coverage3Option}) {
        QTest::mouseClick(option, Qt::LeftButton);
        EXPECT_EQ(window->coverageWindow()->windowTitle(), QStringLiteral("ГИСТОГРАММА ОЦЕНОК СРЕДНЕГО (С.К.О.)"));
    }
    // A refused chart choice leaves the coverage window open.
    ui().spreadOption->setEnabled(true);
    // No study has been run, so the choice is refused although the button was enabled by hand. Its
    // mode is stored all the same.
    QTest::mouseClick(ui().spreadOption, Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList{kComputeFirst});
    EXPECT_NE(window->coverageWindow(), nullptr);
    EXPECT_EQ(state->DisplayMode, ModeSko);

    // M N beyond 16 bits (a refused run after a good one) opens it all the same.
    setTexts(QStringLiteral("256"), QStringLiteral("256"));
    average();
    // Index 1, because the message of the refused spread chart is still first in the list.
    ASSERT_EQ(texts().value(1), kTooLarge);
    shown.clear();
    QTest::mouseClick(ui().coverage1Option, Qt::LeftButton);
    EXPECT_TRUE(shown.empty());
    EXPECT_NE(window->coverageWindow(), nullptr);
}

// A choice ends with its picture drawn, before any event is handled.
TEST_F(CommandsTest, ChoicesDrawBeforeTheyReturn) {
    open();
    average();
    // click() runs the handler directly and nothing lets the event loop turn before the checks, so
    // a picture drawn later by a queued event would fail here.
    ui().signalOption->click();
    ASSERT_NE(window->graphWindow(), nullptr);
    EXPECT_TRUE(window->graphWindow()->chartAdapter()->model().drawn);
    EXPECT_EQ(ui().pointsReadout->text(), QStringLiteral("512"));
    EXPECT_EQ(window->graphWindow()->chartAdapter()->model().values.size(), 512u);

    ui().spectrumOption->click();
    // The spectrum chart holds 77 values and the read-out follows the chart, while the count in
    // the state stays at the 512 set by the choice.
    EXPECT_EQ(window->graphWindow()->chartAdapter()->model().values.size(), 77u);
    EXPECT_EQ(ui().pointsReadout->text(), QStringLiteral("77"));
    EXPECT_EQ(state->PointCount, 512);

    ui().coverage3Option->click();
    EXPECT_EQ(window->graphWindow(), nullptr);
    // The coverage drawing leaves 64 in the count, and its cursor starts at the true mean, which
    // the read-out shows at once.
    EXPECT_EQ(state->PointCount, 64);
    EXPECT_EQ(ui().cursorReadout->text().toStdString(), formatGeneral(state->TrueMean));
    EXPECT_TRUE(shown.empty());
}

TEST_F(CommandsTest, TaskMenuWithdrawsNineDisplaysAndSetsTheTask) {
    open();
    average();
    // Averaging does not offer the spread chart, so it is enabled by hand; otherwise its
    // withdrawal by the menu could not be seen.
    ui().spreadOption->setEnabled(true);
    // Opening the menu, even without choosing, disables the nine.
    emit ui().tasksMenu->aboutToShow();
    const std::vector<QRadioButton*> kept = {ui().signalOption, ui().spectrumOption, ui().averagedSpectrumOption, ui().averagedSignalOption};
    for (QRadioButton* option : ui().options()) {
        const bool stays = std::find(kept.begin(), kept.end(), option) != kept.end();
        EXPECT_EQ(option->isEnabled(), stays) << option->objectName().toStdString();
    }
    struct Case {
        QAction* item;
        std::int16_t task;
    };
    for (Case c : {Case{ui().stepTaskItem, TaskSkoVsStep}, Case{ui().nTaskItem, TaskSkoVsN},
                   Case{ui().averagingTaskItem, TaskAveraging}}) {
        c.item->trigger();
        EXPECT_EQ(state->TaskMode, c.task);
        // The three items behave as one exclusive group: exactly the triggered one is checked.
        for (QAction* a : {ui().averagingTaskItem, ui().stepTaskItem, ui().nTaskItem}) {
            EXPECT_EQ(a->isChecked(), a == c.item);
        }
    }
    // The shortcuts choose a task without touching any button.
    average();
    ASSERT_TRUE(ui().distributionOption->isEnabled());
    // A shortcut triggers the item without opening the menu, so aboutToShow is not emitted and the
    // displays just offered by the averaging stay enabled.
    QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(state->TaskMode, TaskSkoVsStep);
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(state->TaskMode, TaskSkoVsN);
    EXPECT_TRUE(ui().nTaskItem->isChecked());
    EXPECT_TRUE(ui().distributionOption->isEnabled());
}

TEST_F(CommandsTest, HelpAndAbout) {
    open();
    QTest::keyClick(window.get(), Qt::Key_F1);
    ui().helpItem->trigger();
    // One message comes from the key and one from the menu item, so both ways must lead to the
    // same command.
    EXPECT_EQ(texts(), (QStringList{kNoHelp, kNoHelp}));

    ui().aboutItem->trigger();
    // A QPointer becomes null when its object is deleted, which lets the end of the test check the
    // window's destruction without touching freed memory.
    QPointer<About> about = window->aboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->windowTitle(), QStringLiteral("О лабораторной установке"));
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("         Лабораторная установка по определению статистических характеристик "
                             "случайного процесса"));
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("Label2"))->text(),
              QStringLiteral("Версия 3.02          2001 г."));
    EXPECT_TRUE(about->findChild<QLabel*>(QStringLiteral("Label3"))->text().startsWith(
        QStringLiteral("Исполнители проекта:")));
    // The licence, whole on one line between the performers and OK.
    const auto* licence = about->findChild<QLabel*>(QStringLiteral("LabelLicence"));
    ASSERT_NE(licence, nullptr);
    EXPECT_TRUE(licence->text().contains(QStringLiteral("GNU GPL версии 3 или более поздней")));
    // The text must fit the label's inner width on one line; a longer wording or a wider font
    // would be cut off. The two checks after it keep the label between the performers and the
    // button.
    EXPECT_LE(licence->fontMetrics().horizontalAdvance(licence->text()), licence->contentsRect().width());
    EXPECT_GE(licence->geometry().top(), about->findChild<QLabel*>(QStringLiteral("Label3"))->geometry().bottom());
    EXPECT_LE(licence->geometry().bottom(), about->okButton()->geometry().top());
    // A second call brings the same window forward.
    ui().aboutItem->trigger();
    EXPECT_EQ(window->aboutWindow(), about.data());
    EXPECT_EQ(QApplication::topLevelWidgets().count(about.data()), 1);
    // The main window stays usable meanwhile.
    QTest::mouseClick(ui().averageButton, Qt::LeftButton);
    EXPECT_EQ(window->model().hasAveraged(), true);

    QTest::mouseClick(about->okButton(), Qt::LeftButton);
    // Deletion requested with deleteLater waits for a posted event, and this delivers it at once.
    // Without it the window could still exist when the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());
    EXPECT_EQ(window->aboutWindow(), nullptr);
}

// A result window is the active one once it has drawn. The menu items'
// keys work there as on the bench; the coverage window's arrows still move
// its cursor.
TEST_F(CommandsTest, MenuKeysWorkFromTheResultWindows) {
    open();
    average();
    // Their boxes open over the window the key was pressed in, which stays
    // on top of the bench.
    std::vector<QWidget*> boxParents, printParents;
    // The replacement handler records the parent of each box and still fills the common message
    // list, so texts() keeps working.
    SetMessageHandler([&](QWidget* parent, const QString& text) {
        boxParents.push_back(parent);
        shown.push_back({text, false, {}});
    });
    // Returns false, as a cancelled dialog would; only the parent it was given matters here.
    SetPrintDialogHandler([&](QWidget* parent, QPrinter&) {
        printParents.push_back(parent);
        return false;
    });
    for (QRadioButton* option : {ui().signalOption, ui().coverageConfidenceOption}) {
        SCOPED_TRACE(option->objectName().toStdString());
        // Goes back to the averaging task, so that in the second pass Ctrl+T and Ctrl+N again have
        // something to change. Triggering the item directly does not open the menu, and the
        // displays stay offered.
        ui().averagingTaskItem->trigger();
        QTest::mouseClick(option, Qt::LeftButton);
        QWidget* result = window->graphWindow();
        // The coverage choice closes the chart, so at most one of the two windows is there to be
        // picked.
        if (!result) result = window->coverageWindow();
        ASSERT_NE(result, nullptr);
        result->activateWindow();
        // Activation is asynchronous and window shortcuts depend on the active window, so keys
        // sent before it takes effect could go unanswered.
        ASSERT_TRUE(QTest::qWaitFor([result] { return QApplication::activeWindow() == result; }));
        // Keys go to the widget with the focus, as from a keyboard; the window itself serves when
        // no child has it.
        QWidget* keys = result->focusWidget() ? result->focusWidget() : result;

        if (window->coverageWindow()) {
            const QString cursorAt = ui().cursorReadout->text();
            QTest::keyClick(keys, Qt::Key_Left);
            // The arrow must reach the picture and not be taken by the shared menu keys, so the
            // cursor read-out has to change.
            EXPECT_NE(ui().cursorReadout->text(), cursorAt);
        }
        shown.clear();
        boxParents.clear();
        QTest::keyClick(keys, Qt::Key_F1);
        EXPECT_EQ(texts(), QStringList{kNoHelp});
        EXPECT_EQ(boxParents, std::vector<QWidget*>{result});
        printParents.clear();
        QTest::keyClick(keys, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(printParents, std::vector<QWidget*>{result});
        QTest::keyClick(keys, Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(state->TaskMode, TaskSkoVsStep);
        QTest::keyClick(keys, Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(state->TaskMode, TaskSkoVsN);
        EXPECT_TRUE(ui().nTaskItem->isChecked());
    }
    // On the bench they open over the bench.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }));
    boxParents.clear();
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(boxParents, std::vector<QWidget*>{window.get()});
}

TEST_F(CommandsTest, ResetClosesOnlyTheChart) {
    open();
    average();
    QTest::mouseClick(ui().coverageConfidenceOption, Qt::LeftButton);
    // A planted count of 5 shows that the button really zeroes it, even when no chart is open and
    // the coverage window has to stay.
    state->CurveCount = 5;
    QTest::mouseClick(ui().resetButton, Qt::LeftButton);
    EXPECT_EQ(state->CurveCount, 0);
    EXPECT_NE(window->coverageWindow(), nullptr);
    QTest::mouseClick(ui().signalOption, Qt::LeftButton);
    ASSERT_NE(window->graphWindow(), nullptr);
    QTest::mouseClick(ui().resetButton, Qt::LeftButton);
    EXPECT_EQ(window->graphWindow(), nullptr);
    // Closing the chart forgets neither the chosen display nor the results, so it can be chosen
    // again without another averaging.
    EXPECT_EQ(state->DisplayMode, ModeSignal);
    EXPECT_EQ(window->model().hasAveraged(), true);
}

TEST_F(CommandsTest, SeveralCurvesSwitchLocksTheLists) {
    open();
    struct Case {
        QAction* task;
        bool mLocked;
    };
    // While several curves are collected, the probability list is locked in every task, and M only
    // in the two study tasks; N stays free throughout.
    for (Case c : {Case{ui().averagingTaskItem, false}, Case{ui().nTaskItem, true}, Case{ui().stepTaskItem, true}}) {
        c.task->trigger();
        state->CurveCount = 3;
        QTest::mouseClick(ui().severalCurvesCheck, Qt::LeftButton);
        EXPECT_TRUE(ui().severalCurvesCheck->isChecked());
        EXPECT_EQ(state->MultiCurve, 1);
        EXPECT_EQ(state->CurveCount, 0);
        EXPECT_TRUE(ui().nList->isEnabled());
        EXPECT_EQ(ui().mList->isEnabled(), !c.mLocked);
        EXPECT_FALSE(ui().betaList->isEnabled());

        // Planted again, because switching off must restart the count just as switching on does.
        // Each pass ends with the switch off, so the next task starts from the same position.
        state->CurveCount = 3;
        QTest::mouseClick(ui().severalCurvesCheck, Qt::LeftButton);
        EXPECT_FALSE(ui().severalCurvesCheck->isChecked());
        EXPECT_EQ(state->MultiCurve, 0);
        EXPECT_EQ(state->CurveCount, 0);
        EXPECT_TRUE(ui().mList->isEnabled());
        EXPECT_TRUE(ui().betaList->isEnabled());
    }
}

TEST_F(CommandsTest, StudyCommandInEachTask) {
    open();
    setTexts(QStringLiteral("16"), QStringLiteral("64"));
    // Task 1: only the message, but the curve count still grows.
    QTest::mouseClick(ui().severalCurvesCheck, Qt::LeftButton);
    QTest::mouseClick(ui().studyButton, Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList{kChooseTask});
    // The switch had set the count to 0, and this click raised it to 1 although nothing was
    // computed.
    EXPECT_EQ(state->CurveCount, 1);
    EXPECT_FALSE(ui().spreadOption->isEnabled());
    // Switched off again, which frees M and the probability list for the studies below.
    QTest::mouseClick(ui().severalCurvesCheck, Qt::LeftButton);

    shown.clear();
    ui().stepTaskItem->trigger();
    QTest::mouseClick(ui().studyButton, Qt::LeftButton);
    EXPECT_TRUE(shown.empty());
    // The study against the step yields 32 points, not the N = 16 typed.
    EXPECT_EQ(state->PointCount, 32);
    EXPECT_EQ(state->StudyReady, 1);
    // With the switch off a study does not add to the curve count.
    EXPECT_EQ(state->CurveCount, 0);
    EXPECT_TRUE(ui().spreadOption->isEnabled());
    EXPECT_GT(state->StudyResults[0], 0.0);
    expectNormalPointer();

    // Task 2 with N = 1 while the spread chart is chosen.
    ui().nTaskItem->trigger();
    // With the spread chart as the current display the study goes on to show its result, and a
    // single point is too few for that, so a message comes and no chart opens.
    state->DisplayMode = ModeSko;
    ui().nList->setEditText(QStringLiteral("1"));
    QTest::mouseClick(ui().studyButton, Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList{kMorePoints});
    EXPECT_EQ(state->PointCount, 1);
    EXPECT_EQ(window->graphWindow(), nullptr);

    // A failed study still counts as run.
    shown.clear();
    // Cleared by hand so that the flag checked below can only come from the study that fails on M
    // = 0.
    state->StudyReady = 0;
    ui().mList->setEditText(QStringLiteral("0"));
    QTest::mouseClick(ui().studyButton, Qt::LeftButton);
    EXPECT_EQ(texts().value(0), kStudy);
    EXPECT_EQ(state->StudyReady, 1);
    expectNormalPointer();
}

// The study against N lets the window work between its passes.
TEST_F(CommandsTest, ClicksDuringTheStudyAgainstNRunToTheirEnd) {
    open();
    ui().nTaskItem->trigger();
    setTexts(QStringLiteral("256"), QStringLiteral("512"));
    int averagings = 0, nested = 0;
    // Both timers are set before the study is started and fire only when it lets events through.
    // Using the window as context cancels them if it is destroyed.
    QTimer::singleShot(0, window.get(), [&] {
        QTest::mouseClick(ui().averageButton, Qt::LeftButton);
        averagings = window->model().hasAveraged() ? 1 : 0;
    });
    QTimer::singleShot(1, window.get(), [&] {
        ++nested;
        ui().nList->setEditText(QStringLiteral("4"));
        // Starts a second, shorter study from inside the first, which must then finish on its own
        // N although the list now reads 4.
        QTest::mouseClick(ui().studyButton, Qt::LeftButton);
    });
    QTest::mouseClick(ui().studyButton, Qt::LeftButton);
    // Proves that events were handled during the study; without that the checks below would say
    // nothing about nesting.
    EXPECT_EQ(nested, 1);
    // 256 * 512 = 131072 is above 30720, so the averaging clicked during the study is refused and
    // leaves no results.
    EXPECT_EQ(averagings, 0) << "N = 256, M = 512 is too large an averaging";
    EXPECT_EQ(state->StudyReady, 1);
    for (int n = 0; n < 256; ++n) ASSERT_TRUE(std::isfinite(state->StudyResults[n])) << n;
    expectNormalPointer();
}

TEST_F(CommandsTest, ClosingTheWindowEndsTheStudyAgainstN) {
    open();
    ui().nTaskItem->trigger();
    setTexts(QStringLiteral("256"), QStringLiteral("512"));
    // A spread cannot be negative, so -1 marks the places the study has not reached.
    state->StudyResults.fill(-1);
    // Escape arrives between two passes of the running study and closes the window.
    QTimer::singleShot(0, window.get(), [&] { QTest::keyClick(window.get(), Qt::Key_Escape); });
    QTest::mouseClick(ui().studyButton, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    // Place 255 is the last of N = 256. That it still holds the mark shows that the study stopped
    // before its final pass and did not run on behind a closed window.
    EXPECT_EQ(state->StudyResults[255], -1.0) << "the study stopped early";
    EXPECT_EQ(window->graphWindow(), nullptr);
    expectNormalPointer();
}

}  // namespace
}  // namespace estlab
