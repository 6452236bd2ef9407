// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A result window that shows itself draws at once, before the window system
// delivers the activation it asked for; that activation, when it comes,
// brings nothing new to draw.

#include <QElapsedTimer>
#include <QWidget>

namespace estlab {

class AskedActivation {
public:
    // Shows, raises and activates `window` (a minimised one comes back as
    // it was before); when it was not active, the activation on its way is
    // remembered.
    void show(QWidget& window) {
        if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        const bool wasActive = window.isActiveWindow();
        window.show();
        window.raise();
        window.activateWindow();
        if (!wasActive) {
            pending_ = true;
            asked_.start();
        }
    }

    // On an activation: whether it is the one show() asked for (and drew
    // for). Either way it is no longer awaited.
    bool arrived() {
        const bool asked = pending_ && asked_.elapsed() < kWaitMs;
        pending_ = false;
        return asked;
    }

    // On a deactivation: the activation asked for will not come now.
    void forget() { pending_ = false; }

private:
    static constexpr qint64 kWaitMs = 2000;  // how long the activation may take to arrive
    bool pending_ = false;
    QElapsedTimer asked_;
};

}  // namespace estlab
