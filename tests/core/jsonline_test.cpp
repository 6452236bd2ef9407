// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON writer's layouts and numbers, the reader's values written back,
// and the fields' complaints (the journal's own are in journalfile_test).

#include "core/jsonline.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/scopeexit.h"

using namespace estlab;

namespace {

using Layout = JsonWriter::Layout;
using Spacing = JsonWriter::Spacing;

// {"a":[1,2],"b":{"c":"x"},"d":[{"e":[]},{"e":[true,null]}],"f":[]} with the
// top object, "d" and each "e" laid out as asked.
std::string sample(Spacing spacing, Layout top, Layout d, Layout e) {
    std::string out;
    // The writer puts its text straight into out, and the caller gets it without any closing call
    // on the writer.
    JsonWriter w(out, spacing);
    w.beginObject(top);
    w.key("a");
    // "a" and "b" are begun without a layout, and the expected texts keep both on one line even
    // when the top object is in lines.
    w.beginArray();
    w.number(1);
    w.number(2);
    w.endArray();
    w.key("b");
    w.beginObject();
    w.key("c");
    w.string("x");
    w.endObject();
    w.key("d");
    w.beginArray(d);
    w.beginObject();
    w.key("e");
    // This first "e" stays empty, so a layout in lines must still give "[]" with no break between
    // the brackets; the second "e" shows the same layout with elements.
    w.beginArray(e);
    w.endArray();
    w.endObject();
    w.beginObject();
    w.key("e");
    w.beginArray(e);
    w.boolean(true);
    w.null();
    w.endArray();
    w.endObject();
    w.endArray();
    w.key("f");
    w.beginArray(Layout::Lines);
    w.endArray();
    w.endObject();
    return out;
}

TEST(JsonWriter, LaysOutItsContainers) {
    EXPECT_EQ(sample(Spacing::Compact, Layout::OneLine, Layout::OneLine, Layout::OneLine),
              R"({"a":[1,2],"b":{"c":"x"},"d":[{"e":[]},{"e":[true,null]}],"f":[]})");
    EXPECT_EQ(sample(Spacing::Spaced, Layout::OneLine, Layout::OneLine, Layout::OneLine),
              R"({"a": [1, 2], "b": {"c": "x"}, "d": [{"e": []}, {"e": [true, null]}], "f": []})");
    // Indented by the containers in lines around an element, not by those
    // on one line: "e"'s elements lie two such deep.
    EXPECT_EQ(sample(Spacing::Spaced, Layout::Lines, Layout::Lines, Layout::Lines),
              "{\n"
              "  \"a\": [1, 2],\n"
              "  \"b\": {\"c\": \"x\"},\n"
              "  \"d\": [\n"
              "    {\"e\": []},\n"
              "    {\"e\": [\n"
              "      true,\n"
              "      null\n"
              "    ]}\n"
              "  ],\n"
              "  \"f\": []\n"
              "}");
    // Only "d" is in lines here. The top object is on one line and adds no indent, so "d"'s
    // elements lie two spaces deep and its closing bracket none.
    EXPECT_EQ(sample(Spacing::Compact, Layout::OneLine, Layout::Lines, Layout::OneLine),
              "{\"a\":[1,2],\"b\":{\"c\":\"x\"},\"d\":[\n  {\"e\":[]},\n  {\"e\":[true,null]}\n],\"f\":[]}");

    std::string out;
    JsonWriter w(out);
    EXPECT_THROW(w.endArray(), std::logic_error);
    EXPECT_THROW(
        [&] {
            // A hundred open arrays are more than the writer nests. The test leaves the limit
            // itself open and asks only that it is met within the hundred, on the same writer that
            // has just refused an endArray.
            for (int i = 0; i < 100; ++i) w.beginArray();
        }(),
        std::length_error);
}

// The point whatever the locale: the C library writes a comma in a Russian
// one.
TEST(JsonWriter, NumbersHaveAPointInEveryLocale) {
    struct Case {
        double value;
        int digits;  // 0: the shortest form of the float
        const char* text;
    };
    // A float widens to a double without loss, so 0.1f keeps its own error: nine digits show
    // 0.100000001, while the shortest form that gives the float back is 0.1. JSON has no form for
    // infinity or NaN, hence null.
    const std::vector<Case> cases = {
        {0.1f, 9, "0.100000001"},
        {0.1f, 0, "0.1"},
        {0.1, 17, "0.10000000000000001"},
        {-1.5e-7, 17, "-1.4999999999999999e-07"},
        {-1.5e-7f, 0, "-1.5e-07"},
        {3.4028234663852886e38, 9, "3.40282347e+38"},
        {-0.0, 9, "-0"},
        {123456789.0, 3, "1.23e+08"},
        {std::numeric_limits<double>::infinity(), 9, "null"},
        {std::numeric_limits<double>::quiet_NaN(), 0, "null"},
    };
    // The text is copied because later calls of setlocale may overwrite the storage its result
    // points to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // The locale belongs to the whole process, so it is put back however the test is left, the
    // skip at its end included.
    const ScopeExit restore([&] { std::setlocale(LC_ALL, before.c_str()); });
    bool russian = false;
    for (const char* locale : {"C", "ru_RU.UTF-8"}) {
        // setlocale returns null for a locale that is not installed; the one in force then stays,
        // and there is nothing new to try.
        if (!std::setlocale(LC_ALL, locale)) continue;
        russian = russian || std::string(std::localeconv()->decimal_point) == ",";
        for (const Case& c : cases) {
            std::string out;
            if (c.digits == 0) {
                AppendJsonNumber(out, static_cast<float>(c.value));
            } else {
                AppendJsonDigits(out, c.value, c.digits);
            }
            EXPECT_EQ(out, c.text) << locale;
        }
    }
    // With a point as the C library's own decimal sign the cases cannot show that a comma is
    // avoided, so the test does not pass as if they had.
    if (!russian) GTEST_SKIP() << "the locale ru_RU.UTF-8 is not installed: only the C locale was tried";
}

// What the reader takes in any of JSON's forms the writer writes in one,
// which reads back to the same values.
TEST(JsonWriter, WritesBackWhatTheReaderRead) {
    // The string mixes a two-byte letter, a surrogate pair, an escaped slash, control characters
    // and raw UTF-8, and the numbers are spelled in unusual ways.
    const std::string line =
        " {\"s\" : \"\\u0416\\ud83d\\ude00\\/\\b\\u0000\\u007f\xe2\x82\xac\" , \"n\":[ -0, 1E+2 ,0.50],"
        "\"o\":{\"t\":true,\"f\":false,\"x\":-12.5e-3},\"e\":{},\"a\":[]}\t";
    const JsonValue read = ParseJsonLine(line);
    std::string written;
    JsonWriter(written).value(read);
    EXPECT_EQ(written,
              "{\"s\":\"\xd0\x96\xf0\x9f\x98\x80/\\u0008\\u0000\\u007f\xe2\x82\xac\",\"n\":[-0,1E+2,0.50],"
              "\"o\":{\"t\":true,\"f\":false,\"x\":-12.5e-3},\"e\":{},\"a\":[]}");
    EXPECT_EQ(ParseJsonLine(written), read);
    std::string spaced;
    JsonWriter(spaced, Spacing::Spaced).value(read);
    EXPECT_EQ(ParseJsonLine(spaced), read);
}

class Fields : public JsonFields {
public:
    using JsonFields::JsonFields;

private:
    // The reason is thrown unchanged, so that a case can compare what() with the whole complaint.
    void refuse(const std::string& reason) const override { throw std::runtime_error(reason); }
};

TEST(JsonFields, ReadByTypeOrRefusedNamingTheKey) {
    const JsonValue object = ParseJsonLine(
        R"({"n":7,"big":"18446744073709551615","neg":-3,"frac":1.5,"exp":1e2,"text":"12x","empty":"",)"
        R"("huge":1e999,"flag":true,"name":"ComM","obj":{}})");
    const Fields f(object);
    EXPECT_EQ(f.integer<int>("n", 1, 9), 7);
    // 2^64 - 1 is beyond the whole numbers a double holds exactly, so it travels as text and must
    // come back to the last digit.
    EXPECT_EQ(f.integerOrText<std::uint64_t>("big", 0, std::numeric_limits<std::uint64_t>::max()),
              18446744073709551615u);
    EXPECT_EQ(f.integerOrText<int>("neg", -5, 5), -3);
    EXPECT_EQ(f.real<double>("frac"), 1.5);
    EXPECT_TRUE(f.boolean("flag"));
    const char* const names[] = {"ComN", "ComM"};
    // The result is the index in names: "ComM" is the second, so 1.
    EXPECT_EQ(f.named("name", names, "list"), 1u);

    struct Case {
        std::function<void()> read;
        std::string says;
    };
    // The type is judged before the range, and a negative number is out of range for an unsigned
    // type instead of wrapping round. 1e2 equals 100 but is not written as a whole number, so it
    // is refused. onlyKeys names the first stranger in the object's order: "big" when only "n" is
    // allowed, "neg" once "big" is too.
    const std::vector<Case> cases = {
        {[&] { f.integer<int>("n", 8, 9); }, "\"n\" must be from 8 to 9"},
        {[&] { f.integer<int>("big", 0, 1); }, "\"big\" must be a number, not a string"},
        {[&] { f.integerOrText<std::uint64_t>("neg", 0, 9); }, "\"neg\" must be from 0 to 9"},
        {[&] { f.integerOrText<int>("frac", 0, 9); }, "\"frac\" must be a whole number from 0 to 9"},
        {[&] { f.integerOrText<int>("exp", 0, 1000); }, "\"exp\" must be a whole number from 0 to 1000"},
        {[&] { f.integerOrText<int>("text", 0, 99); }, "\"text\" must be from 0 to 99"},
        {[&] { f.integerOrText<int>("empty", 0, 99); }, "\"empty\" must be from 0 to 99"},
        {[&] { f.integerOrText<int>("obj", 0, 99); }, "\"obj\" must be a number or its text, not an object"},
        {[&] { f.integer<std::int16_t>("big", 0, 1); }, "\"big\" must be a number, not a string"},
        {[&] { f.real<double>("huge"); }, "\"huge\" holds 1e999, beyond the range of a 64-bit floating-point number"},
        {[&] { f.boolean("n"); }, "\"n\" must be true or false, not a number"},
        {[&] { f.string("missing"); }, "missing \"missing\""},
        {[&] { f.named("text", names, "list"); }, "unknown list \"12x\""},
        {[&] { f.onlyKeys({"n"}); }, "unknown key \"big\""},
        {[&] { f.onlyKeys({"n", "big"}, "a test"); }, "unknown key \"neg\" in a test"},
    };
    for (const Case& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << "not refused: " << c.says;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.says);
        }
    }
}

}  // namespace
