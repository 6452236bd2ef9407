// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/numtext.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/errors.h"
#include "core/numeric.h"

namespace estlab {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits with a '.' separator and an 'e' exponent, ready for from_chars, or
// nothing if the text is not a plain decimal number.
std::optional<std::string> normalise(std::string_view t) {
    while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
    std::string out;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') out += '-';
        ++i;
    }
    std::size_t digits = 0;
    while (i < t.size() && isDigit(t[i])) out += t[i++], ++digits;
    if (i < t.size() && (t[i] == ',' || t[i] == '.')) {
        out += '.';
        ++i;
        while (i < t.size() && isDigit(t[i])) out += t[i++], ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        out += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) out += t[i++];
        std::size_t expDigits = 0;
        while (i < t.size() && isDigit(t[i])) out += t[i++], ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    return out;
}

template <typename F>
std::optional<F> parseAs(std::string_view text) {
    auto norm = normalise(text);
    if (!norm) return std::nullopt;
    F value{};
    auto [end, ec] = std::from_chars(norm->data(), norm->data() + norm->size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is no usable number.
        double probe = 0;
        auto r = std::from_chars(norm->data(), norm->data() + norm->size(), probe);
        if (r.ec == std::errc() && std::isfinite(probe) && std::fabs(probe) < 1.0) return F(0);
        return std::nullopt;
    }
    if (ec != std::errc() || end != norm->data() + norm->size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string withComma(std::string s) {
    for (char& c : s) {
        if (c == '.') c = ',';
    }
    return s;
}

// printf's %g output turned into the general form: comma, upper-case
// exponent with at least two digits, no negative zero.
std::string general(double v, int digits) {
    if (v == 0.0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, v);
    return withComma(buf);
}

}  // namespace

std::optional<double> parseNumber(std::string_view text) { return parseAs<double>(text); }

std::int16_t textToInt16(std::string_view text) {
    auto v = parseNumber(text);
    if (!v) throw ProcError("not a number");
    return toInt16(*v);
}

std::int32_t textToInt32(std::string_view text) {
    auto v = parseNumber(text);
    if (!v) throw ProcError("not a number");
    return toInt32(*v);
}

float textToFloat(std::string_view text) {
    auto v = parseAs<float>(text);
    if (!v) throw ProcError("not a number");
    return *v;
}

std::string formatGeneral(float v) { return general(static_cast<double>(v), 7); }
std::string formatGeneral(double v) { return general(v, 15); }
std::string formatGeneral7(double v) { return general(v, 7); }
std::string formatInt(std::int64_t v) { return std::to_string(v); }

std::string formatFixed2(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    if (s == "-0.00") s = "0.00";
    return withComma(s);
}

}  // namespace estlab
