#pragma once

class QWidget;

namespace estlab {

// Keeps a window above all windows that are not themselves kept on top,
// without moving or resizing it.
void MakeTopmost(QWidget* window);

}  // namespace estlab
