// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window as the bench of its result windows: hands them the
// experiment state, FRM1Pic's place, the read-outs Label14, Label10, Label3
// and Label18, the runs its results came from, and closes the coverage
// window for them.

#include "ui/results/resulthost.h"

namespace estlab {

class MainWindow;

class BenchHost final : public ResultHost {
public:
    explicit BenchHost(MainWindow& main) : main_(main) {}

    ExperimentState& state() override;
    BenchSession& session() override;
    QRect screenArea() const override;
    QMargins frameMargins() const override;
    void showReadout(WindowReadout readout, const QString& text) override;
    void coverageCursorMoved(CursorMove move) override;
    ChartContent chartToDraw() override;
    void closeCoverageWindow() override;
    RunParameters signalRun() const override;
    std::optional<RunParameters> averagingRun() const override;
    std::vector<RunParameters> studyCurves() const override;
    std::filesystem::path coefficientDir() const override;
    std::optional<int> variant() const override;

private:
    MainWindow& main_;
};

}  // namespace estlab
