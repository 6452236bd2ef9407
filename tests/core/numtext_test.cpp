// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/errors.h"
#include "core/numeric.h"
#include "core/numtext.h"

using namespace estlab;

namespace {

struct IntCase {
    const char* text;
    bool ok;
    int value;
};

TEST(TextToInt16, ReadsTypedTextsLikeTheProgram) {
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
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        if (c.ok) {
            EXPECT_EQ(textToInt16(c.text), c.value);
        } else {
            EXPECT_THROW(textToInt16(c.text), ProcError);
        }
    }
}

TEST(TextToInt16, RejectsControlCharactersAndLongTexts) {
    EXPECT_THROW(textToInt16(std::string("1\0", 2)), ProcError);
    EXPECT_THROW(textToInt16("1\n"), ProcError);
    EXPECT_THROW(textToInt16(std::string(10000, '7')), ProcError);
    EXPECT_EQ(textToInt16(std::string(5000, ' ') + "12"), 12);
}

TEST(TextToInt32, RangeAndRounding) {
    EXPECT_EQ(textToInt32("2147483647"), 2147483647);
    EXPECT_EQ(textToInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_THROW(textToInt32("2147483648"), ProcError);
    EXPECT_EQ(textToInt32("1000000"), 1000000);
    EXPECT_EQ(textToInt32("0,5"), 0);
    EXPECT_EQ(textToInt32("1,5"), 2);
}

TEST(TextToFloat, CommaAndPointGiveTheSameFloat) {
    EXPECT_EQ(textToFloat("0,8"), 0.8f);
    EXPECT_EQ(textToFloat("0.8"), 0.8f);
    EXPECT_EQ(textToFloat(" 0,98 "), 0.98f);
    EXPECT_EQ(textToFloat("0,9"), 0.9f);
    EXPECT_THROW(textToFloat("1e39"), ProcError);
    EXPECT_EQ(textToFloat("1e-60"), 0.0f);
    EXPECT_THROW(textToFloat("abc"), ProcError);
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    const std::pair<double, double> cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},   {-0.5, 0}, {-1.5, -2},
                                               {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {64.5, 64}, {-0.49, 0}};
    for (auto [x, r] : cases) EXPECT_EQ(roundHalfEven(x), r) << x;
}

TEST(CheckedIntegers, OverflowAndDivisionAreErrors) {
    EXPECT_EQ(checkedInt16(32767), 32767);
    EXPECT_THROW(checkedInt16(32768), ProcError);
    EXPECT_THROW(checkedInt16(-32769), ProcError);
    EXPECT_THROW(toInt16(std::nan("")), ProcError);
    EXPECT_THROW(divide(1.0, 0.0), ProcError);
    EXPECT_THROW(divide(0.0, 0.0), ProcError);
    EXPECT_EQ(divide(1.0, 4.0), 0.25);
    EXPECT_THROW(toFloat32(1e39), ProcError);
    EXPECT_EQ(toFloat32(0.1), 0.1f);
}

TEST(FormatGeneral, FloatsWithSevenDigitsAndADecimalComma) {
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
    EXPECT_EQ(formatGeneral(static_cast<double>(0.8f)), "0,800000011920929");
    // The window's form of a double: 7 digits, rounded.
    EXPECT_EQ(formatGeneral7(static_cast<double>(0.8f)), "0,8");
    EXPECT_EQ(formatGeneral7(6081.02664487732), "6081,027");
    EXPECT_EQ(formatGeneral7(-0.000123456789), "-0,0001234568");
    EXPECT_EQ(formatGeneral7(12345678.9), "1,234568E+07");
    EXPECT_EQ(formatGeneral7(0.0), "0");
    EXPECT_EQ(formatInt(-32768), "-32768");
}

TEST(FormatFixed2, TwoDecimalsWithAComma) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0,00"}, {0.150390625, "0,15"}, {0.0019788, "0,00"}, {0.0059366, "0,01"}, {-0.0001, "0,00"},
        {12.3456, "12,35"}};
    for (auto [v, text] : cases) EXPECT_EQ(formatFixed2(v), text) << v;
}

}  // namespace
