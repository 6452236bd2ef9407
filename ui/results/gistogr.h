// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The coverage window GistoGR: the histogram of the mean estimates with one
// confidence interval per realization and a cursor moved by the arrow keys,
// floating over the main window's screen area. Every activation, every
// resize and the return from the minimised state draw it in full from the
// experiment state; nothing is drawn while it is minimised.

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "ui/results/activation.h"
#include "ui/results/chartmenu.h"
#include "ui/results/coverage.h"

class QMenu;
class QPainter;
class QPushButton;
class QWindow;

namespace estlab {

class ResultHost;
class CoveragePicture;
class ScreenPlacement;

class GistoGR : public QWidget {
    Q_OBJECT

public:
    // Loading the window keeps it on top, over the host's screen area; it has no title
    // until a display choice gives it one.
    explicit GistoGR(ResultHost& host, QWidget* parent = nullptr);
    ~GistoGR() override;

    // The full drawing: lays out Picture1 and ">" by the window's outer size,
    // rebuilds the view from the experiment state, draws the picture with the
    // cursor on the true mean and writes the host's read-outs Label10, Label3
    // and Label18. Does
    // nothing while the window is minimised. A failure (a window too small
    // for the picture, an estimate beyond the buffers) ends it with the
    // drawing message and keeps what was drawn and set up to there.
    void DrawCoverage();

    // A key press with its key code: 37 moves the cursor half a bin left, 39
    // half a bin right, any other code redraws and recounts in place. A
    // failure shows the drawing message; the cursor keeps its new place.
    void StepCursor(std::int16_t keyCode);

    // The ">" button: lays the window over FRM1Pic again, or refuses with a
    // message while it is minimised or maximised.
    void RestorePlacement();

    // Shows the window, brings it to the front, asks for activation and draws
    // at once, so the picture is there before this returns.
    void showAndDraw();

    // The drawing state kept between full drawings.
    const CoverageView& view() const { return *view_; }

    // The picture as it is kept between repaints, one pixel per 15 twips.
    const QImage& picture() const;

    QWidget* Picture1() const;
    // Where the picture shows the window's title whole (pixels of Picture1):
    // the title bar may cut a long one. Empty while there is no title.
    QRect titleArea() const;
    QPushButton* Command1() const { return command_; }

    // The right-click menu of the picture: copy it, save it, export its data.
    QMenu* contextMenu() const { return menu_; }
    // Opens the menu at `pos` (pixels of Picture1) without waiting for it.
    void showContextMenu(const QPoint& pos);
    // The picture as the menu copies and saves it (and the report prints it).
    Picture exportPicture() const;

    // Draws the picture as it stands (histogram, intervals and cursor from
    // the stored view) with vector lines into a painter of the picture's
    // size; the experiment state and the read-outs are left alone.
    void paintPicture(QPainter& painter) const;

    // The CSV text of the picture: the histogram bins with their counts and
    // every realization's estimate, interval and whether it covers the cursor.
    QString pictureCsv() const;

signals:
    // The window is closing and will be deleted.
    void unloaded();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutPicture();
    void showDrawingError();
    void onFocusWindowChanged(QWindow* focus);
    void buildMenu();

    ResultHost& host_;
    CoveragePicture* picture_ = nullptr;
    QPushButton* command_ = nullptr;
    ScreenPlacement* placement_ = nullptr;
    std::unique_ptr<CoverageView> view_;

    DisplayCode drawnMode_ = ModeNone;  // the coverage display on screen
    bool drawing_ = false;            // a drawing is running (its message box may spin events)
    bool previousWasDialog_ = false;  // the last other window with the focus was modal
    AskedActivation activation_;     // the activation showAndDraw asked for

    QMenu* menu_ = nullptr;
    bool dialogOpen_ = false;         // a file dialog of the menu is open
};

}  // namespace estlab
