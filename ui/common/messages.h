// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way the program shows its fixed messages, so that tests can see
// which text was shown and answer it instead of a person.

#include <QString>
#include <functional>
#include <string>

#include "core/dialogtexts.h"
#include "core/messages.h"

class QWidget;

namespace estlab {

// The title of the program's message boxes and of its progress dialog.
inline const QString kDialogTitle = QString::fromUtf8(DialogTitle);

// Shows a modal message box with the text and an OK button and waits for it.
void ShowMessage(QWidget* parent, const QString& text);
// The same with one of the program's fixed messages.
void ShowMessage(QWidget* parent, Message message);
// A fixed message and, under it, what is wrong (BenchAnswer::reason; nothing
// when empty). The text a handler gets has the fixed message as its first
// line and the reason as its second.
void ShowMessage(QWidget* parent, Message message, const std::string& reason);

// Puts a window that is not yet shown (a message box, a dialog) above the
// result windows, which stay on top of the others.
void KeepAboveResultWindows(QWidget& window);

// While a handler is installed, ShowMessage calls it instead of opening a box.
using MessageHandler = std::function<void(QWidget* parent, const QString& text)>;
void SetMessageHandler(MessageHandler handler);

// The busy pointer for the whole application while it lives; the normal
// pointer comes back when it is destroyed, on every path out of a command.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

    // Gives the normal pointer back early (after a failure message); safe to
    // call more than once.
    void restore();

private:
    bool active_ = true;
};

}  // namespace estlab
