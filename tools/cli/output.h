// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report of a run as a JSON document or as CSV columns, its numbers
// written as the teacher's reports write theirs (FloatText, DoubleText of
// core/teacherreport.h). The key and the marking are written by
// core/teacherreport.h.

#include <ostream>

#include "core/teacherreport.h"
#include "tools/cli/experiment.h"

namespace estlab::cli {

void WriteJson(std::ostream& out, const Report& r);

// Two '#' lines (seed, true mean), a header of the dumped names, then one
// row per index; a column shorter than the longest is left blank below its
// end. A value that is not finite is written as an empty field.
void WriteCsv(std::ostream& out, const Report& r);

}  // namespace estlab::cli
