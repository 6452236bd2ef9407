// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes estlab-cli prints, pinned: scripts and teachers' tools read
// them, so the numbers' digits, the layout of the run's report and the
// escaping of texts from outside stay as they are whatever writes them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/process.h"
#include "tools/cli/output.h"

using namespace estlab;
using namespace estlab::cli;
namespace fs = std::filesystem;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// 9 significant digits for a float, 17 for a double (each reads back to its
// value), a decimal point, C's exponent form, "null" for what is not finite.
TEST(CliOutput, NumbersKeepTheirDigits) {
    const std::vector<std::pair<float, const char*>> floats = {
        {0.1f, "0.100000001"},
        {1.0f, "1"},
        {-0.0f, "-0"},
        {123456789.0f, "123456792"},
        {std::numeric_limits<float>::max(), "3.40282347e+38"},
        {std::numeric_limits<float>::denorm_min(), "1.40129846e-45"},
        {kInf, "null"},
        {-kInf, "null"},
        {std::nanf(""), "null"},
    };
    for (const auto& [v, text] : floats) EXPECT_EQ(FloatText(v), text) << text;
    const std::vector<std::pair<double, const char*>> doubles = {
        {0.1, "0.10000000000000001"},
        {1.0 / 3.0, "0.33333333333333331"},
        {-2.5, "-2.5"},
        {9007199254740992.0, "9007199254740992"},
        {1e300, "1.0000000000000001e+300"},
        {std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::nan(""), "null"},
    };
    for (const auto& [v, text] : doubles) EXPECT_EQ(DoubleText(v), text) << text;
}

std::string jsonOf(const Report& r) {
    std::ostringstream out;
    WriteJson(out, r);
    return out.str();
}

// Every member on its line, the small objects and the draws on one, each
// element of an array of objects or of a dumped column on its own.
TEST(CliOutput, TheRunsReportKeepsItsLayout) {
    Report full;
    full.seed = std::numeric_limits<std::uint64_t>::max();
    full.trueMean = 5.25f;
    full.parameters.N = 16;
    full.parameters.step = -1;
    full.parameters.tau = 10;
    full.parameters.beta = 0.8f;
    full.readouts = cli::Readouts{4.5f, 0.1f, kInf, 1.0 / 3.0, 2.0};
    full.random = {{Action::Average, {0.25f}}, {Action::StudyStep, {0.5f, 0.75f}}, {Action::Generate, {}}};
    full.columns = {{Dump::Signal, std::vector<float>{1.5f, -kInf}},
                    {Dump::Estimates, std::vector<double>{0.1}},
                    {Dump::ProcessHistogram, std::vector<std::int16_t>{3, -2}},
                    {Dump::RunningMeans, std::vector<double>{}}};
    EXPECT_EQ(jsonOf(full),
              "{\n"
              "  \"seed\": 18446744073709551615,\n"
              "  \"true_mean\": 5.25,\n"
              "  \"parameters\": {\"N\": 16, \"M\": null, \"step\": -1, \"tau\": 10, \"beta\": 0.800000012, "
              "\"confidence_factor\": null},\n"
              "  \"readouts\": {\"grand_mean\": 4.5, \"sko\": 0.100000001, \"half_width\": null, "
              "\"variance_estimate\": 0.33333333333333331, \"variance_of_variance\": 2},\n"
              "  \"random\": [\n"
              "    {\"action\": \"average\", \"draws\": [0.25]},\n"
              "    {\"action\": \"study-step\", \"draws\": [0.5, 0.75]},\n"
              "    {\"action\": \"generate\", \"draws\": []}\n"
              "  ],\n"
              "  \"signal\": [\n"
              "    1.5,\n"
              "    null\n"
              "  ],\n"
              "  \"estimates\": [\n"
              "    0.10000000000000001\n"
              "  ],\n"
              "  \"process-histogram\": [\n"
              "    3,\n"
              "    -2\n"
              "  ],\n"
              "  \"running-means\": []\n"
              "}\n");

    Report empty;
    EXPECT_EQ(jsonOf(empty),
              "{\n"
              "  \"seed\": 0,\n"
              "  \"true_mean\": 0,\n"
              "  \"parameters\": {\"N\": null, \"M\": null, \"step\": null, \"tau\": null, \"beta\": null, "
              "\"confidence_factor\": null},\n"
              "  \"readouts\": null,\n"
              "  \"random\": []\n"
              "}\n");
}

// A file's name is a text from outside: quotes, backslashes, control
// characters and DEL escaped, bytes that are no UTF-8 as U+FFFD, the rest
// (Cyrillic here) as it is.
TEST(CliOutput, FileNamesAreWrittenAsJsonStrings) {
    const std::string name = "q\"b\\s\x01\x1f\x7f\xff\xd0\x96.estlab";
    const fs::path file = clitest::scratchDir() / name;
    std::ofstream(file, std::ios::binary) << "x\n";
    const clitest::Outcome o = clitest::runCli({"mark", file.string()});
    std::error_code ec;
    fs::remove(file, ec);
    const std::string escaped = "q\\\"b\\\\s\\u0001\\u001f\\u007f\\ufffd\xd0\x96.estlab";
    EXPECT_NE(o.out.find("{\"file\": \"" + clitest::scratchDir().string() + "/" + escaped + "\", "),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("\"refused\": \"" + escaped + ": "), std::string::npos) << o.out;
}

}  // namespace
