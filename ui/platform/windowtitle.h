// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace estlab {

// Leaves the title bar of a shown window without text while its title is
// empty. The toolkit fills an empty title with the program's name on some
// window systems; where it cannot be told otherwise, nothing changes.
void ShowBlankTitle(QWidget& window);

}  // namespace estlab
