// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace estlab {
namespace {

// A field is quoted exactly when a spreadsheet would otherwise split or
// misread it; a quote inside is doubled; UTF-8 letters pass untouched.
TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        std::string text, written;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"Оценка среднего", "Оценка среднего"},
        {"1,5", "1,5"},
        {"f; Гц", "\"f; Гц\""},
        {"S \"(f)\"", "\"S \"\"(f)\"\"\""},
        {"две\nстроки", "\"две\nстроки\""},
        {"конец\r", "\"конец\r\""},
        {"\"", "\"\"\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(CsvField(c.text), c.written) << c.text;
}

TEST(Csv, LinesArePreambleThenFieldsWithCrLf) {
    EXPECT_EQ(CsvLine({"Вариант", "a;b", ""}), "Вариант;\"a;b\";\r\n");
    EXPECT_EQ(CsvLine({}), "\r\n");
    EXPECT_EQ(CsvPreamble({"Окно: проба", "N: 3"}),
              "# Окно: проба\r\n# N: 3\r\n# Поля разделены знаком ';', десятичный знак ',', кодировка UTF-8\r\n");
    EXPECT_EQ(CsvPreamble({}), "# Поля разделены знаком ';', десятичный знак ',', кодировка UTF-8\r\n");
    EXPECT_EQ(CsvByteOrderMark, "\xEF\xBB\xBF");
}

}  // namespace
}  // namespace estlab
