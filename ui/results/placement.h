#pragma once
// Where the result windows lie: over the main window's screen area FRM1Pic.

#include <QRect>

class QWidget;

namespace estlab {

class MainWindow;

// Outer top-left and size of a result window laid over FRM1Pic, worked out
// in twips: top = main top + FRM1Pic top + 600, left = main left + FRM1Pic
// left, height = FRM1Pic height + 45, width = FRM1Pic width + 65. The main
// window's place is its outer place on the screen; that of FRM1Pic is
// relative to the client area under the menu bar.
QRect ResultWindowPlace(const MainWindow& main);

// Moves and sizes the window to ResultWindowPlace.
void PlaceOverScreen(QWidget& window, const MainWindow& main);

}  // namespace estlab
