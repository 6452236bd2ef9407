// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: --help and --version answer on the terminal,
// even without a display; anything else is refused with the usage (after
// the toolkit has taken its own options, such as -platform).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/process.h"

namespace {

struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;       // expected in standard output ("" : empty)
    std::string err;       // expected in standard error ("" : empty)
};

TEST(ProgramCommandLine, AnswersHelpAndVersionAndRefusesTheRest) {
    const std::string version = std::string("estlab ") + ESTLAB_TEST_VERSION + "\n";
    const std::vector<Case> cases = {
        {"--help", {"--help"}, 0, "-v, --version", ""},
        {"-h", {"-h"}, 0, "-h, --help", ""},
        {"--version", {"--version"}, 0, version, ""},
        {"-v", {"-v"}, 0, version, ""},
        {"an unknown option", {"--bogus"}, 64, "", "estlab: Неизвестный параметр «bogus»."},
        {"an unknown option beside --help", {"--help", "--bogus"}, 64, "", "Неизвестный параметр «bogus»."},
        {"a stray argument", {"signal.txt"}, 64, "", "estlab: Лишний аргумент: «signal.txt»."},
        {"a stray argument beside --version", {"--version", "x"}, 64, "", "Лишний аргумент: «x»."},
        {"the toolkit's own option, then a stray one", {"-platform", "offscreen", "x"}, 64, "", "«x»"},
        {"variant 0", {"--variant", "0"}, 64, "", "estlab: Вариант — целое число от 1 до 9999, а не «0»."},
        {"variant 10000", {"--variant=10000"}, 64, "", "а не «10000»."},
        {"variant not a number", {"--variant", "7a"}, 64, "", "а не «7a»."},
        {"variant without its number", {"--variant"}, 64, "", "estlab: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answers need no display at all; the refusals come from the
        // application, on the offscreen platform the tests run on.
        const std::vector<std::string> unset = c.status == 0
            ? std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}
            : std::vector<std::string>{};
        const clitest::Outcome o = clitest::runProgram(ESTLAB_PROGRAM_PATH, c.args, 30, unset);
        EXPECT_EQ(o.status, c.status) << o.err;
        if (c.status == 0) {
            EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
            EXPECT_EQ(o.err, "");
        } else {
            EXPECT_EQ(o.out, "");
            EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
            // The usage follows the refusal.
            EXPECT_NE(o.err.find("-h, --help"), std::string::npos) << o.err;
        }
    }
}

TEST(ProgramCommandLine, HelpDescribesTheBenchInRussian) {
    const clitest::Outcome o = clitest::runProgram(ESTLAB_PROGRAM_PATH, {"--help"}, 30, {"DISPLAY"});
    EXPECT_NE(o.out.find("Лабораторная установка по определению статистических характеристик"), std::string::npos)
        << o.out;
    // The toolkit's own words come translated.
    EXPECT_NE(o.out.find("Параметры:"), std::string::npos) << o.out;
}

}  // namespace
