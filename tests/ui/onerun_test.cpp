// SPDX-License-Identifier: GPL-3.0-or-later
// What the bench, its report and its exports show belongs to one run: the
// run that made the results shown, whatever the lists show since, whatever
// was refused since.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <memory>

#include "core/numtext.h"
#include "ui/platform/chart.h"
#include "tests/ui/fixed_messages.h"
#include "tests/ui/window_fixture.h"
#include "ui/results/chartmenu.h"
#include "ui/results/gistogr.h"
#include "ui/results/grform.h"

namespace estlab {
namespace {

class OneRunTest : public MainWindowTest {
protected:
    void press(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The value of a named line of the report's parameters; "" for none.
    QString reported(const QString& name) {
        for (const NamedValue& p : window->labReport().parameters) {
            if (p.name == name) return p.value;
        }
        return {};
    }
    QStringList notes(DisplayCode shown) { return ExperimentNotes(window->resultHost(), QString(), shown); }
};

// τ 10 averaged, then a new signal of τ 100: the report and the exports of
// the averaged results still name τ 10 and the run's sizes; a refused run
// (N 1, M 3000, β 0,5) changes neither them nor the coverage picture.
TEST_F(OneRunTest, TheReportAndExportsNameTheRunWhoseResultsTheyShow) {
    open();
    setTexts(QStringLiteral("16"), QStringLiteral("256"));
    press(ui().averageButton);
    ASSERT_EQ(texts(), QStringList{});
    press(ui().coverageConfidenceOption);
    GistoGR* coverage = window->coverageWindow();
    ASSERT_TRUE(coverage && coverage->isVisible());
    const QString covered = ui().coveredShareReadout->text();
    const QString halfWidth = ui().halfWidthReadout->text();

    // Refused: nothing of it reaches the state, the pictures or the exports.
    setTexts(QStringLiteral("1"), QStringLiteral("3000"), QStringLiteral("1"), QStringLiteral("0,5"));
    press(ui().averageButton);
    EXPECT_EQ(texts(), QStringList{kAveraging});
    coverage->drawCoverage();
    EXPECT_EQ(ui().coveredShareReadout->text(), covered);
    EXPECT_EQ(ui().halfWidthReadout->text(), halfWidth);
    EXPECT_EQ(state->ConfidenceFactor, 1.282f);
    for (const QString& line : {QStringLiteral("N (отсчетов в реализации): 16"), QStringLiteral("M (число реализаций): 256"),
                                QStringLiteral("Доверительная вероятность: 0,8")}) {
        EXPECT_TRUE(notes(ModeCoverageConfidence).contains(line)) << line.toStdString();
    }
    EXPECT_EQ(reported(QStringLiteral("Коэффициент для доверительной вероятности")), QStringLiteral("1,282"));

    // A new signal of τ 100: the averaged results are still those of τ 10.
    ui().correlationTimeList->setCurrentIndex(2);
    press(ui().generateButton);
    ASSERT_EQ(texts(), QStringList{kAveraging});
    ASSERT_EQ(state->CorrelationTime, 100);
    EXPECT_EQ(reported(QStringLiteral("Время корреляции")), QStringLiteral("10"));
    EXPECT_EQ(reported(QStringLiteral("N (отсчетов в реализации)")), QStringLiteral("16"));
    EXPECT_EQ(reported(QStringLiteral("M (число реализаций)")), QStringLiteral("256"));
    EXPECT_EQ(reported(QStringLiteral("Доверительная вероятность")), QStringLiteral("0,8"));
    EXPECT_TRUE(notes(ModeMean).contains(QStringLiteral("Время корреляции: 10")));
    // The source displays show the new signal.
    EXPECT_TRUE(notes(ModeSignal).contains(QStringLiteral("Время корреляции: 100")));

    // β chosen from its list: the half-width and the report follow it.
    ui().betaList->setCurrentIndex(1);
    emit ui().betaList->activated(1);
    EXPECT_EQ(reported(QStringLiteral("Доверительная вероятность")), QStringLiteral("0,98"));
    EXPECT_EQ(reported(QStringLiteral("Коэффициент для доверительной вероятности")), QStringLiteral("2,325"));
    EXPECT_EQ(ui().halfWidthReadout->text().toStdString(), formatGeneral(state->EstimateSko * 2.325f));
}

// A failed "Запуск" keeps every display; a good one withdraws the coverage
// picture of the old signal and redraws the signal with the new τ's length.
TEST_F(OneRunTest, StartKeepsOrRenewsTheDisplaysOfTheSignal) {
    open();
    setTexts(QStringLiteral("16"), QStringLiteral("256"));
    press(ui().averageButton);
    press(ui().coverageConfidenceOption);
    ASSERT_TRUE(window->coverageWindow());

    // A typed correlation time becomes "1", which has no coefficient file.
    ui().correlationTimeList->setFocus();
    QTest::keyClick(ui().correlationTimeList->lineEdit(), Qt::Key_5);
    shown.clear();
    press(ui().generateButton);
    ASSERT_EQ(texts(), QStringList{kGeneration});
    EXPECT_TRUE(window->coverageWindow() && window->coverageWindow()->isVisible());
    EXPECT_TRUE(ui().coverageConfidenceOption->isEnabled());
    EXPECT_TRUE(ui().meanOption->isEnabled());

    ui().correlationTimeList->setCurrentIndex(2);  // 100
    press(ui().generateButton);
    ASSERT_EQ(texts(), QStringList{kGeneration});
    EXPECT_EQ(window->coverageWindow(), nullptr);
    EXPECT_FALSE(ui().coverageConfidenceOption->isEnabled());

    press(ui().signalOption);
    ASSERT_TRUE(window->graphWindow());
    EXPECT_EQ(ui().pointsReadout->text(), QStringLiteral("1000"));
    ui().correlationTimeList->setCurrentIndex(0);  // 10
    press(ui().generateButton);
    EXPECT_EQ(ui().pointsReadout->text(), QStringLiteral("512"));
    EXPECT_EQ(window->graphWindow()->chartAdapter()->model().values.size(), 512u);
    ui().correlationTimeList->setCurrentIndex(2);
    press(ui().generateButton);
    EXPECT_EQ(ui().pointsReadout->text(), QStringLiteral("1000"));
    EXPECT_EQ(texts(), QStringList{kGeneration});
}

// Without coefficient files the start-up generates nothing: the averaging,
// the study and the displays refuse instead of measuring a buffer of zeros.
TEST_F(OneRunTest, WithoutASignalNothingIsAveragedOrDrawn) {
    open(std::filesystem::path(ESTLAB_DATA_DIR) / "no such folder");
    ASSERT_EQ(texts(), QStringList{kGeneration});
    shown.clear();
    setTexts(QStringLiteral("16"), QStringLiteral("256"));
    press(ui().averageButton);
    EXPECT_EQ(texts(), QStringList{kAveraging});
    EXPECT_EQ(window->model().hasAveraged(), false);
    EXPECT_EQ(state->AveragedSampleCount, 0);
    EXPECT_FALSE(ui().meanOption->isEnabled());

    shown.clear();
    for (QRadioButton* option : {ui().signalOption, ui().spectrumOption}) press(option);
    EXPECT_EQ(texts(), (QStringList{kDrawing, kDrawing}));
    EXPECT_EQ(window->graphWindow(), nullptr);

    shown.clear();
    ui().nTaskItem->trigger();
    press(ui().studyButton);
    EXPECT_EQ(texts(), QStringList{kStudy});
    EXPECT_EQ(state->StudyReady, 0);
}

// A display chosen while its window is minimised brings the window back
// and draws into it.
TEST_F(OneRunTest, AMinimisedResultWindowComesBack) {
    open();
    press(ui().signalOption);
    GrForm* chart = window->graphWindow();
    ASSERT_TRUE(chart);
    chart->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([chart] { return chart->isMinimized(); }));
    press(ui().signalOption);
    EXPECT_FALSE(chart->isMinimized());
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(ui().pointsReadout->text(), QStringLiteral("512"));

    setTexts(QStringLiteral("16"), QStringLiteral("256"));
    press(ui().averageButton);
    press(ui().coverage1Option);
    GistoGR* coverage = window->coverageWindow();
    ASSERT_TRUE(coverage);
    coverage->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([coverage] { return coverage->isMinimized(); }));
    ui().coveredShareReadout->clear();
    press(ui().coverage2Option);
    EXPECT_FALSE(coverage->isMinimized());
    EXPECT_FALSE(ui().coveredShareReadout->text().isEmpty());
}

// The report: no coverage cursor read-out (it starts on the hidden true
// mean), each picture named by its display, the spread chart's curves each
// with its own sizes, and the legend telling them apart.
TEST_F(OneRunTest, TheReportNamesItsPicturesAndCurvesAndHidesTheCursor) {
    open();
    setTexts(QStringLiteral("16"), QStringLiteral("256"));
    press(ui().averageButton);
    press(ui().coverage1Option);
    LabReport report = window->labReport();
    ASSERT_EQ(report.pictures.size(), 1u);
    EXPECT_TRUE(report.pictures[0].title.endsWith(QStringLiteral("«1 * C.K.O.»"))) << report.pictures[0].title.toStdString();
    for (const NamedValue& r : report.readouts) {
        EXPECT_FALSE(r.name.startsWith(QStringLiteral("Гистограмма"))) << r.name.toStdString();
        EXPECT_NE(r.value.toStdString(), formatGeneral(state->TrueMean)) << r.name.toStdString();
    }

    // Two curves against N with different M, then the theory of the last.
    ui().nTaskItem->trigger();
    ui().severalCurvesCheck->click();
    ASSERT_EQ(state->MultiCurve, 1);
    for (const char* m : {"64", "128"}) {
        setTexts(QStringLiteral("8"), QString::fromUtf8(m));
        press(ui().studyButton);
    }
    ASSERT_EQ(texts(), QStringList{});
    press(ui().spreadOption);
    GrForm* chart = window->graphWindow();
    ASSERT_TRUE(chart);
    const ChartModel& drawn = chart->chartAdapter()->model();
    EXPECT_EQ(drawn.setNames, (QStringList{QStringLiteral("1: M 64, шаг 1, τ 10"), QStringLiteral("2: M 128, шаг 1, τ 10")}));
    report = window->labReport();
    QStringList curves;
    for (const NamedValue& p : report.parameters) {
        if (p.name.startsWith(QStringLiteral("Кривая"))) curves << p.name + QStringLiteral(": ") + p.value;
    }
    EXPECT_EQ(curves, (QStringList{QStringLiteral("Кривая 1: N 1…8, M 64, шаг 1, τ 10"),
                                   QStringLiteral("Кривая 2: N 1…8, M 128, шаг 1, τ 10")}));
    EXPECT_EQ(reported(QStringLiteral("Задание")), QStringLiteral("Зависимость С.К.О. от N"));
    // The read-outs are still those of the averaging of M 256.
    EXPECT_EQ(reported(QStringLiteral("M (число реализаций)")), QStringLiteral("256"));
}

}  // namespace
}  // namespace estlab
