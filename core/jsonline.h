// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One JSON object on one line: the form of a journal's lines
// (core/journalfile.h) and of the requests a front end that passes only
// strings sends the bench (web/api/webbench.h). The reader is bounded to
// that shape: objects nested at most two deep with at most 16 members,
// arrays of numbers only, no null, blanks only between tokens. The writer
// writes what the reader reads: strings as UTF-8 with quotes, backslashes
// and control characters escaped, numbers in their shortest form that reads
// back to the same value, with a decimal point whatever the locale.

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/numtext.h"

namespace estlab {

// A value of a line. Numbers are kept as their text until a field says
// which type they are.
struct JsonMember;
struct JsonValue {
    enum class Kind { Object, Array, String, Number, True, False };
    Kind kind = Kind::Object;
    std::string_view number;                // Number: its text, in JSON's form (a view into the line)
    std::string string;                     // String: decoded
    std::vector<std::string_view> numbers;  // Array
    std::vector<JsonMember> members;        // Object
};
struct JsonMember {
    std::string key;
    JsonValue value;
};

// "an object", "a string", …: for messages.
const char* JsonKindName(JsonValue::Kind kind);

// A line that is not such an object: why, and whether the line ended where
// more of its object was due (a line cut short).
class JsonLineError : public std::runtime_error {
public:
    JsonLineError(std::string reason, bool atEnd) : std::runtime_error(reason), reason_(std::move(reason)), atEnd_(atEnd) {}
    const std::string& reason() const { return reason_; }
    bool atEnd() const { return atEnd_; }

private:
    std::string reason_;
    bool atEnd_;
};

// The object on `line`, which must be well-formed UTF-8 (InvalidUtf8At);
// the values' number texts point into it. Throws JsonLineError.
JsonValue ParseJsonLine(std::string_view line);

// The offset of the first byte that does not belong to well-formed UTF-8
// (no overlong forms, no surrogates, nothing above U+10FFFF), or npos.
std::size_t InvalidUtf8At(std::string_view s);

// A text from outside as a message shows it: in quotes, control characters
// escaped, cut after 60 bytes (at a character's start).
std::string QuotedForMessage(std::string_view text);

// Appends `text` as a JSON string; bytes that are no UTF-8 become U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

// Appends the shortest text that reads back to the same value (neither
// ShortestText nor std::to_chars looks at the locale); a value that is not
// finite as null.
template <typename T>
void AppendJsonNumber(std::string& out, T value) {
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) {
            out += "null";
            return;
        }
        out += ShortestText(value);
    } else {
        // In the discarded branch for a floating-point T: the WebAssembly
        // build's C++ library has no floating-point to_chars at all.
        std::array<char, 64> buffer;
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        out.append(buffer.data(), result.ptr);
    }
}

}  // namespace estlab
