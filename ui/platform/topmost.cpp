// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/topmost.h"

#include <QWidget>

namespace estlab {

void MakeTopmost(QWidget* window) {
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
    // Changing the flags of a shown window hides it; show it again in place.
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (visible) {
        window->setGeometry(geometry);
        window->show();
    }
}

}  // namespace estlab
