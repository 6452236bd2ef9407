// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the result windows lie: over the bench's screen area FRM1Pic.

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;
class QWindow;

namespace estlab {

class ResultHost;

// Outer top-left and size of a result window laid over FRM1Pic: its outer
// top-left at the host's screen area's top-left (FRM1Pic's left counted
// from the main window's outer left, its top as it lies on the screen,
// below whatever title and menu bar the main window has), its outer size
// FRM1Pic's size + 65 twips wide and + 45 twips high.
QRect ResultWindowPlace(const ResultHost& host);

// The frame the window system puts around a window, as it is now.
QMargins FrameMarginsOf(const QWidget& window);

// Lays a result window's outer frame on ResultWindowPlace. The frame is
// known once the window is shown; before that it is guessed from the host's.
// A window laid before the window system has framed it is laid again, once,
// when it is first exposed with a frame other than the one guessed.
class ScreenPlacement : public QObject {
public:
    ScreenPlacement(QWidget& window, const ResultHost& host);

    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMargins frame() const;

    QWidget& window_;
    const ResultHost& host_;
    QPointer<QWindow> handle_;  // watched for its first expose
    bool pending_ = false;
    QMargins used_;
};

}  // namespace estlab
