// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CSV files the program writes (the result windows' exports and the
// answer key of estlab-cli), for spreadsheets in a Russian locale: UTF-8
// with a byte-order mark, fields separated by ';', numbers with a decimal
// comma, lines ending in CR LF. Lines that begin with '#' describe the
// experiment and, last of them, the format. Text is UTF-8 throughout.

#include <string>
#include <string_view>
#include <vector>

namespace estlab {

// Begins every CSV file, so that a spreadsheet reads it as UTF-8.
inline constexpr std::string_view CsvByteOrderMark = "\xEF\xBB\xBF";
// Ends every line.
inline constexpr std::string_view CsvLineEnd = "\r\n";
// The last '#' line, which names the format.
inline constexpr std::string_view CsvFormatNote = "Поля разделены знаком ';', десятичный знак ',', кодировка UTF-8";

// One field: quoted when it holds the separator, a quote or a line break
// (a quote inside is doubled); otherwise as it is.
std::string CsvField(std::string_view text);

// One line of fields, each as CsvField writes it, with its line end.
std::string CsvLine(const std::vector<std::string>& fields);

// The lines that begin every CSV file: each note as a '#' line, then the
// '#' line of the format.
std::string CsvPreamble(const std::vector<std::string>& notes);

}  // namespace estlab
