// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/progress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

#include "core/dialogtexts.h"
#include "ui/common/messages.h"

namespace estlab {

namespace {
int& delayMs() {
    static int ms = 500;
    return ms;
}
}  // namespace

void CommandProgress::setDelayMs(int ms) { delayMs() = ms; }

CommandProgress::CommandProgress(QWidget* parent, const QString& what, bool exclusive)
    : parent_(parent), what_(what), exclusive_(exclusive) {
    clock_.start();
}

CommandProgress::~CommandProgress() { delete dialog_.data(); }

bool CommandProgress::next(int pass, int passes) {
    if (!dialog_ && clock_.elapsed() >= delayMs()) {
        auto* dialog = new QProgressDialog(parent_);
        dialog->setObjectName(QStringLiteral("CommandProgress"));
        dialog->setWindowTitle(kDialogTitle);
        dialog->setCancelButtonText(QString::fromUtf8(StopStudyText));
        dialog->setWindowModality(exclusive_ ? Qt::ApplicationModal : Qt::NonModal);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(0);
        // Room for the longest label and for the title beside the window
        // manager's buttons.
        const QFontMetrics metrics = dialog->fontMetrics();
        const QString widest = QString::fromStdString(PassLine(what_.toStdString(), "00000", "00000"));
        dialog->setMinimumWidth(std::max(metrics.horizontalAdvance(widest),
                                         metrics.horizontalAdvance(dialog->windowTitle()) * 3 / 2 + 100) +
                                40);
        // The result windows stay on top; the dialog must not hide under them.
        KeepAboveResultWindows(*dialog);
        QObject::connect(dialog, &QProgressDialog::canceled, dialog, [this] { stopped_ = true; });
        dialog_ = dialog;
        // In the middle of the window it works for, framed like any dialog.
        dialog->adjustSize();
        if (parent_) {
            const QRect over = parent_->window()->geometry();
            dialog->move(over.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
        }
        dialog->show();
    }
    if (dialog_ && dialog_->wasCanceled()) stopped_ = true;
    if (dialog_ && !stopped_) {
        dialog_->setMaximum(passes);
        dialog_->setValue(pass - 1);
        dialog_->setLabelText(QString::fromStdString(PassLine(what_.toStdString(), pass, passes)));
    }
    // An exclusive command lets no input through until its dialog, which
    // takes all input while it is up, is there to receive it.
    QCoreApplication::processEvents(exclusive_ && !dialog_ ? QEventLoop::ExcludeUserInputEvents
                                                           : QEventLoop::AllEvents);
    if (dialog_ && dialog_->wasCanceled()) stopped_ = true;
    return !stopped_;
}

}  // namespace estlab
