// SPDX-License-Identifier: GPL-3.0-or-later
// Every input the fuzzers keep in the corpus, replayed through the same checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/targets.h"

namespace {

namespace fs = std::filesystem;

using Target = int (*)(const std::uint8_t*, std::size_t);

// Runs each regular file lying directly in a corpus folder through the matching fuzz target and
// returns how many it ran. The targets abort the process on a broken rule, so their return value
// is dropped and the tests check only the count. A count above zero keeps an emptied folder from
// passing unnoticed; a missing folder fails too, because the directory iterator throws.
std::size_t replay(const std::string& folder, Target target) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(ESTLAB_FUZZ_CORPUS) / folder)) {
        if (!entry.is_regular_file()) continue;
        // Binary mode keeps the bytes as the fuzzer stored them, with no translation of line ends
        // on platforms that do it.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().string());
        target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++count;
    }
    return count;
}

TEST(FuzzCorpus, NumberTexts) { EXPECT_GT(replay("numbers", estlab::fuzz::NumberText), 0u); }
TEST(FuzzCorpus, CoefficientFiles) { EXPECT_GT(replay("coefficients", estlab::fuzz::CoefficientFile), 0u); }
TEST(FuzzCorpus, SignalFiles) { EXPECT_GT(replay("signal", estlab::fuzz::SignalFile), 0u); }
TEST(FuzzCorpus, JsonTexts) { EXPECT_GT(replay("json", estlab::fuzz::JsonText), 0u); }
TEST(FuzzCorpus, JournalFiles) { EXPECT_GT(replay("journal", estlab::fuzz::JournalFile), 0u); }
TEST(FuzzCorpus, JournalReplays) { EXPECT_GT(replay("replay", estlab::fuzz::JournalReplay), 0u); }
TEST(FuzzCorpus, MarkingProfiles) { EXPECT_GT(replay("profile", estlab::fuzz::MarkingProfileText), 0u); }
TEST(FuzzCorpus, Worksheets) { EXPECT_GT(replay("worksheet", estlab::fuzz::Worksheet), 0u); }

}  // namespace
