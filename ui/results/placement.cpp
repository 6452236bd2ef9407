// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/placement.h"

#include <QEvent>
#include <QFrame>
#include <QWidget>
#include <QWindow>

#include "ui/main/mainwindow.h"
#include "ui/common/style.h"

namespace estlab {

QRect ResultWindowPlace(const MainWindow& main) {
    const QFrame& pic = *main.controls().FRM1Pic;
    const QPoint onScreen = pic.mapToGlobal(QPoint(0, 0));
    const int left = main.frameGeometry().left() + pic.mapTo(&main, QPoint(0, 0)).x();
    const double width = toTwips(pic.width()) + 65.0;
    const double height = toTwips(pic.height()) + 45.0;
    return QRect(left, onScreen.y(), toPixels(width), toPixels(height));
}

QMargins FrameMarginsOf(const QWidget& window, const QWidget& shownWindow) {
    const QWidget& framed = window.isVisible() ? window : shownWindow;
    const QRect outer = framed.frameGeometry();
    const QRect inner = framed.geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

ScreenPlacement::ScreenPlacement(QWidget& window, const MainWindow& main)
    : QObject(&window), window_(window), main_(main) {
    window_.installEventFilter(this);
}

void ScreenPlacement::place() {
    const QRect outer = ResultWindowPlace(main_);
    used_ = FrameMarginsOf(window_, main_);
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
            handle->installEventFilter(this);
        }
    } else if (watched == handle_ && event->type() == QEvent::Expose && pending_ && handle_->isExposed()) {
        // By its first expose the window system has framed the window.
        pending_ = false;
        if (FrameMarginsOf(window_, main_) != used_) place();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace estlab
