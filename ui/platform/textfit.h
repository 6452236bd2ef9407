// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

namespace estlab {

// The font, made smaller in half points (down to `smallest` points), in
// which `text` fits `width` pixels. Starting from the proportional size
// keeps the sizes ever made (each with a glyph cache of its own) few.
QFont FontToFit(const QFont& font, const QString& text, double width, double smallest = 4.0);

}  // namespace estlab
