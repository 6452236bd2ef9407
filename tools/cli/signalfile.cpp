// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/signalfile.h"

#include <cmath>
#include <optional>

#include "core/numeric.h"
#include "core/numtext.h"
#include "tools/cli/shown.h"
#include "core/textfile.h"

namespace estlab::cli {

namespace {

// True for an empty line too. A carriage return does not count as blank, so ReadSignal strips it
// before asking.
bool isBlankLine(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

std::string quotedLine(const std::string& line) { return "\"" + Shown(line) + "\""; }

}  // namespace

SignalFileError::SignalFileError(std::size_t line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}

std::vector<float> ReadSignal(std::istream& in, std::size_t count) {
    std::vector<float> values;
    values.reserve(count);
    std::string line;
    std::size_t number = 0;
    // Bytes read so far, against a file that grows while it is read.
    std::uintmax_t bytes = 0;
    const std::uintmax_t maxBytes = MaxFileBytes(count);
    while (true) {
        const LineRead got = ReadBoundedLine(in, line);
        if (got == LineRead::End) break;
        // `number` counts the lines already read, so the failure belongs to the next one.
        if (got == LineRead::Failed) throw SignalFileError(number + 1, "the file could not be read");
        ++number;
        if (got == LineRead::TooLong) {
            throw SignalFileError(number, "a line longer than " + std::to_string(MaxLineLength) + " characters");
        }
        // Counted before the byte-order mark and carriage return are cut off, with one more for
        // the line feed, so the sum follows the file's bytes.
        bytes += line.size() + 1;
        if (bytes > maxBytes) {
            throw SignalFileError(number, "the file runs past " + std::to_string(maxBytes) +
                                              " bytes, more than the longest valid one");
        }
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // With all numbers in, the loop still reads to the end: blank lines pass, anything else is
        // refused. A `count` of 0 gets here from the first line.
        if (values.size() == count) {
            if (isBlankLine(line)) continue;
            throw SignalFileError(number, "more than " + std::to_string(count) + " numbers in the file");
        }
        if (isBlankLine(line)) throw SignalFileError(number, "empty line where a number was expected");
        // Floats are read directly, so a value beyond the float range is no
        // number here, as it is for every other text the program converts.
        float value = 0;
        // The converter's exception is replaced by one that carries the line number and the text.
        try {
            value = textToFloat(line);
        } catch (const std::exception&) {
            throw SignalFileError(number, quotedLine(line) + " is not a number");
        }
        // The limit itself is accepted, with either sign.
        if (std::fabs(value) > MaxInputMagnitude) {
            throw SignalFileError(number, quotedLine(line) + " is beyond " + MaxInputMagnitudeText +
                                              " in magnitude: sums of such samples leave the float range");
        }
        values.push_back(value);
    }
    if (in.bad()) throw SignalFileError(number + 1, "the file could not be read");
    if (values.size() < count) {
        throw SignalFileError(number + 1, "the file ends after " + std::to_string(values.size()) + " numbers; " +
                                              std::to_string(count) + " are needed");
    }
    return values;
}

}  // namespace estlab::cli
