// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The coverage window GistoGR: the histogram of the mean estimates with one
// confidence interval per realization and a cursor moved by the arrow keys,
// floating over the main window's screen area. Every activation, every
// resize and the return from the minimised state draw it in full from the
// experiment state; nothing is drawn while it is minimised.

#include <QImage>

#include <memory>

#include "core/coveragepicture.h"
#include "ui/results/chartmenu.h"
#include "ui/results/resultwindow.h"

class QPainter;

namespace estlab {

class ResultHost;
class CoveragePicture;

class GistoGR : public ResultWindow {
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
    void drawCoverage();

    // A key press: CursorStep::Left moves the cursor half a bin left,
    // CursorStep::Right half a bin right, CursorStep::None redraws and
    // recounts in place. A failure shows the drawing message; the cursor
    // keeps its new place.
    void stepCursor(CursorStep step);

    // A click or drag at x twips of the picture: as many stepCursor moves as
    // take the cursor to the half-bin under it (CoverageCursorMovesTo).
    void cursorTo(double x);

    // The drawing state kept between full drawings (the bench session's).
    const CoverageView& view() const;

    // The picture as it is kept between repaints, one pixel per 15 twips.
    const QImage& picture() const;

    QWidget* pictureWidget() const;
    // Where the picture shows the window's title whole (pixels of Picture1):
    // the title bar may cut a long one. Empty while there is no title.
    QRect titleArea() const;

    // The right-click menu (contextMenu()) of the picture: copy it, save it,
    // export its data. Opens it at `pos` (pixels of Picture1) without
    // waiting for it.
    void showContextMenu(const QPoint& pos);
    Picture exportPicture() const override;

    // Draws the picture as it stands (histogram, intervals and cursor from
    // the stored view) with vector lines into a painter of the picture's
    // size; the experiment state and the read-outs are left alone.
    void paintPicture(QPainter& painter) const;

    // The CSV text of the picture: the histogram bins with their counts and
    // every realization's estimate, interval and whether it covers the cursor.
    QString pictureCsv() const;

protected:
    void draw() override { drawCoverage(); }
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutPicture();
    void showDrawingError();

    CoveragePicture* picture_ = nullptr;

    DisplayCode drawnMode_ = ModeNone;  // the coverage display on screen
    bool drawing_ = false;            // a drawing is running (its message box may spin events)
};

}  // namespace estlab
