// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the result windows (the chart window GrForm, the coverage window
// GistoGR) have in common: a window of its own with the system's window
// colour, kept on top and laid over the host's screen area; the ">" button
// that lays it there again; the right-click menu of the picture, whose file
// dialogs are no new look at the window; drawing again on every activation
// but the one it asked for itself and the return from a dialog or message
// box; and
// `unloaded` as it closes.

#include <QWidget>

#include <functional>
#include <vector>

#include "ui/results/activation.h"
#include "ui/results/chartmenu.h"

class QAction;
class QMenu;
class QPushButton;
class QWindow;

namespace estlab {

class ResultHost;
class ScreenPlacement;

class ResultWindow : public QWidget {
    Q_OBJECT

public:
    QPushButton* placeButton() const { return command_; }

    // The right-click menu of the picture.
    QMenu* contextMenu() const { return menu_; }
    // The picture as the menu copies and saves it (and the report prints it).
    virtual Picture exportPicture() const = 0;

    // The ">" button: lays the window over FRM1Pic again, or refuses with a
    // message while it is minimised, maximised or full screen.
    void restorePlacement();

    // Shows the window, brings it to the front, asks for activation and
    // draws at once, so the picture is there before this returns. The
    // activation that the window system delivers afterwards does not draw a
    // second time.
    void showAndDraw();

signals:
    // The window is closing and will be deleted.
    void unloaded();

protected:
    // A window (deleted on close) named `objectName`, with the system's
    // window colour.
    ResultWindow(ResultHost& host, const QString& objectName, QWidget* parent);

    // The full drawing from the bench as it is now: when the bench asks for
    // it (showAndDraw).
    virtual void draw() = 0;
    // A new look at the window (an activation): the full drawing unless the
    // window keeps what it drew.
    virtual void redraw() { draw(); }

    // Keeps the window on top and lays it over the host's screen area; the
    // last step of loading a window.
    void settle();

    // The ">" button, a child of `parent`, laying the window again on a click.
    QPushButton* makePlaceButton(QWidget* parent);

    // The menu named `objectName` with its first three items: copy the
    // picture, save it (offering `pictureName`), export the data `csv`
    // (offering `csvName`). Returns those three items.
    std::vector<QAction*> makeMenu(const QString& objectName, const QString& pictureName, const QString& csvName,
                                   std::function<QString()> csv);

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    ResultHost& host_;

private:
    // Runs `ask` (a file dialog) so that getting the activation back from it
    // is no new look at the window.
    void withDialog(const std::function<void()>& ask);
    void onFocusWindowChanged(QWindow* focus);

    QPushButton* command_ = nullptr;
    ScreenPlacement* placement_ = nullptr;
    QMenu* menu_ = nullptr;
    AskedActivation activation_;      // the activation showAndDraw asked for
    bool dialogOpen_ = false;         // a file dialog of the menu is open
    bool previousWasDialog_ = false;  // the last other window with the focus was modal
};

}  // namespace estlab
