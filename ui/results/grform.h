// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chart window GrForm: one chart of the display chosen on the main
// window, floating over the main window's screen area. Every activation and
// every resize that leaves it not minimised draws the chart again from the
// experiment state.

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/results/activation.h"
#include "ui/results/chartmenu.h"

class QAction;
class QMenu;
class QPushButton;

namespace estlab {

class ChartAdapter;
struct ChartContent;
class ResultHost;
class ScreenPlacement;

class GrForm : public QWidget {
    Q_OBJECT

public:
    // Loading the window keeps it on top and lays it over the host's FRM1Pic.
    explicit GrForm(ResultHost& host, QWidget* parent = nullptr);

    // Draws the chart of the current DisplayMode: copies the display's values
    // into PlotData, hands them to Graph1 and shows the points per set in
    // the host's Label14 (0 when the window is minimised and nothing is drawn). After a
    // spectrum display PointCount is 512 again. A failure ends the drawing
    // with its message and keeps what was written up to there.
    void DrawGraph();

    // Shows the window, brings it to the front, asks for activation and
    // draws at once, so the chart is drawn before this returns. The
    // activation that the window system delivers afterwards does not draw a
    // second time.
    void showAndDraw();

    ChartAdapter* Graph1() const { return graph_; }
    QPushButton* Command1() const { return command_; }

    // The right-click menu of the chart: copy, save and export the chart,
    // reset the zoom, grid on or off and, on the spread chart, the theory
    // curve beside the measured ones (off when the window loads).
    QMenu* contextMenu() const { return menu_; }
    // Opens the menu at `pos` (pixels of Graph1) without waiting for it.
    void showContextMenu(const QPoint& pos);
    // The chart as the menu copies and saves it (and the report prints it).
    Picture exportPicture() const;

    // The spread that theory predicts for the points of the spread chart on
    // screen: against N for n = 1 .. points, against the step for steps
    // 0 .. points - 1 (points must be 32). Nothing, with the reason in
    // `why`, when it cannot be worked out for the current experiment.
    std::optional<std::vector<float>> theoryCurve(int points, QString& why) const;

signals:
    // The window is closing and will be deleted.
    void unloaded();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutChart();
    void drawChart(std::int16_t& pointsPerSet);
    void addTheory(ChartContent& content) const;
    void onCommand1Click();
    void buildMenu();
    void onTheoryToggled(bool on);
    QStringList exportNotes() const;

    ResultHost& host_;
    ChartAdapter* graph_ = nullptr;
    QPushButton* command_ = nullptr;
    ScreenPlacement* placement_ = nullptr;

    bool drawing_ = false;            // a drawing is running (its message may spin events)
    AskedActivation activation_;     // the activation showAndDraw asked for
    bool backFromDialog_ = false;     // activation went to a message box of the program

    QMenu* menu_ = nullptr;
    std::vector<QAction*> pictureActions_;  // copy, save, export
    QAction* gridAction_ = nullptr;
    QAction* theoryAction_ = nullptr;
    std::int16_t drawnMode_ = 0;      // the display of the chart on screen
    bool dialogOpen_ = false;         // a file dialog of the menu is open
};

}  // namespace estlab
