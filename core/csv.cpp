// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/csv.h"

namespace estlab {

std::string CsvField(std::string_view text) {
    // The characters that need quoting are ASCII, so UTF-8 bytes can be
    // searched as they are.
    if (text.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ';';
        line += CsvField(fields[i]);
    }
    line += CsvLineEnd;
    return line;
}

std::string CsvPreamble(const std::vector<std::string>& notes) {
    std::string out;
    for (const std::string& note : notes) {
        out += "# ";
        out += note;
        out += CsvLineEnd;
    }
    out += "# ";
    out += CsvFormatNote;
    out += CsvLineEnd;
    return out;
}

}  // namespace estlab
