// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report of a run as a JSON document or as CSV columns. Numbers use a
// decimal point whatever the locale: 32-bit floats with 9 significant
// digits and 64-bit floats with 17, so that each reads back to its value.

#include <ostream>
#include <string>

#include "tools/cli/experiment.h"

namespace estlab::cli {

std::string FloatText(float v);    // "null" when not finite
std::string DoubleText(double v);  // "null" when not finite

void WriteJson(std::ostream& out, const Report& r);

// Two '#' lines (seed, true mean), a header of the dumped names, then one
// row per index; a column shorter than the longest is left blank below its
// end. A value that is not finite is written as an empty field.
void WriteCsv(std::ostream& out, const Report& r);

}  // namespace estlab::cli
