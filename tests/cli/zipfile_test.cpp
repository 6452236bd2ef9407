// SPDX-License-Identifier: GPL-3.0-or-later
// The companion's zip reader on archives of every kind a submissions
// download could be, and on crafted ones: names out of the folder, more
// entries than allowed, sizes that lie.
#include "tools/cli/zipfile.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace estlab::cli {
namespace {

namespace fs = std::filesystem;

struct Stored {
    std::string name, data;
    // What the archive says of the data, when it lies.
    std::optional<std::uint32_t> declaredSize;
};

void put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// An archive of entries stored uncompressed, written field by field, so a
// test can make it say what no archiver would.
std::string storedZip(const std::vector<Stored>& entries) {
    std::string local, central;
    for (const Stored& e : entries) {
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        const std::uint32_t size = e.declaredSize.value_or(static_cast<std::uint32_t>(e.data.size()));
        const auto offset = static_cast<std::uint32_t>(local.size());
        auto header = [&](std::string& s, bool centralEntry) {
            put32(s, centralEntry ? 0x02014b50 : 0x04034b50);
            if (centralEntry) put16(s, 20);  // made by
            put16(s, 20);                    // needed
            put16(s, 0x0800);                // the name in UTF-8
            put16(s, 0);                     // stored
            put16(s, 0);
            put16(s, 0x21);  // time, date
            put32(s, crc);
            put32(s, size);
            put32(s, size);
            put16(s, static_cast<std::uint32_t>(e.name.size()));
            put16(s, 0);  // extra
            if (centralEntry) {
                put16(s, 0);  // comment
                put16(s, 0);  // disk
                put16(s, 0);  // internal attributes
                put32(s, 0);  // external attributes
                put32(s, offset);
            }
            s += e.name;
        };
        header(local, false);
        local += e.data;
        header(central, true);
    }
    std::string zip = local + central;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, static_cast<std::uint32_t>(entries.size()));
    put16(zip, static_cast<std::uint32_t>(entries.size()));
    put32(zip, static_cast<std::uint32_t>(central.size()));
    put32(zip, static_cast<std::uint32_t>(local.size()));
    put16(zip, 0);
    return zip;
}

class ZipFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("estlab-zip-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }
    fs::path dir_;
};

bool journals(const std::string& name) { return name.ends_with(".estlab"); }

// An archive as an archiver writes it (deflated), with a folder per
// participant and other files beside the journals.
TEST_F(ZipFile, ADeflatedDownloadReadsBack) {
    const fs::path path = dir_ / "submissions.zip";
    const std::string journal(5000, 'j');  // compresses well
    {
        int code = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(z, nullptr);
        const std::vector<std::pair<std::string, std::string>> files = {
            {"Иван Петров_2001_assignsubmission_file/журнал.estlab", journal},
            {"Иван Петров_2001_assignsubmission_file/отчёт.pdf", "%PDF"},
        };
        ASSERT_GE(zip_dir_add(z, "Иван Петров_2001_assignsubmission_file", ZIP_FL_ENC_UTF_8), 0);
        for (const auto& [name, data] : files) {
            zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
            ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
        }
        ASSERT_EQ(zip_close(z), 0);
    }
    EXPECT_TRUE(IsZipFile(path));
    const ZipArchive zip(path, ZipBounds{}, journals);
    ASSERT_EQ(zip.entries().size(), 3u);
    EXPECT_TRUE(zip.entries()[0].folder);
    EXPECT_EQ(zip.entries()[1].name, "Иван Петров_2001_assignsubmission_file/журнал.estlab");
    EXPECT_EQ(zip.entries()[1].size, journal.size());
    EXPECT_EQ(zip.read(zip.entries()[1]), journal);
    EXPECT_EQ(zip.read(zip.entries()[2]), "%PDF");
}

TEST_F(ZipFile, CraftedArchivesAreRefusedWhole) {
    struct Case {
        std::string what;
        std::vector<Stored> entries;
        ZipBounds bounds;
        std::string message;
    };
    ZipBounds three;
    three.maxEntries = 3;
    ZipBounds small;
    small.maxTotalBytes = 10;
    const std::vector<Case> cases = {
        {"a parent folder", {{"ok.estlab", "a", {}}, {"../evil.estlab", "b", {}}}, {},
         "its entry '../evil.estlab' names a file outside the archive's folder"},
        {"deeper up", {{"a/../../evil.estlab", "b", {}}}, {},
         "its entry 'a/../../evil.estlab' names a file outside the archive's folder"},
        {"absolute", {{"/etc/cron.d/x", "b", {}}}, {}, "its entry '/etc/cron.d/x' names a file outside the archive's folder"},
        {"another drive", {{"C:\\x.estlab", "b", {}}}, {}, "its entry 'C:\\x.estlab' names a file outside the archive's folder"},
        {"Windows' separator", {{"a\\..\\..\\x", "b", {}}}, {}, "its entry 'a\\..\\..\\x' names a file outside the archive's folder"},
        {"too many", {{"1", "", {}}, {"2", "", {}}, {"3", "", {}}, {"4", "", {}}}, three,
         "it holds 4 entries, more than the 3 a submissions download may"},
        // Only the files read count: the PDF's bytes do not.
        {"too large in all", {{"a.estlab", "123456", {}}, {"b.pdf", std::string(100, 'p'), {}}, {"c.estlab", "12345", {}}},
         small, "its files declare more than 10 bytes in all, more than a class's journals"},
    };
    for (const Case& c : cases) {
        const fs::path path = write("crafted.zip", storedZip(c.entries));
        try {
            const ZipArchive zip(path, c.bounds, journals);
            ADD_FAILURE() << c.what << ": opened";
        } catch (const ZipError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
    // Names that only look like climbing stay.
    const fs::path fine = write("fine.zip", storedZip({{"a..b/..c.estlab", "x", {}}, {"a/.../b", "y", {}}}));
    EXPECT_EQ(ZipArchive(fine, ZipBounds{}, journals).entries().size(), 2u);
}

// Sizes that disagree with the data: one that would run past the archive
// refuses it whole (it is damaged or crafted); one short of its data fails
// that entry's check sum alone.
TEST_F(ZipFile, SizesThatLieAreCaught) {
    const fs::path huge = write("huge.zip", storedZip({{"good.estlab", "12345678", {}},
                                                      {"lies.estlab", "12345678", 0xFFFFFFF0u}}));
    try {
        const ZipArchive zip(huge, ZipBounds{}, journals);
        ADD_FAILURE() << "opened";
    } catch (const ZipError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("it cannot be read as a zip archive: ")) << e.what();
    }
    const fs::path shortOne = write("short.zip", storedZip({{"lies.estlab", "12345678", 4},
                                                           {"good.estlab", "12345678", {}}}));
    const ZipArchive zip(shortOne, ZipBounds{}, journals);
    EXPECT_THROW(zip.read(zip.entries()[0]), ZipError);
    EXPECT_EQ(zip.read(zip.entries()[1]), "12345678");
}

// A journal larger than a journal may be fails alone: the others are read.
TEST_F(ZipFile, AnEntryTooLargeFailsAlone) {
    ZipBounds bounds;
    bounds.maxEntryBytes = 8;
    const fs::path path = write("large.zip", storedZip({{"large.estlab", "123456789", {}},
                                                        {"good.estlab", "12345678", {}}}));
    const ZipArchive zip(path, bounds, journals);
    try {
        (void)zip.read(zip.entries()[0]);
        ADD_FAILURE() << "a large entry read";
    } catch (const ZipError& e) {
        EXPECT_EQ(std::string(e.what()), "it declares 9 bytes, more than the 8 a journal may have");
    }
    EXPECT_EQ(zip.read(zip.entries()[1]), "12345678");
}

TEST_F(ZipFile, WhatIsNoArchiveIsToldApart) {
    const fs::path journal = write("lab.estlab", "{\"estlab\":1}\n");
    EXPECT_FALSE(IsZipFile(journal));
    EXPECT_FALSE(IsZipFile(dir_));
    EXPECT_FALSE(IsZipFile(dir_ / "nothing.zip"));
    EXPECT_THROW(ZipArchive(journal, ZipBounds{}, journals), ZipError);
    EXPECT_THROW(ZipArchive(dir_, ZipBounds{}, journals), ZipError);
    // An archive cut short.
    const std::string whole = storedZip({{"a.estlab", "abc", {}}});
    const fs::path cut = write("cut.zip", whole.substr(0, whole.size() - 10));
    EXPECT_TRUE(IsZipFile(cut));
    EXPECT_THROW(ZipArchive(cut, ZipBounds{}, journals), ZipError);
}

}  // namespace
}  // namespace estlab::cli
