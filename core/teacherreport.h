// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a teacher's tools write: the answer key of the variants and the
// marking of journals, each as a JSON document or as a CSV table, the same
// bytes in every edition. Numbers in the JSON use a decimal point whatever
// the locale: 32-bit floats with 9 significant digits and 64-bit floats
// with 17, so that each reads back to its value.

#include <ostream>
#include <string>
#include <vector>

#include "core/answerkey.h"
#include "core/marking.h"

namespace estlab {

std::string FloatText(float v);    // "null" when not finite
std::string DoubleText(double v);  // "null" when not finite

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

// The marking of journals: the parameters as the key writes them, then
// "files": one object per file (its name, variant, why it was refused or
// null, its averagings with their parameters, read-outs, the three rules,
// the verdict and the key of its signal, the profile's steps with their
// status and lines, and the score). Texts from outside (file names) are
// written as valid JSON strings: bytes that are no UTF-8 become U+FFFD.
void WriteMarkJson(std::ostream& out, const MarkReport& m);

// The same as a table for a spreadsheet in a Russian locale, written as
// WriteKeyCsv writes the key: for each file one row per averaging (one for
// a file refused, with its score 0, or without an averaging), then one per
// step of the profile (its lines, status and name) and one of the score.
void WriteMarkCsv(std::ostream& out, const MarkReport& m, const std::string& program);

// How a verdict is named in the JSON and in the CSV table.
const char* VerdictName(Verdict v);
const char* VerdictTitle(Verdict v);

}  // namespace estlab
