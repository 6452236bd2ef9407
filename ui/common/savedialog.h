// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way the program asks where to save a file, so that tests can
// answer in place of a person, as with the messages.

#include <QString>
#include <functional>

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

}  // namespace estlab
