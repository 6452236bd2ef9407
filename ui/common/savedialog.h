// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way the program asks where to save a file, so that tests can
// answer in place of a person, as with the messages; and the windows' way
// to write it.

#include <QString>
#include <functional>
#include <optional>
#include <string_view>

#include "core/savefile.h"

class QWidget;

namespace estlab {

// Asks for the name of a file to write, starting from `proposed` (a folder
// and a file name) with the given filters ("PNG (*.png);;SVG (*.svg)").
// Returns an empty text when the user cancels.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filters);

// Asks for a file to read, from the folder or file `proposed`; empty when
// the user cancels.
QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filters);

// While a handler is installed, AskSaveFileName and AskOpenFileName call it
// instead of opening a dialog.
using SaveFileNameHandler =
    std::function<QString(QWidget* parent, const QString& caption, const QString& proposed, const QString& filters)>;
void SetSaveFileNameHandler(SaveFileNameHandler handler);

// Writes `bytes` to the file `path` whole, as every save of the program
// does (core/savefile.h); why it could not, or nothing.
std::optional<SaveFailure> SaveFileWhole(const QString& path, std::string_view bytes);

// The line the program shows under its message when a save failed.
QString SaveFailureReason(SaveFailure failure);

}  // namespace estlab
