// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controls of the main window and the code that lays them out.

#include <array>

#include "core/benchlists.h"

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

// Every control the handlers use, under its form name (which is also the
// widget's objectName). The widgets belong to the window.
struct MainControls {
    QWidget* client = nullptr;  // the client area under the menu bar
    QScrollArea* scroll = nullptr;  // scrolls the client area when the screen is too small for it
    QFrame* FRM1Pic = nullptr;  // the analyzer's screen; result windows lie over it

    // Generator
    QComboBox* ComSignal = nullptr;
    QComboBox* ComTkorr = nullptr;
    QPushButton* BtnSignal = nullptr;

    // Averager
    QComboBox* ComN = nullptr;
    QComboBox* ComM = nullptr;
    QComboBox* ComTysred = nullptr;
    QComboBox* ComBeta = nullptr;

    // Analyzer: the thirteen display choices form one exclusive group.
    QRadioButton* OptSignal = nullptr;
    QRadioButton* OptSpectr = nullptr;
    QRadioButton* OptProbab = nullptr;
    QRadioButton* OptDisper = nullptr;
    QRadioButton* OptTrust = nullptr;
    QRadioButton* OptGistoGR = nullptr;
    QRadioButton* OptS_K_O = nullptr;
    QRadioButton* OptYsred = nullptr;
    QRadioButton* OptGisExp = nullptr;
    QRadioButton* OptSpecSR = nullptr;
    QRadioButton* OptSigYsr = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QButtonGroup* displayGroup = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* SbrCommand = nullptr;
    QLabel* Label21 = nullptr;  // true mean, under FRM1Pic

    // Read-outs of the panel "Оценки"
    QLabel* FRM1Label4 = nullptr;  // mean estimate
    QLabel* Label12 = nullptr;     // variance estimate (never written)
    QLabel* Label16 = nullptr;     // confidence half-width
    QLabel* FRM1Label7 = nullptr;  // SKO of the estimate
    QLabel* FRM1Label6 = nullptr;  // variance of the variance
    QLabel* Label10 = nullptr;     // share of covering intervals, %
    QLabel* Label14 = nullptr;     // points in the chart
    QLabel* Label3 = nullptr;      // coverage cursor x
    QLabel* Label18 = nullptr;     // histogram count at the cursor

    // Bottom row
    QPushButton* C_K_O_Command = nullptr;
    QPushButton* StartCommand = nullptr;
    QPushButton* ExitCommand = nullptr;

    // Menus
    QMenu* menyZad = nullptr;
    QAction* menyYsred = nullptr;
    QAction* menyC_K_O_time = nullptr;
    QAction* menyC_K_O_n = nullptr;
    QAction* menyVariant = nullptr;      // the lab's variant: starts anew
    QAction* menySaveJournal = nullptr;     // the experiment's journal to a file
    QAction* menyOpenJournal = nullptr;     // an experiment replayed from its journal
    QAction* menyRestoreJournal = nullptr;  // the last experiment of another bench, replayed
    QMenu* mnyHelp = nullptr;
    QAction* menyHelp = nullptr;
    QAction* menyAbout = nullptr;
    QAction* menyManual = nullptr;       // the lab manual
    QMenu* menyPrint = nullptr;
    QAction* menyPrintReport = nullptr;  // the lab report on a printer
    QAction* menySaveReport = nullptr;   // the lab report as PDF

    // In the order of the display codes they choose (core/state.h).
    std::array<QRadioButton*, 13> options() const {
        return {OptSignal, OptSpectr, OptProbab, OptDisper, OptTrust, OptGistoGR, OptS_K_O,
                OptYsred,  OptGisExp, OptSpecSR, OptSigYsr, Option1,  Option2};
    }
    // In the order of the bench's lists (BenchListId).
    std::array<QComboBox*, 6> lists() const {
        return {ComN, ComM, ComTysred, ComBeta, ComTkorr, ComSignal};
    }
    std::array<QLabel*, 10> readOuts() const {
        return {FRM1Label4, Label12, Label16, FRM1Label7, FRM1Label6,
                Label10,    Label14, Label3,  Label18,    Label21};
    }
};

// Creates the client area, every control with its place, text, colours,
// stacking, enabled state and keyboard order, and the menu bar. The lists
// are left empty.
MainControls BuildMainLayout(QMainWindow& window);

}  // namespace estlab
