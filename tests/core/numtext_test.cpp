// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/errors.h"
#include "core/numeric.h"
#include "core/numtext.h"

using namespace estlab;

namespace {

// Checks conversion between typed text and numbers in both directions: reading with a comma or a
// point, rounding ties to the even neighbour, refusing bad or oversized input with ProcError, and
// writing with a decimal comma. These tests set inputs beside hand-written results. The last part
// instead takes the standard library as the reference: two templates hold ClocaleFromChars against
// std::from_chars and ClocaleShortestText against std::to_chars, and both the fixed tables and the
// random loops go through them. The random generators have fixed seeds, so a failing run can be
// repeated.
struct IntCase {
    const char* text;
    bool ok;
    // Compared only when ok is true; the rows that must throw carry 0 as a filler.
    int value;
};

// Blanks and tabs around the number are dropped, and an exponent is accepted. What remains must be
// a number to its last character, so 16abc, 1 6 and 1e throw instead of yielding their leading
// digits.
TEST(TextToInt16, ReadsTypedTextsLikeTheProgram) {
    // The range is judged after rounding: 32767,4 becomes 32767 and fits, while 32767,5 is a tie,
    // goes to the even 32768 and throws. By the same tie rule 2,5 gives 2 but 3,5 gives 4.
    const IntCase cases[] = {
        {"16", true, 16},        {" 16", true, 16},       {"16  ", true, 16},     {"\t7\t", true, 7},
        {"-1", true, -1},        {"+5", true, 5},         {"0", true, 0},         {"2,5", true, 2},
        {"3,5", true, 4},        {"2.5", true, 2},        {"-2,5", true, -2},     {"1,5", true, 2},
        {"0,49", true, 0},       {"32767", true, 32767},  {"-32768", true, -32768},
        {"32767,4", true, 32767}, {"32767,5", false, 0},  {"32768", false, 0},    {"-32769", false, 0},
        {"1e3", true, 1000},     {"1E3", true, 1000},     {"1,5e1", true, 15},    {"99999999999", false, 0},
        {"", false, 0},          {" ", false, 0},         {"abc", false, 0},      {"1 6", false, 0},
        {"NaN", false, 0},       {"inf", false, 0},       {"-inf", false, 0},     {"0x10", false, 0},
        {",", false, 0},         {"1,2,3", false, 0},     {"1e", false, 0},       {"e5", false, 0},
        {"16abc", false, 0},     {"1e99999", false, 0},   {",5", true, 0},        {"5,", true, 5},
    };
    for (const IntCase& c : cases) {
        // All rows share the two assertions below, so the trace is what tells which text failed.
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        if (c.ok) {
            EXPECT_EQ(textToInt16(c.text), c.value);
        } else {
            EXPECT_THROW(textToInt16(c.text), ProcError);
        }
    }
}

TEST(TextToInt16, RejectsControlCharactersAndLongTexts) {
    // The explicit length keeps the zero byte inside the string; built from the bare literal it
    // would end before that byte and read as a valid 1.
    EXPECT_THROW(textToInt16(std::string("1\0", 2)), ProcError);
    // A trailing newline is refused, although the table above accepts a trailing tab or space.
    EXPECT_THROW(textToInt16("1\n"), ProcError);
    EXPECT_THROW(textToInt16(std::string(10000, '7')), ProcError);
    // Length alone is no reason to refuse: these 5002 characters are blanks and a 12.
    EXPECT_EQ(textToInt16(std::string(5000, ' ') + "12"), 12);
}

TEST(TextToInt32, RangeAndRounding) {
    EXPECT_EQ(textToInt32("2147483647"), 2147483647);
    // Written through numeric_limits because -2147483648 is a minus applied to 2147483648, a
    // literal too large for a 32-bit int.
    EXPECT_EQ(textToInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_THROW(textToInt32("2147483648"), ProcError);
    EXPECT_EQ(textToInt32("1000000"), 1000000);
    // Together these two pin the tie rule: rounding halves up would give 1 for 0,5, and cutting
    // off the fraction would give 1 for 1,5.
    EXPECT_EQ(textToInt32("0,5"), 0);
    EXPECT_EQ(textToInt32("1,5"), 2);
}

TEST(TextToFloat, CommaAndPointGiveTheSameFloat) {
    // Exact equality is meant here: the text has to give the very float the compiler picks for the
    // literal, not one close to it.
    EXPECT_EQ(textToFloat("0,8"), 0.8f);
    EXPECT_EQ(textToFloat("0.8"), 0.8f);
    EXPECT_EQ(textToFloat(" 0,98 "), 0.98f);
    EXPECT_EQ(textToFloat("0,9"), 0.9f);
    // The two ends of the range differ. 1e39 exceeds the largest float, about 3.4e38, and is an
    // error; 1e-60 lies below the smallest float above zero, about 1.4e-45, and quietly becomes 0.
    EXPECT_THROW(textToFloat("1e39"), ProcError);
    EXPECT_EQ(textToFloat("1e-60"), 0.0f);
    EXPECT_THROW(textToFloat("abc"), ProcError);
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    // 2.4999 and 2.5001 bracket the tie at 2.5, so a result of 2 and then 3 shows that the even
    // rule acts on the exact half alone. Negative zero equals 0 in these comparisons, so the sign
    // of a zero result is left open.
    const std::pair<double, double> cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},   {-0.5, 0}, {-1.5, -2},
                                               {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {64.5, 64}, {-0.49, 0}};
    for (auto [x, r] : cases) EXPECT_EQ(roundHalfEven(x), r) << x;
}

TEST(CheckedIntegers, OverflowAndDivisionAreErrors) {
    EXPECT_EQ(checkedInt16(32767), 32767);
    EXPECT_THROW(checkedInt16(32768), ProcError);
    EXPECT_THROW(checkedInt16(-32769), ProcError);
    // NaN compares false with both limits, so a plain test for too small or too large would let it
    // through; it needs to be refused as well.
    EXPECT_THROW(toInt16(std::nan("")), ProcError);
    EXPECT_THROW(divide(1.0, 0.0), ProcError);
    // IEEE division would give NaN here and infinity in the line above; both have to surface as
    // errors.
    EXPECT_THROW(divide(0.0, 0.0), ProcError);
    EXPECT_EQ(divide(1.0, 4.0), 0.25);
    EXPECT_THROW(toFloat32(1e39), ProcError);
    EXPECT_EQ(toFloat32(0.1), 0.1f);
}

TEST(FormatGeneral, FloatsWithSevenDigitsAndADecimalComma) {
    // Trailing zeros are dropped and negative zero loses its sign. Seven digits are enough for
    // 1234567, but 12345678 needs eight, so it is rounded and moves to the exponent form
    // 1,234568E+07.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0"},           {-0.0f, "0"},           {0.8f, "0,8"},          {1.282f, "1,282"},
        {44.0f, "44"},         {-3.25f, "-3,25"},      {4.1234567f, "4,123456"} /* the float is 4,12345648 */, {1234567.0f, "1234567"},
        {12345678.0f, "1,234568E+07"}, {0.001f, "0,001"}, {0.5f, "0,5"},        {5.999999f, "5,999999"},
        {1.0f / 3.0f, "0,3333333"},
    };
    for (auto [v, text] : cases) EXPECT_EQ(formatGeneral(v), text) << v;
}

TEST(FormatGeneral, DoublesWithFifteenDigits) {
    EXPECT_EQ(formatGeneral(0.0), "0");
    EXPECT_EQ(formatGeneral(50.0), "50");
    EXPECT_EQ(formatGeneral(1.0 / 3.0), "0,333333333333333");
    // Widening 0.8f to double keeps the float's own error, and fifteen digits are enough to show
    // it; seven digits hide it again.
    EXPECT_EQ(formatGeneral(static_cast<double>(0.8f)), "0,800000011920929");
    // The window's form of a double: 7 digits, rounded.
    EXPECT_EQ(formatGeneral7(static_cast<double>(0.8f)), "0,8");
    EXPECT_EQ(formatGeneral7(6081.02664487732), "6081,027");
    // Zeros after the comma don't count as digits: the seven kept here start at the 1, and
    // 123456789 rounds to 1234568.
    EXPECT_EQ(formatGeneral7(-0.000123456789), "-0,0001234568");
    EXPECT_EQ(formatGeneral7(12345678.9), "1,234568E+07");
    EXPECT_EQ(formatGeneral7(0.0), "0");
    EXPECT_EQ(formatInt(-32768), "-32768");
}

TEST(FormatFixed2, TwoDecimalsWithAComma) {
    // A small negative value that rounds to zero is written without a minus, as -0.0001 shows.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0,00"}, {0.150390625, "0,15"}, {0.0019788, "0,00"}, {0.0059366, "0,01"}, {-0.0001, "0,00"},
        {12.3456, "12,35"}};
    for (auto [v, text] : cases) EXPECT_EQ(formatFixed2(v), text) << v;
}

// The route the WebAssembly build takes (strtod in the "C" locale) against
// the standard library's from_chars: the same end, error and bits.
template <typename F>
void expectSameAsFromChars(const std::string& text) {
    // The cut at 60 characters keeps the trace readable for the inputs that run to hundreds of
    // digits.
    SCOPED_TRACE("text \"" + text.substr(0, 60) + "\" as a " + (sizeof(F) == 4 ? "float" : "double"));
    // Both outputs start from the same -7. from_chars leaves its output alone when it finds no
    // number, so the comparison below then also checks that ours was left alone.
    F standard = F(-7), ours = F(-7);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto s = std::from_chars(first, last, standard);
    const auto o = ClocaleFromChars(first, last, ours);
    EXPECT_EQ(static_cast<int>(o.ec), static_cast<int>(s.ec));
    // Offsets instead of pointers, so a mismatch prints how many characters each side consumed.
    EXPECT_EQ(o.ptr - first, s.ptr - first);
    // NaN has many bit patterns, so just its kind and sign are compared.
    if (std::isnan(standard)) {
        EXPECT_TRUE(std::isnan(ours));
        EXPECT_EQ(std::signbit(ours), std::signbit(standard));
    } else {
        using Bits = std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>;
        // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
        EXPECT_EQ(std::bit_cast<Bits>(ours), std::bit_cast<Bits>(standard));
    }
}

TEST(ClocaleFromChars, TrickyTextsReadAsFromCharsReadsThem) {
    // Some entries in numbers: 9007199254740993 is 2^53 + 1, midway between two doubles, and the
    // variant ending in .0000000001 must tip upwards. A 1 with 400 zeros and e-400 is simply 1, so
    // neither the digits nor the exponent may overflow on their own.
    const std::string cases[] = {
        // Forms: what from_chars takes, where it stops, what it refuses.
        "0", "-0", "1", "-1", "+1", " 1", "", "-", ".", "-.", ".5", "-.5e1", "5.", "1e", "1e+", "1e-x", "1E5",
        "1.5e3x", "0x10", "1,5", "12abc", "inf", "-Infinity", "INF", "infin", "infinity", "nan", "-nan", "NaN",
        "nan(abc)", "nan(a b)", "nan(", "nanx", "e5", "--1", "1e0001", "00000.00001",
        // Rounding: halfway cases, the edges of the ranges, long digit strings.
        "0.1", "1e23", "8.589973e9", "9007199254740993", "9007199254740993.0000000001", "2.2250738585072011e-308",
        "2.2250738585072012e-308", "2.2250738585072014e-308", "1.7976931348623157e308", "1.7976931348623158e308",
        "1.7976931348623159e308", "4.9406564584124654e-324", "2.4703282292062328e-324", "2.4703282292062327e-324",
        "1e-400", "1e400", "4e-320", "0e999999", "1e-99999999999999999999", "1e99999999999999999999",
        "1.000000059604644775390625", "1.00000005960464477539062499", "1.00000005960464477539062501",
        "3.4028234663852886e38", "3.4028235677973366e38", "3.4028236e38", "1.1754943508222875e-38",
        "1.401298464324817e-45", "7.006492321624085e-46", "7.006492321624086e-46", "1e-46", "1e39", "16777217",
        "0.8", "0.98", "1.282", "2.325", "3.6287117", "100.31557358667838", "7386.820403056905",
        std::string(800, '9'), "0." + std::string(400, '0') + "1e400", "1" + std::string(400, '0') + "e-400",
        "4.9406564584124654417656879286822137236505980e-324",
    };
    for (const std::string& text : cases) {
        // Each text is read at both widths because an edge for one is ordinary for the other:
        // 16777217 is an exact double but a tie between two floats.
        expectSameAsFromChars<double>(text);
        expectSameAsFromChars<float>(text);
    }
}

TEST(ClocaleFromChars, RandomNumbersInEveryFormReadAsFromChars) {
    std::mt19937_64 bits(20240611);
    // The longest text is %.40f of a double near 1.8e308: sign, 309 digits, point, 40 decimals and
    // the terminator, 352 characters.
    char buffer[512];
    for (int i = 0; i < 20000; ++i) {
        // Raw bits spread the values over all exponents, and infinities, NaN and subnormals can
        // turn up too.
        const std::uint64_t b = bits();
        const double d = std::bit_cast<double>(b);
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(b));
        // The shortest texts the journal writes, and longer ones that fall
        // between two neighbours.
        for (const char* format : {"%.17g", "%.9g", "%.25e", "%.3e", "%.40f"}) {
            std::snprintf(buffer, sizeof buffer, format, d);
            expectSameAsFromChars<double>(buffer);
            // A double's text read as a float usually falls between two floats, or outside their
            // range altogether.
            expectSameAsFromChars<float>(buffer);
            std::snprintf(buffer, sizeof buffer, format, static_cast<double>(f));
            expectSameAsFromChars<float>(buffer);
        }
        // to_chars writes no terminating zero, so the string is built from the start and the
        // returned end.
        auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
        expectSameAsFromChars<double>(std::string(buffer, r.ptr));
        r = std::to_chars(buffer, buffer + sizeof buffer, f);
        expectSameAsFromChars<float>(std::string(buffer, r.ptr));
    }
}

// The route the WebAssembly build takes for std::to_chars: the same text for
// every float and double, the powers of two (where the values reading back
// lie unevenly about the number) and the ends of the ranges among them.
template <typename F>
void expectSameAsToChars(F value) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Hexfloat prints the value exactly; the default six digits could not tell neighbouring values
    // apart.
    EXPECT_EQ(ClocaleShortestText(value), std::string(buffer, r.ptr)) << std::hexfloat << value;
}

TEST(ClocaleShortestText, WritesWhatToCharsWrites) {
    // From 2^-1074, the smallest double above zero, to 2^1023, the largest power of two that is
    // finite.
    for (int e = -1074; e <= 1023; ++e) {
        const double d = std::ldexp(1.0, e);
        expectSameAsToChars(d);
        expectSameAsToChars(-d);
        expectSameAsToChars(std::nextafter(d, 0.0));
        // For the last exponent 2 * d is infinity, which still serves nextafter as the upward
        // direction.
        expectSameAsToChars(std::nextafter(d, 2 * d));
    }
    for (int e = -149; e <= 127; ++e) {
        const float f = std::ldexp(1.0f, e);
        expectSameAsToChars(f);
        expectSameAsToChars(std::nextafter(f, 0.0f));
        expectSameAsToChars(std::nextafter(f, 2 * f));
    }
    for (double d : {0.0, -0.0, 0.1, 1e-5, 1e16, 1e15, 123456.0, 1e21, 1e22, 1e23, 5e-324, 1.7976931348623157e308,
                     100.31556829484458, 7386.8201614060745, std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
        expectSameAsToChars(d);
        expectSameAsToChars(static_cast<float>(d));
    }
    std::mt19937_64 bits(7);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t b = bits();
        const double d = std::bit_cast<double>(b);
        // The shift takes bits 7 to 38, so the float is not simply the low half of the double's
        // pattern.
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(b >> 7));
        if (!std::isnan(d)) expectSameAsToChars(d);
        if (!std::isnan(f)) expectSameAsToChars(f);
        // Values of the journal's size: read-outs and draws.
        expectSameAsToChars(static_cast<float>(static_cast<double>(b >> 11) * 0x1p-53 * 200.0 - 100.0));
        // b >> 11 leaves 53 bits, as many as a double holds exactly; times 2^-53 that is a value
        // from 0 to just under 1, scaled here up to 10000.
        expectSameAsToChars(static_cast<double>(b >> 11) * 0x1p-53 * 10000.0);
    }
}

}  // namespace
