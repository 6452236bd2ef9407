// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chart window GrForm: one chart of the display chosen on the main
// window, floating over the main window's screen area. A drawing the bench
// asks for (DrawGraph) takes the chart the bench works out now; every other
// activation, and every resize that leaves the window not minimised, paints
// the chart handed over again as it stands, never one of what the state
// holds since. That chart, the display it is of and whether the theory
// curve is on are the bench session's (core/benchsession.h), as is the
// file its data is exported as: the window paints them.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/chartcontent.h"
#include "ui/results/chartmenu.h"
#include "ui/results/resultwindow.h"

class QAction;

namespace estlab {

class ChartAdapter;
class ResultHost;

class GrForm : public ResultWindow {
    Q_OBJECT

public:
    // Loading the window keeps it on top and lays it over the host's FRM1Pic.
    explicit GrForm(ResultHost& host, QWidget* parent = nullptr);

    // Draws the chart of the current DisplayMode as the bench works it out:
    // hands it to Graph1 and shows the points per set in the host's Label14
    // (0 when the window is minimised and nothing is drawn). A chart that
    // cannot be worked out leaves Graph1 empty and shows its message.
    void drawGraph();

    ChartAdapter* chartAdapter() const { return graph_; }

    // The right-click menu (contextMenu()) of the chart: copy, save and
    // export the chart, reset the zoom, grid on or off and, on the spread
    // chart, the theory curve beside the measured ones (off when the window
    // loads). Opens it at `pos` (pixels of Graph1) without waiting for it.
    void showContextMenu(const QPoint& pos);
    Picture exportPicture() const override;

    // The spread that theory predicts for the points of the spread chart on
    // screen: against N for n = 1 .. points, against the step for steps
    // 0 .. points - 1 (points must be 32). Nothing, with the reason in
    // `why`, when it cannot be worked out for the current experiment.
    std::optional<std::vector<float>> theoryCurve(int points, QString& why) const;

protected:
    void draw() override { drawGraph(); }
    void redraw() override { renderChart(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChart();
    // Draws the chart the bench handed over as it stands (with the theory
    // curve when asked for), laid out for the window's size now; false (and
    // the chart forgotten) when Graph1 refused it.
    bool renderChart();
    void addTheory(ChartContent& content) const;
    void buildMenu();
    void onTheoryToggled(bool on);
    // «Экспорт данных (CSV)…»: the bench session's file of the chart shown.
    QString exportCsv() const;

    ChartAdapter* graph_ = nullptr;
    bool drawing_ = false;            // a drawing is running (its message may spin events)

    std::vector<QAction*> pictureActions_;  // copy, save, export
    QAction* gridAction_ = nullptr;
    QAction* theoryAction_ = nullptr;
};

}  // namespace estlab
