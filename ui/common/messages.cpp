// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/messages.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <cstdio>

namespace estlab {

namespace {
MessageHandler& messageHandler() {
    static MessageHandler h;
    return h;
}
}  // namespace

void SetMessageHandler(MessageHandler h) { messageHandler() = std::move(h); }

void KeepAboveResultWindows(QWidget& window) { window.setWindowFlag(Qt::WindowStaysOnTopHint, true); }

namespace {

// The box of `text` with `detail` under it.
void showBox(QWidget* parent, const QString& text, const QString& detail) {
    const QString whole = detail.isEmpty() ? text : text + QLatin1Char('\n') + detail;
    if (messageHandler()) {
        messageHandler()(parent, whole);
        return;
    }
    // Also on standard error, where a teacher looking into a failing
    // installation (or the session's log) finds it.
    std::fprintf(stderr, "estlab: %s\n", whole.toLocal8Bit().constData());
    std::fflush(stderr);
    QMessageBox box(QMessageBox::NoIcon, kDialogTitle, text, QMessageBox::Ok, parent);
    if (!detail.isEmpty()) box.setInformativeText(detail);
    // The result windows stay on top; a modal box under one of them would
    // look like a frozen program.
    KeepAboveResultWindows(box);
    // Wide enough for its title beside the window manager's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) * 3 / 2 + 100;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
    box.exec();
}

}  // namespace

void ShowMessage(QWidget* parent, const QString& text) { showBox(parent, text, {}); }

void ShowMessage(QWidget* parent, Message message) { ShowMessage(parent, message, {}); }

void ShowMessage(QWidget* parent, Message message, const std::string& reason) {
    const std::string_view text = MessageText(message);
    showBox(parent, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
            QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())));
}

BusyPointer::BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }

BusyPointer::~BusyPointer() { restore(); }

void BusyPointer::restore() {
    if (!active_) return;
    active_ = false;
    QApplication::restoreOverrideCursor();
}

}  // namespace estlab
