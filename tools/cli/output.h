// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report of a run as a JSON document or as CSV columns. Numbers use a
// decimal point whatever the locale: 32-bit floats with 9 significant
// digits and 64-bit floats with 17, so that each reads back to its value.

#include <ostream>
#include <string>
#include <vector>

#include "core/answerkey.h"
#include "tools/cli/experiment.h"

namespace estlab::cli {

std::string FloatText(float v);    // "null" when not finite
std::string DoubleText(double v);  // "null" when not finite

void WriteJson(std::ostream& out, const Report& r);

// Two '#' lines (seed, true mean), a header of the dumped names, then one
// row per index; a column shorter than the longest is left blank below its
// end. A value that is not finite is written as an empty field.
void WriteCsv(std::ostream& out, const Report& r);

// The answer key of the variants, one row each.
struct KeyReport {
    AnswerKeyParameters parameters;
    std::vector<AnswerKeyRow> rows;
};

// The parameters as the run's JSON writes them, then "variants": one object
// per row.
void WriteKeyJson(std::ostream& out, const KeyReport& k);

// For a spreadsheet in a Russian locale, as the result windows export their
// data: UTF-8 with a byte-order mark, '#' lines naming `program` and the
// parameters, then the format, a header of Russian titles and one row per
// variant; fields separated by ';', numbers in the program's general form
// with a decimal comma (7 significant digits for the true mean, a float, 15
// for the rest), lines ending in CR LF. A value that is not finite is an
// empty field.
void WriteKeyCsv(std::ostream& out, const KeyReport& k, const std::string& program);

}  // namespace estlab::cli
