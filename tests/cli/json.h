// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small JSON reader for the tool's output (and the web bench's answers): numbers keep their text, so a
// float or a double is read back from exactly what was printed.

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clitest {

// Turns JSON text into a tree of values and lets the caller look values up with checks. parseJson
// runs a recursive-descent reader over the text; the reader fills one node per value, and the
// node's kind tells which of its fields carry meaning. Numbers are stored as text and converted
// only when the caller names a type, so malformed digits surface at that conversion and not while
// parsing. Syntax errors, absent members and failed conversions are reported as exceptions.
struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    std::string text;  // a number's digits or a string's value
    bool flag = false;
    std::vector<Json> items;
    // Kept in document order with duplicates; lookup is linear, so the first of two equal keys
    // wins.
    std::vector<std::pair<std::string, Json>> members;

    bool isNull() const { return kind == Kind::Null; }
    bool has(std::string_view key) const {
        for (const auto& [k, v] : members) {
            if (k == key) return true;
        }
        return false;
    }
    // Throws for an absent key, and for a value that isn't an object, since its members are empty.
    const Json& operator[](std::string_view key) const {
        for (const auto& [k, v] : members) {
            if (k == key) return v;
        }
        throw std::runtime_error("no member " + std::string(key));
    }
    const Json& operator[](std::size_t i) const { return items.at(i); }
    // 0 for null, booleans, numbers and strings, whose members stay empty.
    std::size_t size() const { return kind == Kind::Array ? items.size() : members.size(); }

    template <typename T>
    T as() const {
        if (kind != Kind::Number) throw std::runtime_error("not a number: " + text);
        T v{};
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text must be consumed: "1.5" read as int stops at the point and throws instead
        // of giving 1. Out-of-range values throw too.
        if (ec != std::errc() || end != text.data() + text.size()) throw std::runtime_error("bad number " + text);
        return v;
    }
    // Throws at the first item that isn't a number; a value that isn't an array gives an empty
    // vector.
    template <typename T>
    std::vector<T> numbers() const {
        std::vector<T> out;
        for (const Json& j : items) out.push_back(j.as<T>());
        return out;
    }
};

// Views the text without copying it, so the text must outlive the reader; the returned tree owns
// its strings. The position i_ is shared by all methods and only moves forward, so one reader
// serves one document.
class JsonReader {
public:
    explicit JsonReader(std::string_view s) : s_(s) {}

    Json document() {
        Json v = value();
        blanks();
        if (i_ != s_.size()) fail("text after the document");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error("JSON at " + std::to_string(i_) + ": " + what);
    }
    void blanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
    }
    // Skips blanks even when the character doesn't match; only a match is consumed.
    bool take(char c) {
        blanks();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail(std::string("expected '") + c + "'");
    }
    // Skips no blanks, which the second half of a surrogate pair relies on. Near the end substr
    // gives a shorter piece, which compares unequal.
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) == w) {
            i_ += w.size();
            return true;
        }
        return false;
    }
    unsigned hex4() {
        // Checked first, so from_chars never reads past the view.
        if (i_ + 4 > s_.size()) fail("short \\u escape");
        unsigned v = 0;
        const auto [end, ec] = std::from_chars(s_.data() + i_, s_.data() + i_ + 4, v, 16);
        if (ec != std::errc() || end != s_.data() + i_ + 4) fail("bad \\u escape");
        i_ += 4;
        return v;
    }
    // A \\u escape (after the 'u'), a surrogate pair as one character, as UTF-8.
    void unicodeEscape(std::string& out) {
        unsigned cp = hex4();
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (!word("\\u")) fail("lone high surrogate");
            // Each half carries 10 bits: D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4() - 0xDC00);
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // For example 0x416 becomes the bytes D0 96.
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
    std::string string() {
        expect('"');
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c == '\\') {
                if (i_ >= s_.size()) fail("escape at end");
                char e = s_[i_++];
                if (e == 'n') c = '\n';
                else if (e == 't') c = '\t';
                else if (e == 'r') c = '\r';
                else if (e == 'b') c = '\b';
                else if (e == 'f') c = '\f';
                else if (e == '"' || e == '\\' || e == '/') c = e;
                else if (e == 'u') {
                    unicodeEscape(out);
                    // The character is already in out; falling through would append the backslash
                    // held in c.
                    continue;
                } else fail("unsupported escape");
            }
            out += c;
        }
        // The loop stops at a quote or at the end of the text, so this fails only for an
        // unterminated string.
        expect('"');
        return out;
    }
    Json value() {
        blanks();
        Json v;
        if (i_ >= s_.size()) fail("unexpected end");
        const char c = s_[i_];
        if (c == '{') {
            ++i_;
            v.kind = Json::Kind::Object;
            if (take('}')) return v;
            // After a comma another member is required, so a trailing comma fails at the key's
            // opening quote.
            do {
                std::string key = string();
                expect(':');
                v.members.emplace_back(std::move(key), value());
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            ++i_;
            v.kind = Json::Kind::Array;
            if (take(']')) return v;
            do {
                v.items.push_back(value());
            } while (take(','));
            expect(']');
        } else if (c == '"') {
            v.kind = Json::Kind::String;
            v.text = string();
        } else if (word("null")) {
            v.kind = Json::Kind::Null;
        } else if (word("true")) {
            v.kind = Json::Kind::Bool;
            v.flag = true;
        } else if (word("false")) {
            v.kind = Json::Kind::Bool;
        } else {
            // Takes the longest run of number characters without checking its form: "-1.5e3,"
            // keeps "-1.5e3". An empty run means no value starts here, as with the ']' in "[1,]".
            const std::size_t start = i_;
            while (i_ < s_.size() && std::string_view("+-.0123456789eE").find(s_[i_]) != std::string_view::npos) ++i_;
            if (i_ == start) fail("unexpected character");
            v.kind = Json::Kind::Number;
            v.text = std::string(s_.substr(start, i_ - start));
        }
        return v;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

inline Json parseJson(std::string_view text) { return JsonReader(text).document(); }

}  // namespace clitest
