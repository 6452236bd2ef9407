// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: --help and --version answer on the terminal,
// even without a display; anything else is refused with the usage (after
// the toolkit has taken its own options, such as -platform).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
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
        {"--help-all", {"--help-all"}, 0, "-h, --help", ""},
        {"the toolkit's own option with --help", {"-platform", "offscreen", "--help"}, 0, "-h, --help", ""},
        {"the toolkit's option, then an unknown one", {"-style=fusion", "--bogus"}, 64, "", "«bogus»"},
    };
    // Neither the answers nor the refusals need a display: without one,
    // whether the platform is left to choose or set to xcb, they come before
    // the window system is reached.
    const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    const std::vector<std::pair<std::string, std::string>> platforms[] = {{}, {{"QT_QPA_PLATFORM", "xcb"}}};
    for (const auto& platform : platforms)
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (platform.empty() ? "" : ", xcb"));
        const clitest::Outcome o =
            clitest::runProgram(ESTLAB_PROGRAM_PATH, c.args, 30, clitest::Setting{noDisplay, platform, {}, {}, {}, {}});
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

// An answer that cannot be written fails with its own status and says so.
TEST(ProgramCommandLine, AnAnswerThatCannotBeWrittenExits74) {
    for (const char* arg : {"--help", "--version", "--help-all"}) {
        SCOPED_TRACE(arg);
        const clitest::Outcome o = clitest::runProgram(ESTLAB_PROGRAM_PATH, {arg}, 30,
                                                       clitest::Setting{{"DISPLAY"}, {}, {}, "/dev/full", {}, {}});
        EXPECT_EQ(o.status, 74);
        EXPECT_EQ(o.err, "estlab: standard output could not be written\n");
    }
}

// A copy of the program without its coefficient files names the folders it
// looked in on its standard error.
TEST(ProgramCommandLine, MissingCoefficientFilesNameTheFoldersSearched) {
    namespace fs = std::filesystem;
    const fs::path installed = ESTLAB_INSTALLED_DATADIR;
    if (fs::exists(installed / "10")) GTEST_SKIP() << "coefficient files are installed in " << installed;
    const fs::path dir = clitest::scratchDir() / "copied" / "bin";
    fs::create_directories(dir);
    const fs::path copy = dir / "estlab";
    fs::copy_file(ESTLAB_PROGRAM_PATH, copy, fs::copy_options::overwrite_existing);
    // The bench stays open until the alarm ends it.
    const clitest::Outcome o =
        clitest::runProgram(copy.string(), {"--variant", "1"}, 8,
                            clitest::Setting{{}, {{"QT_QPA_PLATFORM", "offscreen"}}, {}, {}, {}, {}});
    EXPECT_NE(o.err.find("estlab: no coefficient files in the folders searched: '" + dir.string() + "', '" +
                         (dir.parent_path() / ESTLAB_RELATIVE_DATADIR).lexically_normal().string() + "', '" +
                         installed.string() + "'\n"),
              std::string::npos)
        << o.err;
}

// Without a window system the bench can open on, the program says why and
// exits with its own status: never the toolkit's abort (134).
TEST(ProgramStart, WithoutAUsableDisplayExitsWithAMessage) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> set;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"no display", {"--variant", "3"}, {}, "нет дисплея (переменная DISPLAY не задана)"},
        {"no display, xcb asked for", {"--variant", "3"}, {{"QT_QPA_PLATFORM", "xcb"}},
         "нет дисплея (переменная DISPLAY не задана)"},
        {"a display that is not there", {"--variant", "3"}, {{"DISPLAY", ":4242"}}, "нет связи с дисплеем «:4242»"},
        {"an unknown platform", {"-platform", "bogus", "--variant", "3"}, {{"DISPLAY", ":4242"}},
         "графическая платформа «bogus» не запускается"},
        {"an unknown platform of the environment", {}, {{"QT_QPA_PLATFORM", "bogus"}},
         "графическая платформа «bogus» не запускается"},
    };
    const std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clitest::Outcome o =
            clitest::runProgram(ESTLAB_PROGRAM_PATH, c.args, 30, clitest::Setting{unset, c.set, {}, {}, {}, {}});
        EXPECT_EQ(o.status, 69) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("estlab: окно установки не открыть: " + c.why + ".\n"), std::string::npos) << o.err;
        // The platforms the toolkit has, offscreen always among them.
        EXPECT_NE(o.err.find("estlab: платформы, которые есть: "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("offscreen"), std::string::npos) << o.err;
        EXPECT_TRUE(o.err.ends_with("estlab: окну нужен графический сеанс; без окна вычисления установки выполняет "
                                    "estlab-cli (estlab-cli --help).\n"))
            << o.err;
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
