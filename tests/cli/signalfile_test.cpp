// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/cli/signalfile.h"

using estlab::cli::ReadSignal;
using estlab::cli::SignalFileError;

namespace {

// Feeds ReadSignal in-memory streams and pins both sides of its contract: the texts it turns into
// floats and the texts it refuses with a SignalFileError. Two tests walk a table of rows, giving
// each row a fresh stream and asking for 4 numbers. The third test passes one long bad line and
// looks at the size of the message. A refusal is judged by its line number and by a fragment of
// its text, so the wording around that fragment can change without breaking a row.
struct Accepted {
    const char* name;
    std::string text;
    std::vector<float> values;
};

TEST(ReadSignal, AcceptsTheProgramsNumberForms) {
    const std::vector<Accepted> cases = {
        {"plain lines", "1\n2\n3\n4\n", {1, 2, 3, 4}},
        {"comma, point, blanks, exponent", "1,5\n-2.25\n  3 \n\t4e1\n", {1.5f, -2.25f, 3, 40}},
        {"byte-order mark, CRLF, no final newline", "\xEF\xBB\xBF" "1\r\n2\r\n3\r\n4", {1, 2, 3, 4}},
        {"blank lines after the last number", "1\n2\n3\n4\n\n  \n", {1, 2, 3, 4}},
        // Read straight into a float: no double rounding on the way.
        {"rounded once to float", "0.1\n16777217\n0,30000001\n-7,5\n", {0.1f, 16777216.0f, 0.30000001f, -7.5f}},
        {"the largest magnitudes", "1e34\n-1e34\n1,0e34\n-10000000000000000000000000000000000\n",
         {1e34f, -1e34f, 1e34f, -1e34f}},
        {"a line of 4096 characters", std::string(4095, ' ') + "1\r\n2\n3\n4\n", {1, 2, 3, 4}},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        std::vector<float> got;
        // A throw here ends the whole test, so the rows after the failing one are not tried.
        ASSERT_NO_THROW(got = ReadSignal(in, 4));
        // Compares the lengths and then the floats exactly, with no tolerance: 16777217 has to
        // come back as 16777216.
        EXPECT_EQ(got, c.values);
    }
}

struct Refused {
    const char* name;
    std::string text;
    // Counted from 1. When the input ends too soon it is the line after the last one: 4 after
    // three numbers, 1 for an empty file.
    std::size_t line;
    std::string fragment;  // a part of the message
};

TEST(ReadSignal, RefusesWithTheLineAtFault) {
    const std::vector<Refused> cases = {
        {"one number short", "1\n2\n3\n", 4, "ends after 3 numbers"},
        {"empty file", "", 1, "ends after 0 numbers"},
        {"one number too many", "1\n2\n3\n4\n5\n", 5, "more than 4"},
        {"a number after blank lines", "1\n2\n3\n4\n\nx\n", 6, "more than 4"},
        {"letters", "1\n2\nabc\n4\n", 3, "\"abc\" is not a number"},
        {"empty line inside", "1\n\n3\n4\n", 2, "empty line"},
        {"two separators", "1\n2\n1,5,3\n4\n", 3, "\"1,5,3\""},
        {"infinity", "1\n2\n3\ninf\n", 4, "not a number"},
        {"NaN", "nan\n2\n3\n4\n", 1, "not a number"},
        {"beyond the float range", "1\n1e39\n3\n4\n", 2, "not a number"},
        {"byte-order mark not at the start", "1\n\xEF\xBB\xBF" "2\n3\n4\n", 2, "not a number"},
        {"two numbers on a line", "1\n2 3\n3\n4\n", 2, "not a number"},
        // Sums of 30720 samples beyond 1e34 could leave the float range.
        {"3e38", "1\n2\n3e38\n4\n", 3, "\"3e38\" is beyond 1e34"},
        {"just beyond -1e34", "-1.0000001e34\n2\n3\n4\n", 1, "beyond 1e34"},
        {"a line of 4097 characters", "1\n" + std::string(4096, ' ') + "2\n3\n4\n", 2, "longer than 4096"},
        {"a line without end", std::string(1 << 20, '1'), 1, "longer than 4096"},
        // 3 + 4 * 4098 = 16395 bytes at most: 8 for the numbers, then one
        // per blank line, the 16388th of them (line 16392) one too many.
        {"blank lines past the largest file", "1\n2\n3\n4\n" + std::string(3 + 4 * 4098, '\n'), 16392,
         "past 16395 bytes"},
        {"binary bytes shown escaped", "1\n\x9f\x01z\n3\n4\n", 2, "\"\\x9f\\x01z\" is not a number"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        try {
            ReadSignal(in, 4);
            // Records the failure and goes on to the next row, where FAIL would leave the test.
            ADD_FAILURE() << "accepted";
        } catch (const SignalFileError& e) {
            EXPECT_EQ(e.line(), c.line);
            const std::string what = e.what();
            EXPECT_TRUE(what.starts_with("line " + std::to_string(c.line) + ": ")) << what;
            EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
        }
    }
}

TEST(ReadSignal, QuotesALongLineShortened) {
    // At 500 characters the line is under the 4096 limit, so it is refused for its content and not
    // its length.
    std::istringstream in("1\n" + std::string(500, 'x') + "\n");
    try {
        ReadSignal(in, 2);
        FAIL() << "accepted";
    } catch (const SignalFileError& e) {
        // Quoting the line whole would take more than 500 characters.
        EXPECT_LT(std::string(e.what()).size(), 120u) << e.what();
        EXPECT_EQ(e.line(), 2u);
    }
}

}  // namespace
