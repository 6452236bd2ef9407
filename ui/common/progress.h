// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The progress of a long command: once it has run half a second, a dialog
// shows which pass of how many it is on, with a button that stops it.

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace estlab {

class CommandProgress {
public:
    // `what` names the command in the dialog. While `exclusive`, the user
    // can only stop the command: nothing else of the program takes input
    // until it ends. Otherwise the windows stay usable between the passes.
    CommandProgress(QWidget* parent, const QString& what, bool exclusive);
    ~CommandProgress();
    CommandProgress(const CommandProgress&) = delete;
    CommandProgress& operator=(const CommandProgress&) = delete;

    // Before pass `pass` (1-based) of `passes`: lets waiting events run and
    // shows or updates the dialog. False once the user has stopped it.
    bool next(int pass, int passes);
    bool stopped() const { return stopped_; }

    // How long a command runs before its dialog shows; tests shorten it.
    static void setDelayMs(int ms);

private:
    QWidget* parent_;
    QString what_;
    bool exclusive_;
    bool stopped_ = false;
    QElapsedTimer clock_;
    QPointer<QProgressDialog> dialog_;
};

}  // namespace estlab
