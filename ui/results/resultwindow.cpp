// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/resultwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPushButton>
#include <QWindow>

#include "core/scopeexit.h"
#include "ui/common/messages.h"
#include "ui/results/placement.h"
#include "ui/platform/topmost.h"

namespace estlab {

ResultWindow::ResultWindow(ResultHost& host, const QString& objectName, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host) {
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    // The system's window colour, as behind a text, not the grey of dialogs.
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Base));
    setPalette(background);
    setAutoFillBackground(true);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &ResultWindow::onFocusWindowChanged);
}

void ResultWindow::settle() {
    MakeTopmost(this);
    // Both result windows lie over the main window's screen area, so both
    // kinds of display appear in one place.
    placement_ = new ScreenPlacement(*this, host_);
    placement_->place();
}

QPushButton* ResultWindow::makePlaceButton(QWidget* parent) {
    command_ = new QPushButton(QStringLiteral(">"), parent);
    command_->setObjectName(QStringLiteral("Command1"));
    connect(command_, &QPushButton::clicked, this, &ResultWindow::restorePlacement);
    return command_;
}

std::vector<QAction*> ResultWindow::makeMenu(const QString& objectName, const QString& pictureName,
                                             const QString& csvName, std::function<QString()> csv) {
    menu_ = new QMenu(this);
    menu_->setObjectName(objectName);
    return {
        menu_->addAction(kCopyPictureText, this, [this] { CopyPicture(exportPicture()); }),
        menu_->addAction(kSavePictureText, this,
                         [this, pictureName] { withDialog([&] { SavePicture(this, exportPicture(), pictureName); }); }),
        menu_->addAction(kExportDataText, this,
                         [this, csvName, csv] {
                             const QString text = csv();
                             withDialog([&] { SaveCsv(this, text, csvName); });
                         }),
    };
}

void ResultWindow::withDialog(const std::function<void()>& ask) {
    dialogOpen_ = true;
    const ScopeExit closed([this] { dialogOpen_ = false; });
    ask();
}

void ResultWindow::restorePlacement() {
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
        ShowMessage(this, Message::CannotPlace);
        return;
    }
    // A change of size brings a resize, and so a full drawing.
    placement_->place();
}

void ResultWindow::showAndDraw() {
    activation_.show(*this);
    draw();
}

bool ResultWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) {
        MakeTopmost(this);
        // Coming back from a dialog or message box of the program, or the
        // activation showAndDraw has already drawn for, is no new look.
        const bool fromDialog = previousWasDialog_;
        previousWasDialog_ = false;
        const bool alreadyDrawn = activation_.arrived();
        if (!fromDialog && !alreadyDrawn) redraw();
    } else if (event->type() == QEvent::WindowDeactivate) {
        activation_.forget();
    }
    return handled;
}

void ResultWindow::onFocusWindowChanged(QWindow* focus) {
    if (focus == windowHandle()) return;
    // A file dialog of the menu counts even when the system draws it;
    // message boxes are modal.
    if (dialogOpen_) {
        previousWasDialog_ = true;
    } else if (focus) {
        previousWasDialog_ = focus->modality() != Qt::NonModal;
    }
}

void ResultWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit unloaded();
}

}  // namespace estlab
