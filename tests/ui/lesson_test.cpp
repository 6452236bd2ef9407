// SPDX-License-Identifier: GPL-3.0-or-later
// One whole lesson, as a student goes through it, in one window test.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "ui/platform/chart.h"
#include "ui/results/gistogr.h"
#include "ui/results/grform.h"
#include "core/numtext.h"
#include "tests/ui/window_fixture.h"

namespace estlab {
namespace {

TEST_F(MainWindowTest, AWholeLesson) {
    open();
    auto click = [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); };
    auto chart = [this]() -> const ChartModel& { return window->graphWindow()->chartAdapter()->model(); };

    click(ui().generateButton);
    click(ui().averageButton);
    ASSERT_TRUE(shown.empty()) << texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(window->model().hasAveraged(), true);

    // Every chart display in turn: the chart window opens with its title and
    // the point count in the read-out; the coverage window is closed.
    struct Chart {
        QRadioButton* option;
        const char* title;
        int perSet;
        int sets;
    };
    const Chart charts[] = {
        {ui().signalOption, "РЕАЛИЗАЦИЯ СИГНАЛА", 512, 1},
        {ui().spectrumOption, "ПЛОТНОСТЬ СПЕКТРА МОЩНОСТИ РЕАЛИЗАЦИИ СИГНАЛА", 77, 1},
        {ui().averagedSignalOption, "РЕАЛИЗАЦИЯ УСРЕДНЕНОГО СИГНАЛА", 512, 1},
        {ui().averagedSpectrumOption, "ПЛОТНОСТЬ СПЕКТРА МОЩНОСТИ УСРЕДНЕНОГО СИГНАЛА", 77, 1},
        {ui().distributionOption, "ОЦЕНКА ВЕРОЯТНОСТНОГО РАСПРЕДЕЛЕНИЯ (гистограмма процесса)", 100, 1},
        {ui().varianceOption, "ОЦЕНКА ДИСПЕРСИИ ОЦЕНКИ СРЕДНЕГО СИГНАЛА", 32, 8},
        {ui().confidenceOption, "ОЦЕНКА СРЕДНЕГО СИГНАЛА", 16, 16},
        {ui().meanOption, "ОЦЕНКА СРЕДНЕГО СИГНАЛА", 16, 16},
    };
    for (const Chart& c : charts) {
        SCOPED_TRACE(c.title);
        click(c.option);
        ASSERT_NE(window->graphWindow(), nullptr);
        EXPECT_EQ(window->graphWindow()->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(chart().pointsPerSet, c.perSet);
        EXPECT_EQ(chart().setCount, c.sets);
        EXPECT_EQ(ui().pointsReadout->text(), QString::number(c.perSet));
        EXPECT_EQ(window->coverageWindow(), nullptr);
    }
    // The four coverage displays: the chart closes, the picture opens with the
    // cursor on the true mean.
    for (QRadioButton* option : {ui().coverageConfidenceOption, ui().coverage1Option, ui().coverage2Option, ui().coverage3Option}) {
        click(option);
        EXPECT_EQ(window->graphWindow(), nullptr);
        ASSERT_NE(window->coverageWindow(), nullptr);
        EXPECT_EQ(ui().cursorReadout->text().toStdString(), formatGeneral(state->TrueMean));
        const double green = parseNumber(ui().coveredShareReadout->text().toStdString()).value_or(-1);
        EXPECT_GE(green, 0.0);
        EXPECT_LE(green, 100.0);
    }
    QTest::keyClick(window->coverageWindow()->pictureWidget(), Qt::Key_Right);
    EXPECT_NE(ui().cursorReadout->text().toStdString(), formatGeneral(state->TrueMean));
    EXPECT_TRUE(shown.empty()) << texts().join(QLatin1Char('|')).toStdString();

    // Task 3 with several curves: three studies, three curves of 32 points.
    ui().stepTaskItem->trigger();
    click(ui().severalCurvesCheck);
    for (int k = 0; k < 3; ++k) click(ui().studyButton);
    EXPECT_EQ(state->CurveCount, 3);
    click(ui().spreadOption);
    ASSERT_NE(window->graphWindow(), nullptr);
    EXPECT_EQ(chart().setCount, 3);
    EXPECT_EQ(chart().pointsPerSet, 32);
    EXPECT_EQ(chart().values.size(), 96u);
    EXPECT_EQ(chart().xTitle, QStringLiteral("_t"));
    // The spread at step 0 is that of single samples; longer steps average
    // less correlated samples and spread less.
    for (int c = 0; c < 3; ++c) EXPECT_GT(state->StudyResults[c * 32], state->StudyResults[c * 32 + 31]);

    // Task 2, one curve: the spread falls as N grows.
    click(ui().severalCurvesCheck);
    ui().nTaskItem->trigger();
    ui().nList->setEditText(QStringLiteral("64"));
    click(ui().studyButton);
    EXPECT_EQ(chart().setCount, 1);
    EXPECT_EQ(chart().pointsPerSet, 64);
    EXPECT_EQ(chart().xTitle, QStringLiteral("n"));
    EXPECT_GT(state->StudyResults[0], 1.5 * state->StudyResults[63]);

    click(ui().resetButton);
    EXPECT_EQ(window->graphWindow(), nullptr);
    EXPECT_TRUE(shown.empty()) << texts().join(QLatin1Char('|')).toStdString();
    expectNormalPointer();

    click(ui().exitButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->coverageWindow(), nullptr);
}

}  // namespace
}  // namespace estlab
