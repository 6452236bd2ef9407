// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/savedialog.h"

#include <QFileDialog>

#include "ui/common/messages.h"

namespace estlab {

namespace {
SaveFileNameHandler& saveFileNameHandler() {
    static SaveFileNameHandler h;
    return h;
}
}  // namespace

void SetSaveFileNameHandler(SaveFileNameHandler h) { saveFileNameHandler() = std::move(h); }

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filters) {
    if (saveFileNameHandler()) return saveFileNameHandler()(parent, caption, proposed, filters);
    QFileDialog dialog(parent, caption, proposed, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Asked from a result window, which stays on top.
    KeepAboveResultWindows(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filters) {
    if (saveFileNameHandler()) return saveFileNameHandler()(parent, caption, proposed, filters);
    QFileDialog dialog(parent, caption, proposed, filters);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    KeepAboveResultWindows(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace estlab
