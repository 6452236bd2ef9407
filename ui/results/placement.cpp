// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/placement.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "ui/common/style.h"
#include "ui/results/resulthost.h"

namespace estlab {

// Takes the outer rectangle from the host's screen area, subtracts a frame and sets the client
// geometry from the rest. place() records the frame it used and arms pending_ for a hidden window;
// the event filter then goes from Show to the native window's Expose, where the measured frame is
// compared with the recorded one.
QRect ResultWindowPlace(const ResultHost& host) {
    const QRect area = host.screenArea();
    const double width = toTwips(area.width()) + 65.0;
    const double height = toTwips(area.height()) + 45.0;
    return QRect(area.left(), area.top(), toPixels(width), toPixels(height));
}

QMargins FrameMarginsOf(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    // QRect's right() is left + width - 1 in both rectangles, so the offset cancels: 107 - 103
    // gives 4.
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

ScreenPlacement::ScreenPlacement(QWidget& window, const ResultHost& host)
    : QObject(&window), window_(window), host_(host) {
    window_.installEventFilter(this);
}

QMargins ScreenPlacement::frame() const {
    return window_.isVisible() ? FrameMarginsOf(window_) : host_.frameMargins();
}

void ScreenPlacement::place() {
    const QRect outer = ResultWindowPlace(host_);
    used_ = frame();
    // The client area inside the frame: its place does not depend on how
    // the window system keeps the frame's corner.
    window_.setGeometry(outer.marginsRemoved(used_));
    pending_ = !window_.isVisible();
}

bool ScreenPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Show && pending_) {
        QWindow* handle = window_.windowHandle();
        if (handle && handle != handle_) {
            handle_ = handle;
            // Expose is delivered to the QWindow, not the widget, so the handle needs the filter
            // too.
            handle->installEventFilter(this);
        }
    } else if (watched == handle_ && event->type() == QEvent::Expose && pending_ && handle_->isExposed()) {
        // By its first expose the window system has framed the window.
        pending_ = false;
        // The window is visible by now, so frame() measures it and place() leaves pending_ false,
        // which prevents a loop.
        if (frame() != used_) place();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace estlab
