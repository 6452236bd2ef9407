// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Program-wide look and units.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QApplication;
class QCoreApplication;
class QScreen;

namespace estlab {

// Positions and sizes are given in twips (1/1440 inch). At scale 1 one
// logical pixel is 15 twips; the program chooses its scale once at start,
// before any window is built, so that the bench keeps one layout.
struct BenchScale {
    double dpi = 1;   // the screen's logical DPI over 96
    double fill = 1;  // the factor beyond it that fills the screen
    double total() const { return dpi * fill; }
};
// Loads the toolkit's Russian texts (standard buttons, dialogs, the command
// line's usage) once per application.
void InstallToolkitTranslations(QCoreApplication& app);

BenchScale CurrentBenchScale();
void SetBenchScale(const BenchScale& scale);
// Twips per logical pixel at the program's scale.
double TwipsPerPixel();

// Twips to logical pixels, rounded to the nearest pixel.
int twips(int t);
inline QRect twipRect(int left, int top, int width, int height) {
    return QRect(twips(left), twips(top), twips(width), twips(height));
}
// Logical pixels to twips.
inline double toTwips(double pixels) { return pixels * TwipsPerPixel(); }
// Twips to logical pixels, rounded; for twips worked out as floats.
int toPixels(double twips);

// The scale at which the bench fills a screen: the screen's logical DPI
// over 96, and beyond that the largest factor in half steps (never below 1)
// at which the whole bench, menu bar and title bar included, fits the
// screen's available area. Half steps keep one-pixel lines and rounded
// twips even, and leave a 1024 x 768 screen at the designed size.
BenchScale BenchScaleFor(const QScreen& screen);
// The same for a screen whose available area is `available` logical pixels
// at `logicalDpi` dots per inch.
BenchScale BenchScaleFor(QSize available, double logicalDpi);

// The Russian number format whatever the system locale, the toolkit's own
// texts (standard menus and dialogs) in Russian, and the fonts at the
// program's scale.
void ApplyProgramStyle(QApplication& app);

}  // namespace estlab
