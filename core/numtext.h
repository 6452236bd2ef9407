// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers as the program reads and writes them: the Russian format with a
// decimal comma, whatever the system locale. On input a point is accepted too.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace estlab {

// The value of a typed number: blanks around it ignored, an optional sign,
// digits with a comma or a point as decimal separator, an optional exponent
// ("1,5E3"). Anything else (an empty text, letters, "NaN", "inf", "0x10",
// blanks inside) gives nothing.
std::optional<double> parseNumber(std::string_view text);

// Conversions of a text; each throws ProcError for a text that is no number
// or a value outside the target's range. Integers round halves to even.
std::int16_t textToInt16(std::string_view text);
std::int32_t textToInt32(std::string_view text);
float textToFloat(std::string_view text);

// The general form: at most 7 (float) or 15 (double) significant digits, no
// trailing zeros, no leading blank, a decimal comma ("0,8", "4,123457",
// "1,234568E+07").
std::string formatGeneral(float v);
std::string formatGeneral(double v);
// A double in the general form at 7 significant digits, as the bench's float
// read-outs show theirs: the window's narrow boxes stay readable, while the
// exports and estlab-cli keep the 15 digits of formatGeneral.
std::string formatGeneral7(double v);
std::string formatInt(std::int64_t v);

// The fixed form "0.00": two decimals with a decimal comma ("0,15").
std::string formatFixed2(double v);

// std::to_chars without a format: the shortest text that reads back to the
// same value (of several, the nearest), in fixed or scientific notation as
// printf writes them, whichever is shorter (fixed on a tie): "0.1", "1e-05",
// "-0", "3.4028235e+38". Where the standard library lacks it, it is
// ClocaleToChars.
std::string ShortestText(double value);
std::string ShortestText(float value);
// The same from printf's correctly rounded digits, read back with strtod or
// strtof in the "C" locale; compiled everywhere, so that the tests compare it
// with std::to_chars.
std::string ClocaleShortestText(double value);
std::string ClocaleShortestText(float value);

// std::from_chars for floating point in its general format ("-1.5e-3",
// "inf", "nan"; a point whatever the locale), as every reader of numbers in
// the program takes it: the same value, end and error on every platform.
// Where the standard library lacks it (libc++ before 17, the WebAssembly
// build's), it is ClocaleFromChars.
std::from_chars_result DecimalFromChars(const char* first, const char* last, double& value);
std::from_chars_result DecimalFromChars(const char* first, const char* last, float& value);

// The same through the C library's strtod and strtof in the "C" locale: the
// text std::from_chars would take is marked out first, and a finite text
// that reads as infinity, or a nonzero one that reads as zero, is out of
// range (value untouched), as libstdc++'s from_chars has it. Compiled
// everywhere, so that the tests compare it with std::from_chars.
std::from_chars_result ClocaleFromChars(const char* first, const char* last, double& value);
std::from_chars_result ClocaleFromChars(const char* first, const char* last, float& value);

}  // namespace estlab
