// SPDX-License-Identifier: GPL-3.0-or-later
// Long spread studies: after half a second they show which pass they are on
// and can be stopped; a stopped study leaves the earlier results, the curve
// count and the open chart as they were.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <memory>

#include "ui/platform/chart.h"
#include "ui/results/grform.h"
#include "ui/common/progress.h"
#include "tests/ui/window_fixture.h"

namespace estlab {
namespace {

class ProgressTest : public MainWindowTest {
protected:
    void TearDown() override {
        CommandProgress::setDelayMs(500);
        MainWindowTest::TearDown();
    }

    QProgressDialog* dialog() const { return window->findChild<QProgressDialog*>(QStringLiteral("CommandProgress")); }

    void setTexts(const QString& n, const QString& m) {
        ui().nList->setEditText(n);
        ui().mList->setEditText(m);
    }

    // Presses "Вычисление с.к.о." and records the dialog's texts while the
    // study runs; stops it once the dialog shows pass `stopAt`, if given.
    QStringList study(int stopAt = 0) {
        QStringList seen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QProgressDialog* d = dialog();
            if (!d || !d->isVisible()) return;
            if (seen.isEmpty() || seen.back() != d->labelText()) seen << d->labelText();
            if (stopAt > 0 && d->labelText().contains(QStringLiteral("проход %1 из").arg(stopAt))) {
                QPushButton* stop = d->findChild<QPushButton*>();
                ASSERT_NE(stop, nullptr);
                EXPECT_EQ(stop->text(), QStringLiteral("Остановить"));
                stop->click();
            }
        });
        watch.start(0);
        QTest::mouseClick(ui().studyButton, Qt::LeftButton);
        watch.stop();
        return seen;
    }
};

TEST_F(ProgressTest, ALongStudyShowsItsPassesAndCanBeStopped) {
    open();
    CommandProgress::setDelayMs(0);
    ui().nTaskItem->trigger();
    setTexts(QStringLiteral("64"), QStringLiteral("16"));
    const QStringList passes = study();
    ASSERT_FALSE(passes.isEmpty());
    EXPECT_EQ(passes.front(), QStringLiteral("Вычисление с.к.о.: проход 1 из 64"));
    EXPECT_TRUE(passes.contains(QStringLiteral("Вычисление с.к.о.: проход 64 из 64")));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(dialog(), nullptr);  // gone with the study
    EXPECT_EQ(state->StudyReady, 1);
    QTest::mouseClick(ui().spreadOption, Qt::LeftButton);
    ASSERT_NE(window->graphWindow(), nullptr);
    ASSERT_EQ(window->graphWindow()->chartAdapter()->model().pointsPerSet, 64);

    // A longer study stopped at its third pass.
    const auto before = std::make_unique<ExperimentState>(*state);
    const QString pointsShown = ui().pointsReadout->text();
    setTexts(QStringLiteral("256"), QStringLiteral("16"));
    const QStringList stopped = study(3);
    EXPECT_FALSE(stopped.isEmpty());
    EXPECT_FALSE(stopped.contains(QStringLiteral("Вычисление с.к.о.: проход 256 из 256")));
    EXPECT_TRUE(shown.empty());
    expectNormalPointer();
    for (int i = 0; i < static_cast<int>(LongBuffer); ++i) ASSERT_EQ(state->StudyResults[i], before->StudyResults[i]) << i;
    EXPECT_EQ(state->GrandMean, before->GrandMean);
    EXPECT_EQ(state->PointCount, before->PointCount);
    EXPECT_EQ(state->StudyReady, 1);
    EXPECT_EQ(window->graphWindow()->chartAdapter()->model().pointsPerSet, 64);
    EXPECT_EQ(ui().pointsReadout->text(), pointsShown);
}

TEST_F(ProgressTest, StoppingTheStudyAgainstTheStepKeepsTheCurvesCollected) {
    open();
    CommandProgress::setDelayMs(0);
    ui().stepTaskItem->trigger();
    QTest::mouseClick(ui().severalCurvesCheck, Qt::LeftButton);  // several curves
    setTexts(QStringLiteral("16"), QStringLiteral("16"));
    study();
    ASSERT_EQ(state->CurveCount, 1);
    const auto before = std::make_unique<ExperimentState>(*state);

    const QStringList stopped = study(2);
    ASSERT_FALSE(stopped.isEmpty());
    EXPECT_EQ(stopped.front(), QStringLiteral("Вычисление с.к.о.: проход 1 из 32"));
    EXPECT_EQ(state->CurveCount, 1);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(state->StudyResults[i], before->StudyResults[i]) << i;

    // The next study is curve 2, as if the stopped one had not run.
    study();
    EXPECT_EQ(state->CurveCount, 2);
    EXPECT_NE(state->StudyResults[32], before->StudyResults[32]);
}

TEST_F(ProgressTest, AShortStudyShowsNoDialog) {
    open();
    ui().nTaskItem->trigger();
    setTexts(QStringLiteral("8"), QStringLiteral("8"));
    EXPECT_TRUE(study().isEmpty());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(state->StudyReady, 1);
}

}  // namespace
}  // namespace estlab
