// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/savedialog.h"

#include <QFile>
#include <QFileDialog>

#include <filesystem>

#include "core/messages.h"
#include "ui/common/messages.h"

namespace estlab {

namespace {
// Empty until a handler is set, and an empty one means the real dialog opens. Being a function's
// static, it is built on first use.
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
    // The handler answers for opening and saving alike and is not told which; its answer goes back
    // unchecked.
    if (saveFileNameHandler()) return saveFileNameHandler()(parent, caption, proposed, filters);
    QFileDialog dialog(parent, caption, proposed, filters);
    dialog.setAcceptMode(mode);
    // Saving must accept a name that does not exist yet, while opening takes only a file that
    // does.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    KeepAboveResultWindows(dialog);
    // Cancelling gives an empty string, so callers must test for that before using the path.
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

std::optional<SaveFailure> SaveFileWhole(const QString& path, std::string_view bytes) {
#ifdef Q_OS_WIN
    const std::filesystem::path file(path.toStdU16String());
#else
    // The bytes Qt itself would use for this file name, so both name the same file.
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
#endif
    try {
        // Only a SaveError becomes a return value; other exceptions pass through to the caller.
        SaveWhole(file, bytes);
    } catch (const SaveError& e) {
        return e.failure();
    }
    // An empty result means success, so a caller testing it as a boolean sees true on failure.
    return std::nullopt;
}

QString SaveFailureReason(SaveFailure failure) {
    const std::string_view text = SaveFailureText(failure);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace estlab
