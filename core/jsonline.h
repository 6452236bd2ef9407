// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JSON as the program reads and writes it, in one place.
//
// The reader takes one JSON object on one line: the form of a journal's
// lines (core/journalfile.h) and of the requests a front end that passes
// only strings sends the bench (web/api/webbench.h). It is bounded to that
// shape: objects nested at most two deep with at most 16 members, arrays of
// numbers only, no null, blanks only between tokens. JsonFields reads an
// object's members by key and type, with the complaints both forms give.
//
// The writer (JsonWriter, and the Append… functions it writes with, which
// the bench's answers and the teacher's reports use too) writes the
// journal's lines and estlab-cli's reports: strings as UTF-8 with quotes,
// backslashes, control characters and DEL escaped, numbers in their
// shortest form that reads back to the same value (or at a number of
// significant digits), with a decimal point whatever the locale; on one
// line, or laid out one element a line as the companion prints its
// reports. What the reader reads, the writer writes back so that it reads
// the same (tests/fuzz, fuzz_json).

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
    friend bool operator==(const JsonValue&, const JsonValue&) = default;
};
struct JsonMember {
    std::string key;
    JsonValue value;
    friend bool operator==(const JsonMember&, const JsonMember&) = default;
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

// Appends `value` at `significant` digits (1 to 17) as printf's %g writes it
// ("0.100000001", "3.40282347e+38"), with a decimal point whatever the
// locale; a value that is not finite as null. 9 digits read back to a float,
// 17 to a double.
void AppendJsonDigits(std::string& out, double value, int significant);

// Writes JSON into `out` value by value: the separators, the keys' colons
// and, for a container laid out in lines, the line ends and indents (two
// blanks for each container in lines it lies in) are the writer's.
class JsonWriter {
public:
    // Compact: {"a":1,"b":[1,2]}, a journal's line and the bench's answers.
    // Spaced: {"a": 1, "b": [1, 2]}, as estlab-cli prints its reports.
    enum class Spacing { Compact, Spaced };
    // A container on the line it begins on, or each element on a line of
    // its own and the closing bracket on the next (an empty one stays "[]").
    enum class Layout { OneLine, Lines };

    explicit JsonWriter(std::string& out, Spacing spacing = Spacing::Compact)
        : out_(out), spaced_(spacing == Spacing::Spaced) {}

    void beginObject(Layout layout = Layout::OneLine) { open('{', layout); }
    void endObject() { close('}'); }
    void beginArray(Layout layout = Layout::OneLine) { open('[', layout); }
    void endArray() { close(']'); }
    // A member's key; its value follows.
    void key(std::string_view name);

    void string(std::string_view text) {
        beginValue();
        AppendJsonString(out_, text);
    }
    // AppendJsonNumber.
    template <typename T>
    void number(T value) {
        beginValue();
        AppendJsonNumber(out_, value);
    }
    // AppendJsonDigits.
    void digits(double value, int significant) {
        beginValue();
        AppendJsonDigits(out_, value, significant);
    }
    void boolean(bool value) {
        beginValue();
        out_ += value ? "true" : "false";
    }
    void null() {
        beginValue();
        out_ += "null";
    }
    // A value the reader read, numbers as their text: written so that it
    // reads back the same.
    void value(const JsonValue& v);

private:
    void beginValue();
    void open(char bracket, Layout layout);
    void close(char bracket);

    struct Level {
        bool lines = false;
        bool any = false;        // an element written
        std::size_t indent = 0;  // containers in lines, this one included
    };
    // Deeper than anything the program writes; beyond it the writer throws
    // std::length_error.
    static constexpr std::size_t kMaxDepth = 16;

    std::string& out_;
    bool spaced_;
    bool afterKey_ = false;
    std::array<Level, kMaxDepth> levels_{};
    std::size_t depth_ = 0;
};

// An object's members read by key, each as the type its form wants, every
// complaint in plain English naming the key ("\"seed\" must be from 0 to
// …", "unknown key \"x\" in the journal's start"). A form says where a
// complaint goes by implementing refuse(): a journal names its file and
// line, the bench refuses the request.
class JsonFields {
public:
    explicit JsonFields(const JsonValue& object) : object_(&object) {}
    virtual ~JsonFields() = default;
    JsonFields(const JsonFields&) = delete;
    JsonFields& operator=(const JsonFields&) = delete;

    // Throws the form's error for `reason` (through refuse()).
    [[noreturn]] void fail(const std::string& reason) const {
        refuse(reason);
        throw std::logic_error("a refusal of a JSON form returned: " + reason);
    }

    const JsonValue& object() const { return *object_; }
    const JsonValue* find(std::string_view key) const;
    const JsonValue& get(std::string_view key) const;
    // Refuses a key not among `known`, naming `where` it was found (if
    // given).
    void onlyKeys(const std::vector<std::string_view>& known, std::string_view where = {}) const;
    // Refuses `v`, the value of `key`, unless it is of `kind` (`what`
    // names what is wanted, "an array of numbers").
    void requireKind(std::string_view key, const JsonValue& v, JsonValue::Kind kind, const char* what) const;

    const std::string& string(std::string_view key) const;
    bool boolean(std::string_view key) const;
    // A whole number from `min` to `max`, written as a number.
    template <typename Int>
    Int integer(std::string_view key, Int min, Int max) const {
        const JsonValue& v = get(key);
        requireKind(key, v, JsonValue::Kind::Number, "a number");
        return integerOf(key, v.number, min, max);
    }
    // The same, written as a number or as its decimal text (JavaScript's
    // numbers hold whole numbers up to 2^53 only).
    template <typename Int>
    Int integerOrText(std::string_view key, Int min, Int max) const {
        const JsonValue& v = get(key);
        if (v.kind == JsonValue::Kind::String) return integerOf(key, v.string, min, max);
        requireKind(key, v, JsonValue::Kind::Number, "a number or its text");
        return integerOf(key, v.number, min, max);
    }
    // A finite float or double (Real) written as a number.
    template <typename Real>
    Real real(std::string_view key) const {
        const JsonValue& v = get(key);
        requireKind(key, v, JsonValue::Kind::Number, "a number");
        return real<Real>(key, v.number);
    }
    // `text`, a number of `key` (an element of its array), as a Real.
    template <typename Real>
    Real real(std::string_view key, std::string_view text) const {
        Real value = 0;
        // DecimalFromChars reads the point whatever the locale (and where
        // the C++ library lacks from_chars for floating point); the text
        // has JSON's form already, which it reads whole.
        const auto r = DecimalFromChars(text.data(), text.data() + text.size(), value);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value)) {
            fail(quoted(key) + " holds " + std::string(text.substr(0, 40)) + (text.size() > 40 ? "…" : "") +
                 ", beyond the range of a " + (sizeof(Real) == 4 ? "32" : "64") + "-bit floating-point number");
        }
        return value;
    }
    // The index among `names` (an array of texts) of the name `key` holds;
    // `what` says what is named ("list").
    template <typename Names>
    std::size_t named(std::string_view key, const Names& names, const char* what) const {
        const std::string& name = string(key);
        for (std::size_t i = 0; i < std::size(names); ++i) {
            if (name == std::string_view(names[i])) return i;
        }
        fail(std::string("unknown ") + what + " " + quoted(name));
    }

protected:
    // Throws the form's error, which says `reason`.
    virtual void refuse(const std::string& reason) const = 0;

private:
    static std::string quoted(std::string_view text);
    template <typename Int>
    Int integerOf(std::string_view key, std::string_view text, Int min, Int max) const {
        const std::string range = " from " + std::to_string(min) + " to " + std::to_string(max);
        if (text.find_first_of(".eE") != std::string_view::npos) fail(quoted(key) + " must be a whole number" + range);
        // Read as the widest integer of its sign, so that "-0" is 0 and a
        // number beyond the type's range is said to be.
        using Wide = std::conditional_t<std::is_signed_v<Int>, long long, unsigned long long>;
        Wide value = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || value < Wide(min) ||
            value > Wide(max)) {
            fail(quoted(key) + " must be" + range);
        }
        return static_cast<Int>(value);
    }

    const JsonValue* object_;
};

}  // namespace estlab
