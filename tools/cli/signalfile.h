// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a signal from a text file: one number per line, a point or a comma
// as decimal separator, blanks around the number allowed.

#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace estlab::cli {

// MaxInputMagnitude as the messages write it.
inline constexpr const char* MaxInputMagnitudeText = "1e34";

// A file that is not a signal; line() is the 1-based line at fault.
class SignalFileError : public std::runtime_error {
public:
    SignalFileError(std::size_t line, const std::string& what);
    std::size_t line() const { return line_; }

private:
    std::size_t line_;
};

// Reads exactly `count` numbers, one per line, each converted to a 32-bit
// float by the program's number rules. A UTF-8 byte-order mark before the
// first line, a carriage return at the end of a line and blank lines after
// the last number are accepted; anything else that is no number, a number
// beyond MaxInputMagnitude in magnitude, a line longer than MaxLineLength,
// more bytes than MaxFileBytes(count), a missing line or a further number is
// refused with the line it was found on.
std::vector<float> ReadSignal(std::istream& in, std::size_t count);

}  // namespace estlab::cli
