// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program finds its manual: in the same data folders, in the same
// order, as its coefficient files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/datadir.h"

namespace fs = std::filesystem;

using estlab::FindManual;
using estlab::ManualIndexIn;

namespace {

// A prefix of its own: PREFIX/bin for the executable, PREFIX/share/estlab
// for the installed data.
class ManualLookup : public ::testing::Test {
protected:
    void SetUp() override {
        prefix_ = fs::temp_directory_path() /
                  ("estlab-manual-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(prefix_);
        fs::create_directories(bin());
    }
    void TearDown() override { fs::remove_all(prefix_); }

    fs::path bin() const { return prefix_ / "bin"; }
    fs::path installed() const { return bin() / ".." / "share" / "estlab"; }

    static void writePage(const fs::path& dataDir) {
        fs::create_directories(dataDir / "manual");
        std::ofstream(dataDir / "manual" / "index.html") << "<html></html>\n";
    }

    fs::path prefix_;
};

TEST_F(ManualLookup, FindsTheFirstDataFolderHoldingThePage) {
    struct Case {
        const char* name;
        bool inBuildFolder, inPrefix;
        bool expectBuildFolder;
    };
    const Case cases[] = {
        {"beside the executable only", true, false, true},
        {"under the prefix only", false, true, false},
        {"in both: the executable's folder first", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(bin() / "manual");
        fs::remove_all(prefix_ / "share");
        if (c.inBuildFolder) writePage(bin());
        if (c.inPrefix) writePage(installed());
        std::vector<fs::path> searched{"untouched"};
        const fs::path found = FindManual(bin(), &searched);
        EXPECT_EQ(found, ManualIndexIn(c.expectBuildFolder ? bin() : installed()));
        EXPECT_TRUE(fs::is_regular_file(found));
        EXPECT_EQ(searched, std::vector<fs::path>{"untouched"}) << "the pages looked for are named only when none is found";
    }
}

TEST_F(ManualLookup, WithoutThePageNamesEveryPlaceLookedIn) {
    // A folder called manual without the page, and a directory where the
    // page should be, are no manual.
    fs::create_directories(bin() / "manual");
    fs::create_directories(ManualIndexIn(installed()));
    std::vector<fs::path> searched;
    EXPECT_EQ(FindManual(bin(), &searched), fs::path());
    const std::vector<fs::path> candidates = estlab::CoefficientDirCandidates(bin());
    ASSERT_EQ(searched.size(), candidates.size());
    for (std::size_t i = 0; i < searched.size(); ++i) EXPECT_EQ(searched[i], ManualIndexIn(candidates[i]));
    EXPECT_EQ(searched.front(), bin() / "manual" / "index.html");
}

}  // namespace
