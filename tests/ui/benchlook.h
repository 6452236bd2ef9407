// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a student sees of the bench, to compare two benches by.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>

#include <vector>

#include "ui/main/mainwindow.h"
#include "ui/results/gistogr.h"
#include "ui/results/grform.h"

namespace estlab {

// What a student sees of the bench: every control's text, enabled state and
// check, the menu's check marks, and which result windows are open.
struct BenchLook {
    QStringList texts;
    std::vector<bool> enabled;
    std::vector<bool> checked;
    bool chartOpen = false;
    bool coverageOpen = false;

    explicit BenchLook(MainWindow& w) {
        const MainControls& c = w.controls();
        for (QComboBox* box : c.lists()) {
            texts << box->currentText();
            enabled.push_back(box->isEnabled());
        }
        for (QLabel* l : c.readOuts()) texts << l->text();
        for (QRadioButton* o : c.options()) {
            enabled.push_back(o->isEnabled());
            checked.push_back(o->isChecked());
        }
        checked.push_back(c.severalCurvesCheck->isChecked());
        for (QAction* a : {c.averagingTaskItem, c.stepTaskItem, c.nTaskItem}) checked.push_back(a->isChecked());
        chartOpen = w.graphWindow() && w.graphWindow()->isVisible();
        coverageOpen = w.coverageWindow() && w.coverageWindow()->isVisible();
    }
    bool operator==(const BenchLook&) const = default;
};

inline void PrintTo(const BenchLook& look, std::ostream* os) {
    *os << look.texts.join(QStringLiteral(" | ")).toStdString() << (look.chartOpen ? " chart" : "")
        << (look.coverageOpen ? " coverage" : "");
}

}  // namespace estlab
