// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controls of the main window and the code that lays them out.

#include <array>
#include <cstddef>

#include "core/benchlists.h"
#include "core/readouts.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMainWindow;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QWidget;

namespace estlab {

// Every control the handlers use, named by its role. Each widget keeps the
// object name of the form it was drawn on (`ComN`, `Label16`, `OptS_K_O`, …),
// by which tests, the web edition and teachers' materials name it:
// BuildMainLayout gives them, and tests/ui/mainwindow_test.cpp pins each
// role to its name. The widgets belong to the window.
struct MainControls {
    QWidget* client = nullptr;  // the client area under the menu bar
    QScrollArea* scroll = nullptr;  // scrolls the client area when the screen is too small for it
    QFrame* analyzerScreen = nullptr;  // the analyzer's screen; result windows lie over it

    // Generator
    QComboBox* kindList = nullptr;
    QComboBox* correlationTimeList = nullptr;
    QPushButton* generateButton = nullptr;

    // Averager
    QComboBox* nList = nullptr;
    QComboBox* mList = nullptr;
    QComboBox* stepList = nullptr;
    QComboBox* betaList = nullptr;

    // Analyzer: the thirteen display choices form one exclusive group.
    QRadioButton* signalOption = nullptr;
    QRadioButton* spectrumOption = nullptr;
    QRadioButton* distributionOption = nullptr;
    QRadioButton* varianceOption = nullptr;
    QRadioButton* confidenceOption = nullptr;
    QRadioButton* coverageConfidenceOption = nullptr;
    QRadioButton* spreadOption = nullptr;
    QRadioButton* meanOption = nullptr;
    QRadioButton* coverage1Option = nullptr;
    QRadioButton* averagedSpectrumOption = nullptr;
    QRadioButton* averagedSignalOption = nullptr;
    QRadioButton* coverage2Option = nullptr;
    QRadioButton* coverage3Option = nullptr;
    QButtonGroup* displayGroup = nullptr;
    QCheckBox* severalCurvesCheck = nullptr;
    QPushButton* resetButton = nullptr;
    QLabel* trueMeanReadout = nullptr;  // true mean, under analyzerScreen

    // Read-outs of the panel "Оценки"
    QLabel* meanReadout = nullptr;  // mean estimate
    QLabel* varianceReadout = nullptr;     // variance estimate
    QLabel* halfWidthReadout = nullptr;     // confidence half-width
    QLabel* skoReadout = nullptr;  // SKO of the estimate
    QLabel* varianceOfVarianceReadout = nullptr;  // variance of the variance
    QLabel* coveredShareReadout = nullptr;     // share of covering intervals, %
    QLabel* pointsReadout = nullptr;     // points in the chart
    QLabel* cursorReadout = nullptr;      // coverage cursor x
    QLabel* binCountReadout = nullptr;     // histogram count at the cursor

    // Bottom row
    QPushButton* studyButton = nullptr;
    QPushButton* averageButton = nullptr;
    QPushButton* exitButton = nullptr;

    // Menus
    QMenu* tasksMenu = nullptr;
    QAction* averagingTaskItem = nullptr;
    QAction* stepTaskItem = nullptr;
    QAction* nTaskItem = nullptr;
    QAction* variantItem = nullptr;      // the lab's variant: starts anew
    QAction* saveJournalItem = nullptr;     // the experiment's journal to a file
    QAction* openJournalItem = nullptr;     // an experiment replayed from its journal
    QAction* restoreJournalItem = nullptr;  // the last experiment of another bench, replayed
    QMenu* helpMenu = nullptr;
    QAction* helpItem = nullptr;
    QAction* aboutItem = nullptr;
    QAction* manualItem = nullptr;       // the lab manual
    QMenu* printMenu = nullptr;
    QAction* printReportItem = nullptr;  // the lab report on a printer
    QAction* saveReportItem = nullptr;   // the lab report as PDF

    // In the order of the display codes they choose (core/state.h).
    std::array<QRadioButton*, 13> options() const {
        return {signalOption,    spectrumOption,         distributionOption,   varianceOption,  confidenceOption,
                coverageConfidenceOption, spreadOption, meanOption,  coverage1Option, averagedSpectrumOption,
                averagedSignalOption,     coverage2Option, coverage3Option};
    }
    // In the order of the bench's lists (BenchListId).
    std::array<QComboBox*, 6> lists() const {
        return {nList, mList, stepList, betaList, correlationTimeList, kindList};
    }
    // By ReadoutId (core/readouts.h).
    std::array<QLabel*, ReadoutCount> readOuts() const;
    QLabel* readOut(ReadoutId id) const { return readOuts()[static_cast<std::size_t>(id)]; }
};

// The read-outs' labels, by ReadoutId: BuildMainLayout finds each by the
// object name of its row of core/readouts.h.
inline constexpr QLabel* MainControls::*ReadOutLabels[ReadoutCount] = {
    &MainControls::meanReadout,   &MainControls::varianceReadout,     &MainControls::halfWidthReadout,
    &MainControls::skoReadout,    &MainControls::varianceOfVarianceReadout,
    &MainControls::trueMeanReadout, &MainControls::pointsReadout,     &MainControls::coveredShareReadout,
    &MainControls::cursorReadout, &MainControls::binCountReadout,
};

inline std::array<QLabel*, ReadoutCount> MainControls::readOuts() const {
    std::array<QLabel*, ReadoutCount> labels{};
    for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = this->*ReadOutLabels[i];
    return labels;
}

// Creates the client area, every control with its place, text, colours,
// stacking, enabled state and keyboard order, and the menu bar. The lists
// are left empty.
MainControls BuildMainLayout(QMainWindow& window);

}  // namespace estlab
