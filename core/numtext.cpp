// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/numtext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// An exact decimal: the value S × 10^q of the digit string S (no leading
// zeros, none trailing). A double's smallest has some 770 digits.
struct ExactDecimal {
    std::array<char, 800> buffer{};
    std::size_t size = 0;
    int q = 0;
    std::string_view digits() const { return {buffer.data(), size}; }
    // The exponent of its first digit: S = d1.d2… × 10^exponent().
    int exponent() const { return static_cast<int>(size) - 1 + q; }
};

// m × 2^e exactly in decimal (m > 0, below 2^62): m × 2^e itself, or
// m × 5^-e × 10^e. A number in base 10^9, little end first, on the stack:
// the printf and strtod of the C library (whose long double arithmetic
// WebAssembly emulates) and the heap are too slow for a chart's thousands.
void exactDecimal(std::uint64_t m, int e, ExactDecimal& d) {
    constexpr std::uint32_t Base = 1000000000;
    std::array<std::uint32_t, 96> n{};
    std::size_t parts = 0;
    for (std::uint64_t v = m; v; v /= Base) n[parts++] = static_cast<std::uint32_t>(v % Base);
    const auto multiply = [&](std::uint32_t k) {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < parts; ++i) {
            const std::uint64_t v = static_cast<std::uint64_t>(n[i]) * k + carry;
            n[i] = static_cast<std::uint32_t>(v % Base);
            carry = v / Base;
        }
        for (; carry; carry /= Base) n[parts++] = static_cast<std::uint32_t>(carry % Base);
    };
    // 2^29 and 5^13 are the largest powers whose product with a part stays
    // within 64 bits.
    for (int k = e > 0 ? e : -e; k > 0;) {
        const int step = std::min(k, e > 0 ? 29 : 13);
        std::uint32_t factor = 1;
        for (int i = 0; i < step; ++i) factor *= e > 0 ? 2u : 5u;
        multiply(factor);
        k -= step;
    }
    char* out = d.buffer.data();
    auto r = std::to_chars(out, out + 9, n[parts - 1]);
    out = r.ptr;
    for (std::size_t i = parts - 1; i-- > 0;) {
        for (std::uint32_t v = n[i], div = Base / 10; div; div /= 10) *out++ = static_cast<char>('0' + v / div % 10);
    }
    d.size = static_cast<std::size_t>(out - d.buffer.data());
    d.q = e < 0 ? e : 0;
    while (d.size > 1 && d.buffer[d.size - 1] == '0') {
        --d.size;
        ++d.q;
    }
}

// -1, 0, 1 as d1.d2… × 10^exponent (digits without leading zeros) is
// below, equal to or above b (both positive).
int compare(std::string_view digits, int exponent, const ExactDecimal& b) {
    if (exponent != b.exponent()) return exponent < b.exponent() ? -1 : 1;
    const std::string_view other = b.digits();
    const std::size_t n = std::max(digits.size(), other.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = i < digits.size() ? digits[i] : '0';
        const char y = i < other.size() ? other[i] : '0';
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Digits d1 d2 … dp of a nonzero finite value and its decimal exponent E
// (value ≈ d1.d2…dp × 10^E), as few as read back to the value, then written
// as std::to_chars writes them: fixed or scientific, whichever is shorter.
// The value, and the ends of the interval of the numbers that read back to
// it (half-way to its neighbours, included when its significand is even:
// ties read back to the even one), are exact decimals; a p-digit candidate
// is the value correctly rounded to p digits, or that one's neighbour on the
// side where the interval reaches farther (next to a power of two).
template <typename F>
std::string fixedOrScientific(F value) {
    const bool negative = std::signbit(value);
    const F magnitude = std::fabs(value);
    constexpr int Digits = std::numeric_limits<F>::digits;
    constexpr int MinExponent = std::numeric_limits<F>::min_exponent;
    int x = 0;
    const F fraction = std::frexp(magnitude, &x);
    // magnitude = M × 2^e, M below 2^Digits (fewer bits below the normal range).
    const int e = x < MinExponent ? MinExponent - Digits : x - Digits;
    const auto M = static_cast<std::uint64_t>(std::ldexp(fraction, x - e));
    const bool evenM = M % 2 == 0;
    ExactDecimal exact, high, low;
    exactDecimal(M, e, exact);
    exactDecimal(2 * M + 1, e - 1, high);
    const bool closerBelow = M == (std::uint64_t{1} << (Digits - 1)) && x > MinExponent;
    if (closerBelow) {
        exactDecimal(4 * M - 1, e - 2, low);
    } else {
        exactDecimal(2 * M - 1, e - 1, low);
    }
    const std::string_view exactDigits = exact.digits();
    const auto readsBack = [&](const std::string& ds, int ex) {
        const int below = compare(ds, ex, low);
        const int above = compare(ds, ex, high);
        return (below > 0 || (below == 0 && evenM)) && (above < 0 || (above == 0 && evenM));
    };
    // The p-digit number that reads back, if any.
    const auto candidate = [&](int p) -> std::optional<std::pair<std::string, int>> {
        // The exact digits correctly rounded to p (ties to even).
        std::string d(exactDigits.substr(0, std::min<std::size_t>(exactDigits.size(), p)));
        d.append(static_cast<std::size_t>(p) - d.size(), '0');
        int ex = exact.exponent();
        if (exactDigits.size() > static_cast<std::size_t>(p)) {
            const char next = exactDigits[static_cast<std::size_t>(p)];
            const bool restZero = exactDigits.size() == static_cast<std::size_t>(p) + 1;
            const bool up = next > '5' || (next == '5' && (!restZero || (d.back() - '0') % 2 == 1));
            if (up) {
                int i = p - 1;
                while (i >= 0 && d[static_cast<std::size_t>(i)] == '9') d[static_cast<std::size_t>(i--)] = '0';
                if (i >= 0) {
                    ++d[static_cast<std::size_t>(i)];
                } else {
                    d.insert(d.begin(), '1');
                    d.pop_back();
                    ++ex;
                }
            }
        }
        if (readsBack(d, ex)) return std::pair{d, ex};
        // Where the interval is as wide on both sides, a farther candidate
        // cannot read back when the nearest does not.
        if (!closerBelow) return std::nullopt;
        const std::uint64_t m = std::stoull(d);
        const std::string below = m > 1 ? std::to_string(m - 1) : std::string();
        const std::string above = std::to_string(m + 1);
        if (below.size() == d.size() && readsBack(below, ex)) return std::pair{below, ex};
        if (above.size() == d.size() && readsBack(above, ex)) return std::pair{above, ex};
        return std::nullopt;
    };
    // A p that has a candidate has one at every greater p too (the nearest
    // of more digits lies no farther; on the far side of an uneven interval
    // its neighbour no farther than the fewer digits' candidate): the fewest
    // digits by halving, 9 (17) always reading back.
    int fewest = 1;
    for (int most = sizeof(F) == 4 ? 9 : 17; fewest < most;) {
        const int mid = (fewest + most) / 2;
        if (candidate(mid)) {
            most = mid;
        } else {
            fewest = mid + 1;
        }
    }
    auto [digits, exponent] = *candidate(fewest);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int p = static_cast<int>(digits.size());
    std::string scientific = digits.substr(0, 1);
    if (p > 1) scientific.append(".").append(digits, 1);
    scientific += exponent < 0 ? "e-" : "e+";
    const std::string exponentDigits = std::to_string(std::abs(exponent));
    if (exponentDigits.size() < 2) scientific += '0';
    scientific += exponentDigits;
    std::string fixed;
    if (exponent >= p - 1) {
        // A whole number (none shorter reads back to a fraction): all its
        // digits, exactly.
        fixed = exactDigits;
        fixed.append(static_cast<std::size_t>(exact.q), '0');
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
