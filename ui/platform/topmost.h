// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace estlab {

// Keeps a window above all windows that are not themselves kept on top,
// without moving or resizing it.
void MakeTopmost(QWidget* window);

}  // namespace estlab
