#include "placement.h"

#include <QFrame>
#include <QWidget>

#include <cmath>

#include "mainwindow.h"

namespace estlab {

namespace {
constexpr float kTwipsPerPixel = 15.0f;

int toPixels(float twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
}  // namespace

QRect ResultWindowPlace(const MainWindow& main) {
    const QPoint origin = main.frameGeometry().topLeft();
    const QRect pic = main.controls().FRM1Pic->geometry();
    const float top = origin.y() * kTwipsPerPixel + pic.top() * kTwipsPerPixel + 600.0f;
    const float left = origin.x() * kTwipsPerPixel + pic.left() * kTwipsPerPixel;
    const float height = pic.height() * kTwipsPerPixel + 45.0f;
    const float width = pic.width() * kTwipsPerPixel + 65.0f;
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

void PlaceOverScreen(QWidget& window, const MainWindow& main) {
    const QRect place = ResultWindowPlace(main);
    window.move(place.topLeft());
    // The rule gives the outer size; resize() sets the inner one. A window not
    // shown yet has no frame of its own: it will get one like the main
    // window's.
    const QWidget& framed = window.isVisible() ? window : static_cast<const QWidget&>(main);
    const QSize frame = framed.frameGeometry().size() - framed.geometry().size();
    window.resize(place.size() - frame);
}

}  // namespace estlab
