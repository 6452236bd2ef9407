// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/textfit.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace estlab {

// Fits a text to a width by estimating a size from its measured advance, then stepping down by
// half points until it fits.
QFont FontToFit(const QFont& font, const QString& text, double width, double smallest) {
    const double advance = QFontMetricsF(font).horizontalAdvance(text);
    if (advance <= width || font.pointSizeF() <= smallest) return font;
    QFont fitted = font;
    // For 12 points, width 100 and advance 130, the 9.23 is rounded down to 9.
    double size = width > 0 ? std::floor(font.pointSizeF() * width / advance * 2) / 2 : smallest;
    for (;;) {
        fitted.setPointSizeF(std::max(smallest, size));
        if (fitted.pointSizeF() <= smallest || QFontMetricsF(fitted).horizontalAdvance(text) <= width) return fitted;
        size -= 0.5;
    }
}

}  // namespace estlab
