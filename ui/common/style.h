// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Program-wide look and units.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include "core/benchlayout.h"

class QApplication;
class QCoreApplication;
class QScreen;

namespace estlab {

// Positions and sizes are given in twips (1/1440 inch), scaled by the rule
// of core/benchlayout.h (BenchScale, TwipsToPixelsAt). The program chooses
// its scale once at start, before any window is built, so that the bench
// keeps one layout.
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
// over 96, and beyond that the largest factor in steps of 0,05 up to 1,5
// and of 0,5 from there (never below 1) at which the whole bench, menu bar,
// title bar and frame included, fits the screen's available area. Every place is rounded to
// whole pixels and the font is set in points, so text and lines stay crisp
// at any such factor.
BenchScale BenchScaleFor(const QScreen& screen);
// The same for a screen whose available area is `available` logical pixels
// at `logicalDpi` dots per inch.
BenchScale BenchScaleFor(QSize available, double logicalDpi);
// What the window system adds around a window's client area, as the scale
// reckons it: the side frames across, the title bar down (logical pixels).
QSize WindowDecorationAllowance();

// The Russian number format whatever the system locale, the toolkit's own
// texts (standard menus and dialogs) in Russian, and the fonts at the
// program's scale.
void ApplyProgramStyle(QApplication& app);

}  // namespace estlab
