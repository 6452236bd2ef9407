// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the result windows lie: over the main window's screen area FRM1Pic.

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;
class QWindow;

namespace estlab {

class MainWindow;

// Outer top-left and size of a result window laid over FRM1Pic: its outer
// top-left at the main window's outer left + FRM1Pic left and at FRM1Pic's
// top as it lies on the screen (below whatever title and menu bar the main
// window has), its outer size FRM1Pic's size + 65 twips wide and + 45 twips
// high.
QRect ResultWindowPlace(const MainWindow& main);

// The frame the window system puts around a window: known once the window
// is shown; before that, guessed from a shown window of the program.
QMargins FrameMarginsOf(const QWidget& window, const QWidget& shownWindow);

// Lays a result window's outer frame on ResultWindowPlace. A window laid
// before the window system has framed it is laid again, once, when it is
// first exposed with a frame other than the one guessed.
class ScreenPlacement : public QObject {
public:
    ScreenPlacement(QWidget& window, const MainWindow& main);

    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    const MainWindow& main_;
    QPointer<QWindow> handle_;  // watched for its first expose
    bool pending_ = false;
    QMargins used_;
};

}  // namespace estlab
