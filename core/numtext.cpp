// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/numtext.h"

#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#ifndef _WIN32
#include <locale.h>
#endif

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
    auto [end, ec] = DecimalFromChars(norm->data(), norm->data() + norm->size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is no usable number.
        double probe = 0;
        auto r = DecimalFromChars(norm->data(), norm->data() + norm->size(), probe);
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

bool startsWithWord(const char* p, const char* last, std::string_view word) {
    if (static_cast<std::size_t>(last - p) < word.size()) return false;
    for (char w : word) {
        if (std::tolower(static_cast<unsigned char>(*p++)) != w) return false;
    }
    return true;
}

#ifdef _WIN32
// Windows' C library has no strtof_l (its standard library has from_chars,
// so this route only serves the tests): the point is put as the locale's.
std::string inLocale(const char* text) {
    std::string s = text;
    const char* point = std::localeconv()->decimal_point;
    if (const auto at = s.find('.'); at != std::string::npos && point && *point) s.replace(at, 1, point);
    return s;
}
double readC(const char* text, double) { return std::strtod(inLocale(text).c_str(), nullptr); }
float readC(const char* text, float) { return std::strtof(inLocale(text).c_str(), nullptr); }
#else
// The C locale made once; strtod_l reads with it whatever setlocale did.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}
double readC(const char* text, double) { return strtod_l(text, nullptr, cLocale()); }
float readC(const char* text, float) { return strtof_l(text, nullptr, cLocale()); }
#endif

template <typename F>
std::from_chars_result clocaleFromChars(const char* first, const char* last, F& value) {
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) ++p;
    const F sign = negative ? F(-1) : F(1);
    if (startsWithWord(p, last, "inf")) {
        value = std::copysign(std::numeric_limits<F>::infinity(), sign);
        return {p + (startsWithWord(p, last, "infinity") ? 8 : 3), std::errc()};
    }
    if (startsWithWord(p, last, "nan")) {
        p += 3;
        // "nan(chars)" only with the closing parenthesis.
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
            if (q != last && *q == ')') p = q + 1;
        }
        value = std::copysign(std::numeric_limits<F>::quiet_NaN(), sign);
        return {p, std::errc()};
    }
    bool digits = false;
    bool nonzero = false;
    auto mantissaDigits = [&] {
        for (; p != last && isDigit(*p); ++p) {
            digits = true;
            nonzero = nonzero || *p != '0';
        }
    };
    mantissaDigits();
    if (p != last && *p == '.') {
        ++p;
        mantissaDigits();
    }
    if (!digits) return {first, std::errc::invalid_argument};
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && isDigit(*q)) {
            while (q != last && isDigit(*q)) ++q;
            p = q;
        }
    }
    const std::string text(first, p);
    const F read = readC(text.c_str(), F());
    if (std::isinf(read) || (read == 0 && nonzero)) return {p, std::errc::result_out_of_range};
    value = read;
    return {p, std::errc()};
}

// Digits d1 d2 … dp of a nonzero finite value and its decimal exponent E
// (value ≈ d1.d2…dp × 10^E), as few as read back to the value.
template <typename F>
std::string fixedOrScientific(F value) {
    const bool negative = std::signbit(value);
    const F magnitude = std::fabs(value);
    const int maxDigits = sizeof(F) == 4 ? 9 : 17;
    std::string digits;
    int exponent = 0;
    char buffer[400];
    for (int p = 1; p <= maxDigits; ++p) {
        std::snprintf(buffer, sizeof buffer, "%.*e", p - 1, static_cast<double>(magnitude));
        // "d.ddde±XX": the correctly rounded p digits.
        std::string d;
        const char* c = buffer;
        for (; *c != 'e'; ++c) {
            if (*c != '.') d += *c;
        }
        const int e = std::atoi(c + 1);
        auto readsBack = [&](const std::string& ds, int ex) {
            std::string text = ds.substr(0, 1);
            text.append(".").append(ds, 1).append("e").append(std::to_string(ex));
            return readC(text.c_str(), F()) == magnitude;
        };
        if (readsBack(d, e)) {
            digits = d, exponent = e;
            break;
        }
        // Next to a power of two the values reading back lie farther on one
        // side: the p-digit neighbour on that side may read back when the
        // nearest does not.
        std::uint64_t m = std::stoull(d);
        const std::string below = m > 1 ? std::to_string(m - 1) : std::string();
        const std::string above = std::to_string(m + 1);
        if (below.size() == d.size() && readsBack(below, e)) {
            digits = below, exponent = e;
            break;
        }
        if (above.size() == d.size() && readsBack(above, e)) {
            digits = above, exponent = e;
            break;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int p = static_cast<int>(digits.size());
    std::string scientific = digits.substr(0, 1);
    if (p > 1) scientific.append(".").append(digits, 1);
    std::snprintf(buffer, sizeof buffer, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += buffer;
    std::string fixed;
    if (exponent >= p - 1) {
        // A whole number: all its digits, as printf's %.0f writes them.
        std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(magnitude));
        fixed = buffer;
    } else if (exponent >= 0) {
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        fixed = digits.substr(0, whole);
        fixed.append(".").append(digits, whole);
    } else {
        fixed = "0.";
        fixed.append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
    }
    std::string text = negative ? "-" : "";
    text.append(fixed.size() <= scientific.size() ? fixed : scientific);
    return text;
}

template <typename F>
std::string clocaleShortestText(F value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    return fixedOrScientific(value);
}

template <typename F>
std::string shortestText(F value) {
#if defined(__cpp_lib_to_chars)
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
#else
    return clocaleShortestText(value);
#endif
}

template <typename F>
std::from_chars_result decimalFromChars(const char* first, const char* last, F& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value);
#else
    return clocaleFromChars(first, last, value);
#endif
}

}  // namespace

std::string ShortestText(double value) { return shortestText(value); }
std::string ShortestText(float value) { return shortestText(value); }
std::string ClocaleShortestText(double value) { return clocaleShortestText(value); }
std::string ClocaleShortestText(float value) { return clocaleShortestText(value); }

std::from_chars_result DecimalFromChars(const char* first, const char* last, double& value) {
    return decimalFromChars(first, last, value);
}
std::from_chars_result DecimalFromChars(const char* first, const char* last, float& value) {
    return decimalFromChars(first, last, value);
}
std::from_chars_result ClocaleFromChars(const char* first, const char* last, double& value) {
    return clocaleFromChars(first, last, value);
}
std::from_chars_result ClocaleFromChars(const char* first, const char* last, float& value) {
    return clocaleFromChars(first, last, value);
}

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
