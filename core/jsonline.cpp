// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jsonline.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "core/textfile.h"

namespace estlab {

namespace {

// Writes one code point as UTF-8 in one to four bytes: U+20AC takes the third branch and gives E2
// 82 AC. It checks no range itself. The caller must have refused lone surrogates and joined pairs,
// so that cp is at most 0x10FFFF.
void appendCodePoint(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}



// More members than any object of a journal (or a request) has: duplicate keys are looked
// for pair by pair, so their number is bounded.
constexpr std::size_t kMaxMembers = 16;
// An entry's line, its read-outs: deeper nesting is no journal's.
constexpr int kMaxDepth = 2;

// A recursive-descent parser over one line, with pos_ as the one cursor. Each parse method is
// entered with pos_ at or before its value's first byte and leaves it just past the last, so the
// caller goes on from there. pos_ is never reset, so an object of this class serves for one line.
class LineParser {
public:
    explicit LineParser(std::string_view line) : s_(line) {}

    JsonValue parseLine() {
        skipBlanks();
        // An empty or blank line passes this test on purpose: parseValue then finds no byte and
        // reports a line that ends too early, while "[1]" is refused here as no object.
        if (pos_ < s_.size() && s_[pos_] != '{') fail("the line is not a JSON object");
        JsonValue value = parseValue(1);
        skipBlanks();
        if (pos_ != s_.size()) fail("more follows the line's object");
        return value;
    }

private:
    // The flag given to JsonLineError tells two failures apart: false for text that is wrong where
    // it stands, true in failAtEnd for a line that stops before it is complete. Neither returns,
    // so callers need no value after them.
    [[noreturn]] static void fail(std::string reason) { throw JsonLineError(std::move(reason), false); }
    [[noreturn]] static void failAtEnd() { throw JsonLineError("the line ends before its object is closed", true); }

    // Where the grammar still needs a byte, it is read through here, so running out of line is
    // reported as a line cut short and never reads past the view.
    char peek() {
        if (pos_ >= s_.size()) failAtEnd();
        return s_[pos_];
    }
    void skipBlanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }
    // The cursor moves only on a match. On a mismatch it still stands on the offending byte, which
    // unexpectedAt needs for its message.
    void expect(char c, const char* what) {
        skipBlanks();
        if (peek() != c) fail(std::string("expected ") + what + unexpectedAt());
        ++pos_;
    }
    // Needs pos_ inside the line, which callers ensure by a peek first. Visible ASCII is quoted; a
    // blank, a control character or a byte of a longer UTF-8 sequence is named by its 1-based
    // position instead, since a single byte of a sequence would break the message's UTF-8.
    std::string unexpectedAt() const {
        const auto c = static_cast<unsigned char>(s_[pos_]);
        if (c >= 0x21 && c < 0x7F) return std::string(" where '") + static_cast<char>(c) + "' is";
        return " at byte " + std::to_string(pos_ + 1);
    }

    // depth is the level an object found here would have. An array needs none: it holds numbers
    // only, so the recursion runs through parseObject alone and is bounded there.
    JsonValue parseValue(int depth) {
        skipBlanks();
        const char c = peek();
        if (c == '{') return parseObject(depth);
        if (c == '[') return parseArray();
        JsonValue v;
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            v.string = parseString();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.kind = JsonValue::Kind::Number;
            v.number = parseNumber();
        } else if (c >= 'a' && c <= 'z') {
            const std::size_t start = pos_;
            while (pos_ < s_.size() && s_[pos_] >= 'a' && s_[pos_] <= 'z') ++pos_;
            const std::string_view word = s_.substr(start, pos_ - start);
            if (word == "true") {
                v.kind = JsonValue::Kind::True;
            } else if (word == "false") {
                v.kind = JsonValue::Kind::False;
            } else if (pos_ == s_.size() && (std::string_view("true").starts_with(word) ||
                                             std::string_view("false").starts_with(word))) {
                // A word that touches the line's end and begins true or false counts as cut short:
                // "tr" at the very end comes here, while "tr}" is refused below as an unexpected
                // word.
                failAtEnd();
            } else if (word == "null") {
                fail("unexpected null (a journal holds none)");
            } else {
                fail("unexpected " + QuotedForMessage(word));
            }
        } else {
            fail("expected a value" + unexpectedAt());
        }
        return v;
    }

    JsonValue parseObject(int depth) {
        // The line's own object is level 1 and an object in one of its members level 2. A third
        // level is refused before its members are parsed, so a line of many opening braces cannot
        // use up the stack.
        if (depth > kMaxDepth) fail("objects nested deeper than a journal's");
        ++pos_;
        JsonValue v;
        v.kind = JsonValue::Kind::Object;
        skipBlanks();
        if (peek() == '}') {
            ++pos_;
            return v;
        }
        while (true) {
            skipBlanks();
            if (peek() != '"') fail("expected a key in quotes" + unexpectedAt());
            std::string key = parseString();
            // Duplicates are refused rather than letting one win, since a later lookup by key
            // gives the first match and would silently pass over the second.
            for (const JsonMember& m : v.members) {
                if (m.key == key) fail("the key " + QuotedForMessage(key) + " appears twice");
            }
            // Tested before the new member is added: 16 are accepted, and the 17th is refused once
            // its key is read, before its value is parsed.
            if (v.members.size() == kMaxMembers) fail("an object with more members than any of a journal");
            expect(':', "':' after a key");
            JsonValue value = parseValue(depth + 1);
            v.members.push_back({std::move(key), std::move(value)});
            skipBlanks();
            const char c = peek();
            // The cursor steps over the separator first and back again on an error, so that the
            // message names the wrong byte. After a comma the loop asks for a quote, so a trailing
            // comma as in {"a":1,} is refused.
            ++pos_;
            if (c == '}') return v;
            if (c != ',') {
                --pos_;
                fail("expected ',' or '}'" + unexpectedAt());
            }
        }
    }

    // Elements must be numbers, which also refuses "[1,]", as the bracket after the comma is no
    // digit or minus. Their count is bounded here only by the line's length; limits per field are
    // the caller's.
    JsonValue parseArray() {
        ++pos_;
        JsonValue v;
        v.kind = JsonValue::Kind::Array;
        skipBlanks();
        if (peek() == ']') {
            ++pos_;
            return v;
        }
        while (true) {
            skipBlanks();
            const char c = peek();
            if (c != '-' && (c < '0' || c > '9')) fail("an array holds something other than numbers");
            v.numbers.push_back(parseNumber());
            skipBlanks();
            const char next = peek();
            ++pos_;
            if (next == ']') return v;
            if (next != ',') {
                --pos_;
                fail("expected ',' or ']'" + unexpectedAt());
            }
        }
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    std::string_view parseNumber() {
        // The result is the number's own text as a view into the line, not a converted value, so
        // nothing is rounded here and the view is good only while the line's bytes live.
        const std::size_t start = pos_;
        // At least one digit is required. "1." at the end of the line is reported as cut short by
        // peek, "1.}" as a number not in JSON's form.
        auto digits = [&] {
            if (!(peek() >= '0' && peek() <= '9')) fail("a number not in JSON's form" + unexpectedAt());
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        };
        if (peek() == '-') ++pos_;
        // A leading 0 is the whole integer part. From "012" only "0" is taken, and the caller then
        // refuses the 1 where it expects a comma or a closing bracket.
        if (peek() == '0') {
            ++pos_;
        } else {
            digits();
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            digits();
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (peek() == '+' || peek() == '-') ++pos_;
            digits();
        }
        return s_.substr(start, pos_ - start);
    }

    // Takes exactly four digits of either case, each step shifting the value by one hexadecimal
    // place: "20ac" goes 2, 32, 522, 8364, which is 0x20AC.
    unsigned hex4() {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = peek();
            unsigned d;
            if (c >= '0' && c <= '9') {
                d = static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                d = static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                d = static_cast<unsigned>(c - 'A' + 10);
            } else {
                fail("a \\u escape without four hexadecimal digits");
            }
            value = value * 16 + d;
            ++pos_;
        }
        return value;
    }

    // Entered with the cursor on the opening quote and left just past the closing one. The result
    // is a new string with the escapes resolved, so it may differ in length from the text in the
    // line.
    std::string parseString() {
        ++pos_;  // the opening quote
        std::string out;
        while (true) {
            // The bytes up to the next quote, backslash or control character
            // at once (the line is valid UTF-8 already).
            const std::size_t start = pos_;
            while (pos_ < s_.size()) {
                const auto c = static_cast<unsigned char>(s_[pos_]);
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++pos_;
            }
            out.append(s_.substr(start, pos_ - start));
            const char c = peek();
            ++pos_;
            if (c == '"') return out;
            if (c != '\\') fail("a control character in a string (it must be written as \\u00XX)");
            const char e = peek();
            ++pos_;
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t cp = hex4();
                    // A low surrogate is valid only as the second half read below, so one met
                    // first is refused. This keeps appendCodePoint from ever writing a surrogate,
                    // which UTF-8 does not allow.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) fail("a \\u escape of a lone low surrogate");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (peek() != '\\') fail("a \\u escape of a high surrogate without its low one");
                        ++pos_;
                        if (peek() != 'u') fail("a \\u escape of a high surrogate without its low one");
                        ++pos_;
                        const std::uint32_t low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) fail("a \\u escape of a high surrogate without its low one");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    appendCodePoint(out, cp);
                    break;
                }
                default:
                    --pos_;
                    fail("an unknown escape in a string" + unexpectedAt());
            }
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

// The names are worded to end a message such as "must be a string, not a number". True and False
// share one, since a field that takes either is named by both.
const char* JsonKindName(JsonValue::Kind kind) {
    switch (kind) {
        case JsonValue::Kind::Object: return "an object";
        case JsonValue::Kind::Array: return "an array";
        case JsonValue::Kind::String: return "a string";
        case JsonValue::Kind::Number: return "a number";
        case JsonValue::Kind::True:
        case JsonValue::Kind::False: return "true or false";
    }
    return "a value";
}

// Walks from sequence to sequence by the length Utf8SequenceAt gives, taking 0 as invalid. The
// result is a 0-based byte offset, or npos when the whole text, an empty one included, is valid.
std::size_t InvalidUtf8At(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8SequenceAt(s.substr(i));
        if (n == 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

std::string QuotedForMessage(std::string_view text) {
    constexpr std::size_t kShown = 60;
    bool cut = false;
    if (text.size() > kShown) {
        // text[end] is the first byte to be dropped. If it continues a character, the cut moves
        // back to that character's start: with a two-byte one at offsets 59 and 60, end becomes 59
        // and the character goes whole. The limit counts bytes before escaping, so the message may
        // come out longer.
        std::size_t end = kShown;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end);
        cut = true;
    }
    std::string shown = "\"";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            shown += '\\';
            shown += ch;
        } else if (c < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += "\\u00";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        } else {
            shown += ch;
        }
    }
    return shown + (cut ? "…\"" : "\"");
}

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        // A run of printable ASCII (keys, names, numbers' texts) at once.
        const std::size_t start = i;
        while (i < text.size()) {
            const auto b = static_cast<unsigned char>(text[i]);
            if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') break;
            ++i;
        }
        out.append(text.substr(start, i - start));
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = Utf8SequenceAt(text.substr(i));
        if (n == 0) {
            out += "\\ufffd";
            ++i;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            // DEL too: an editor shows it as nothing.
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    out += '"';
}

// The line must come as valid UTF-8 without its line end: CR and LF are no blanks to the parser,
// so one left after the object is refused as more text.
JsonValue ParseJsonLine(std::string_view line) { return LineParser(line).parseLine(); }

void AppendJsonDigits(std::string& out, double value, int significant) {
    // JSON has no form for infinity or NaN. The null written instead is refused by ParseJsonLine,
    // so a value that must be read back has to be finite.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[48];
    // significant counts all digits, not decimals: 64.84375 with 4 gives 64.84. It is held to 1 to
    // 17, as 17 digits are enough to tell any two doubles apart, and the longest such text fits
    // well within the buffer.
    const int n = std::snprintf(buffer, sizeof buffer, "%.*g", std::clamp(significant, 1, 17), value);
    // The locale's decimal separator (a comma in a Russian one, perhaps of
    // several bytes) becomes the point: %g writes nothing else but digits,
    // the sign and the exponent's e.
    bool point = false;
    for (int i = 0; i < n; ++i) {
        const char c = buffer[i];
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e') {
            out += c;
            point = false;
        } else if (!point) {
            out += '.';
            point = true;
        }
    }
}

// ---------------------------------------------------------------- writer

void JsonWriter::beginValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (depth_ == 0) return;
    Level& level = levels_[depth_ - 1];
    if (level.any) {
        out_ += ',';
        if (spaced_ && !level.lines) out_ += ' ';
    }
    if (level.lines) {
        out_ += '\n';
        out_.append(2 * level.indent, ' ');
    }
    level.any = true;
}

void JsonWriter::key(std::string_view name) {
    beginValue();
    AppendJsonString(out_, name);
    out_ += spaced_ ? ": " : ":";
    afterKey_ = true;
}

// The depth is tested before anything is written, so a throw leaves the text as it was. A
// container not in Lines layout passes on its parent's indent unchanged, so a Lines container
// inside it is indented by just one step more.
void JsonWriter::open(char bracket, Layout layout) {
    if (depth_ == kMaxDepth) throw std::length_error("JSON nested deeper than the writer's levels");
    beginValue();
    out_ += bracket;
    const bool lines = layout == Layout::Lines;
    const std::size_t outer = depth_ == 0 ? 0 : levels_[depth_ - 1].indent;
    levels_[depth_++] = Level{lines, false, outer + (lines ? 1 : 0)};
}

// Only the depth is checked, not that the bracket matches the one opened; pairing them is the
// caller's part. An empty container gets no line break, so it closes right behind its opening
// bracket even in Lines layout.
void JsonWriter::close(char bracket) {
    if (depth_ == 0) throw std::logic_error("a JSON container closed that was not opened");
    const Level level = levels_[--depth_];
    if (level.lines && level.any) {
        out_ += '\n';
        out_.append(2 * (level.indent - 1), ' ');
    }
    out_ += bracket;
}

// Writes a parsed value back by recursion, members in their stored order. Numbers go out as the
// text they were read from, so they pass through without rounding.
void JsonWriter::value(const JsonValue& v) {
    switch (v.kind) {
        case JsonValue::Kind::Object:
            beginObject();
            for (const JsonMember& m : v.members) {
                key(m.key);
                value(m.value);
            }
            endObject();
            break;
        case JsonValue::Kind::Array:
            beginArray();
            for (std::string_view n : v.numbers) {
                beginValue();
                out_ += n;
            }
            endArray();
            break;
        case JsonValue::Kind::String: string(v.string); break;
        case JsonValue::Kind::Number:
            beginValue();
            out_ += v.number;
            break;
        case JsonValue::Kind::True: boolean(true); break;
        case JsonValue::Kind::False: boolean(false); break;
    }
}

// ---------------------------------------------------------------- fields

std::string JsonFields::quoted(std::string_view text) { return QuotedForMessage(text); }

// The pointer leads into the object looked at, so it is good only while that object lives
// unchanged. A null result means an absent key, which get turns into an error.
const JsonValue* JsonFields::find(std::string_view key) const {
    for (const JsonMember& m : object_->members) {
        if (m.key == key) return &m.value;
    }
    return nullptr;
}

const JsonValue& JsonFields::get(std::string_view key) const {
    const JsonValue* v = find(key);
    if (!v) fail("missing " + quoted(key));
    return *v;
}

// Refuses the first member, in the object's order, whose key is not listed. A listed key that is
// absent is not noticed here; get reports that when the field is read.
void JsonFields::onlyKeys(const std::vector<std::string_view>& known, std::string_view where) const {
    for (const JsonMember& m : object_->members) {
        bool ok = false;
        for (std::string_view k : known) ok = ok || m.key == k;
        if (!ok) fail("unknown key " + quoted(m.key) + (where.empty() ? "" : " in " + std::string(where)));
    }
}

void JsonFields::requireKind(std::string_view key, const JsonValue& v, JsonValue::Kind kind, const char* what) const {
    if (v.kind != kind) fail(quoted(key) + " must be " + what + ", not " + JsonKindName(v.kind));
}

const std::string& JsonFields::string(std::string_view key) const {
    const JsonValue& v = get(key);
    requireKind(key, v, JsonValue::Kind::String, "a string");
    return v.string;
}

// Truth is stored as two kinds rather than one kind with a value, so requireKind, which compares
// with a single kind, cannot make this check.
bool JsonFields::boolean(std::string_view key) const {
    const JsonValue& v = get(key);
    if (v.kind != JsonValue::Kind::True && v.kind != JsonValue::Kind::False) {
        fail(quoted(key) + " must be true or false, not " + JsonKindName(v.kind));
    }
    return v.kind == JsonValue::Kind::True;
}

}  // namespace estlab
