// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/savedialog.h"

#include <QFileDialog>

#include "ui/common/messages.h"

namespace estlab {

namespace {
// Holds the one handler both questions consult, in a function-local static built on first use, so
// setting it does not depend on the order in which other statics start. It begins empty, and
// askFileName takes empty to mean a real dialog; storing an empty handler brings the dialog back.
SaveFileNameHandler& saveFileNameHandler() {
    static SaveFileNameHandler h;
    return h;
}
}  // namespace

void SetSaveFileNameHandler(SaveFileNameHandler h) { saveFileNameHandler() = std::move(h); }

namespace {

// The file dialog of the program: over the result windows, which stay on top.
QString askFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filters,
                    QFileDialog::AcceptMode mode) {
    // The handler is not told the mode, and its answer goes back to the caller as it is.
    if (saveFileNameHandler()) return saveFileNameHandler()(parent, caption, proposed, filters);
    QFileDialog dialog(parent, caption, proposed, filters);
    dialog.setAcceptMode(mode);
    // AnyFile accepts a name that does not exist yet, which saving needs; ExistingFile holds
    // opening to a file already there.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    KeepAboveResultWindows(dialog);
    // Cancelling and an empty selection both come back as an empty string, so callers have one
    // case to test.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filters) {
    return askFileName(parent, caption, proposed, filters, QFileDialog::AcceptSave);
}

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filters) {
    return askFileName(parent, caption, proposed, filters, QFileDialog::AcceptOpen);
}

}  // namespace estlab
