// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/refusal.h"

#include <cstdint>
#include <exception>
#include <optional>

#include "core/numtext.h"
#include "core/state.h"

namespace estlab {

namespace {

// Turns the texts typed in the lists into one sentence naming the first rule they break, or an
// empty string when none is broken. Each refusal function first converts its texts one by one
// through wholeOf, which asks notANumber before it tries the 16-bit conversion, and only then
// compares the values with their limits. The order of the checks therefore decides which reason is
// shown when several texts are wrong. The reasons are built by named, which quotes the text
// through QuotedListText. Nothing is kept between calls.
constexpr std::size_t kQuotedCharacters = 20;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text and lives no longer than it; a text of blanks alone
// gives an empty view.
std::string_view trimmedText(std::string_view t) {
    while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
    return t;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the text is written as a number (sign, digits, a comma or point,
// an exponent), whatever its size: such a text the conversion refuses is too
// large for any number.
bool writtenAsNumber(std::string_view t) {
    std::size_t i = 0;
    // Moves the shared position i past a run of digits and returns how many there were, so zero
    // means none stood there.
    auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && isDigit(t[i])) ++i;
        return i - from;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // Digits on both sides of the separator count together, so "5," and ",5" pass while a lone ","
    // or "+" does not.
    std::size_t mantissa = digits();
    if (i < t.size() && (t[i] == ',' || t[i] == '.')) {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        // An exponent mark needs digits after it: "1E" and "1E+" are not numbers.
        if (digits() == 0) return false;
    }
    // Anything left over, as the "a" of "12a", means the text is no number.
    return i == t.size();
}

// Whether the text holds a digit of another script (Arabic-Indic, Persian,
// Devanagari, full-width), which reads as a digit but is none to the bench.
bool hasForeignDigit(std::string_view t) {
    // Reading past the end gives 0, which matches no range below, so a sequence cut short is
    // harmless. The cast matters where char is signed: 0xD9 would otherwise compare as a negative
    // number.
    auto at = [&](std::size_t i) { return i < t.size() ? static_cast<unsigned char>(t[i]) : 0u; };
    for (std::size_t i = 0; i < t.size(); ++i) {
        const unsigned a = at(i), b = at(i + 1), c = at(i + 2);
        if (a == 0xD9 && b >= 0xA0 && b <= 0xA9) return true;                 // U+0660…0669
        if (a == 0xDB && b >= 0xB0 && b <= 0xB9) return true;                 // U+06F0…06F9
        if (a == 0xE0 && b == 0xA5 && c >= 0xA6 && c <= 0xAF) return true;   // U+0966…096F
        if (a == 0xEF && b == 0xBC && c >= 0x90 && c <= 0x99) return true;   // U+FF10…FF19
    }
    return false;
}

// "N = 40000", or "N пусто" for an empty text.
std::string named(std::string_view list, std::string_view text) {
    const std::string quoted = QuotedListText(text);
    if (quoted.empty()) return std::string(list) + " пусто";
    return std::string(list) + " = " + quoted;
}

// Why `text` is no number, if it is none.
std::optional<std::string> notANumber(std::string_view list, std::string_view text) {
    if (parseNumber(text)) return std::nullopt;
    const std::string_view t = trimmedText(text);
    std::string why = named(list, text) + ": ";
    if (t.empty()) return why + "нужно число";
    if (writtenAsNumber(t)) return why + "число вне пределов";
    if (hasForeignDigit(t)) return why + "не число (цифры пишутся знаками 0–9)";
    return why + "не число";
}

// The list's text as the command converts it to a 16-bit whole number, or
// why it does not convert.
std::optional<std::int16_t> wholeOf(std::string_view list, std::string_view text, std::string& why) {
    // `why` is written only on failure; a caller may rely on it staying as it was when the text
    // converts.
    if (auto no = notANumber(list, text)) {
        why = *no;
        return std::nullopt;
    }
    try {
        // Fractions are rounded before the range is checked: "2,5" gives 2, while "32767,5" rounds
        // to 32768 and throws, as "40000" does.
        return textToInt16(text);
    } catch (const std::exception&) {
        why = named(list, text) + ": целое от -32768 до 32767";
        return std::nullopt;
    }
}

std::string atLeast(std::string_view list, std::string_view text, int least) {
    return named(list, text) + ": не меньше " + formatInt(least);
}

}  // namespace

std::string QuotedListText(std::string_view text) {
    const std::string_view t = trimmedText(text);
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto byte = static_cast<unsigned char>(t[i]);
        // A character starts at every byte but a UTF-8 continuation byte.
        if ((byte & 0xC0) != 0x80) {
            // The cut comes when the 21st character starts, so a text of exactly 20 is quoted
            // whole and no UTF-8 sequence is split.
            if (characters == kQuotedCharacters) return out + "…";
            ++characters;
        }
        out += byte < 0x20 || byte == 0x7F ? ' ' : t[i];
    }
    return out;
}

std::string AveragingRefusal(const AveragingInputs& in) {
    std::string why;
    // All four texts must convert before any limit is looked at: with N = 0 and M = "abc" the
    // reason is about M.
    const auto N = wholeOf("N", in.NText, why);
    if (!N) return why;
    const auto M = wholeOf("M", in.MText, why);
    if (!M) return why;
    const auto step = wholeOf("шаг", in.StepText, why);
    if (!step) return why;
    if (auto no = notANumber("β", in.BetaText)) return *no;
    try {
        // Only the exception matters, the value is dropped: "1E39" is a number as a double but
        // lies beyond the floats.
        static_cast<void>(textToFloat(in.BetaText));
    } catch (const std::exception&) {
        return named("β", in.BetaText) + ": число вне пределов чисел с плавающей точкой";
    }
    try {
        static_cast<void>(ConfidenceFactorOfText(in.BetaText));
    } catch (const std::exception&) {
        return named("β", in.BetaText) + ": доверительная вероятность больше 0";
    }
    if (*N < 1) return atLeast("N", in.NText, 1);
    // M = 1 passes here although the reason names 2; it is refused further down, after the product
    // and buffer limits, so M = 1 with too large an N gets the reason about M·N.
    if (*M < 1) return atLeast("M", in.MText, 2);
    // Both factors are from 1 to 32767 by now, so the product is positive and at most 1073676289.
    const std::int64_t product = static_cast<std::int64_t>(*M) * *N;
    if (product > MaxProduct) {
        return named("M", in.MText) + ", N = " + formatInt(*N) + ": M·N не больше " + formatInt(MaxProduct) +
               " (здесь " + formatInt(product) + ")";
    }
    // The product limit does not cover this: with N = 1 a large M can pass it.
    if (*M > static_cast<std::int32_t>(ShortBuffer)) {
        return named("M", in.MText) + ": не больше " + formatInt(static_cast<std::int64_t>(ShortBuffer));
    }
    if (*M == 1) return named("M", in.MText) + ": не меньше 2 (разброс оценок делится на M − 1)";
    if (*step < 0) return named("шаг", in.StepText) + ": не меньше 0";
    return {};
}

std::string GenerationRefusal(std::string_view tauText) {
    std::string why;
    // The returned value is ignored: `why` stays empty when τ converts, and no further limit is
    // put on τ here.
    wholeOf("τ", tauText, why);
    return why;
}

std::string StudyRefusal(const StudyInputs& in, bool againstStep) {
    std::string why;
    if (!wholeOf("τ", in.TauText, why)) return why;
    const auto N = wholeOf("N", in.NText, why);
    if (!N) return why;
    const auto M = wholeOf("M", in.MText, why);
    if (!M) return why;
    // Against the step the step's text is not read, so whatever stands in that list cannot refuse
    // the study.
    if (!againstStep && !wholeOf("шаг", in.StepText, why)) return why;
    if (*N < 1) return atLeast("N", in.NText, 1);
    // One realization is enough here, unlike in the averaging, which needs two.
    if (*M < 1) return atLeast("M", in.MText, 1);
    // Against N the study has a point for each n up to N, hence the limit; against the step N has
    // no upper limit here but the 16-bit one.
    if (!againstStep && *N > static_cast<std::int32_t>(LongBuffer)) {
        return named("N", in.NText) + ": не больше " + formatInt(static_cast<std::int64_t>(LongBuffer)) +
               " (точек исследования)";
    }
    if (*M > static_cast<std::int32_t>(ShortBuffer)) {
        return named("M", in.MText) + ": не больше " + formatInt(static_cast<std::int64_t>(ShortBuffer));
    }
    return {};
}

}  // namespace estlab
