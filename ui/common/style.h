#pragma once
// Program-wide look and units.

#include <QRect>

class QApplication;

namespace estlab {

// Positions and sizes are given in twips (1/1440 inch); one logical pixel is
// 15 twips, and Qt's own high-DPI scaling does the rest.
constexpr int twips(int t) { return (t >= 0 ? t + 7 : t - 7) / 15; }
inline QRect twipRect(int left, int top, int width, int height) {
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

// The Russian number format whatever the system locale, and the fonts.
void ApplyProgramStyle(QApplication& app);

}  // namespace estlab
