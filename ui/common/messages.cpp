#include "messages.h"

#include <QApplication>
#include <QMessageBox>

namespace estlab {

namespace {
MessageHandler& handler() {
    static MessageHandler h;
    return h;
}
}  // namespace

void SetMessageHandler(MessageHandler h) { handler() = std::move(h); }

void KeepAboveResultWindows(QWidget& window) { window.setWindowFlag(Qt::WindowStaysOnTopHint, true); }

void ShowMessage(QWidget* parent, const QString& text) {
    if (handler()) {
        handler()(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Лабораторная работа"), text, QMessageBox::Ok,
                    parent);
    // The result windows stay on top; a modal box under one of them would
    // look like a frozen program.
    KeepAboveResultWindows(box);
    box.exec();
}

BusyPointer::BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }

BusyPointer::~BusyPointer() { restore(); }

void BusyPointer::restore() {
    if (!active_) return;
    active_ = false;
    QApplication::restoreOverrideCursor();
}

}  // namespace estlab
