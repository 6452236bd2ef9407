// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a zip archive (a Moodle assignment's submissions download) with
// bounds, behind a small interface of our own (libzip inside): an archive
// that names a file outside itself, holds too many entries or declares
// more than a class's journals could be is refused as a whole before any
// entry is read; an entry is read only up to what it declares, and one
// that cannot be read fails on its own.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace estlab::cli {

// What is wrong with an archive or one of its entries, in plain English.
class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ZipBounds {
    std::size_t maxEntries = 20000;  // entries of any kind, folders too
    // An entry read: a journal is at most MaxJournalFileBytes.
    std::uint64_t maxEntryBytes = std::uint64_t{64} << 20;
    // All the entries the caller reads, together.
    std::uint64_t maxTotalBytes = std::uint64_t{2} << 30;
};

struct ZipEntry {
    std::string name;          // its path inside the archive, '/' between folders, UTF-8
    std::uint64_t size = 0;    // the size it declares, uncompressed
    bool folder = false;       // whether it is a folder's entry (its name ends in '/')
    std::size_t index = 0;     // for ZipArchive::read
};

// Whether the file at `path` begins as a zip archive does (a regular file
// only; nothing else is opened).
bool IsZipFile(const std::filesystem::path& path);

class ZipArchive {
public:
    // Opens the archive at `path` (a regular file) and checks its entries:
    // throws ZipError for an archive that cannot be read, an entry whose
    // name is absolute or climbs out of the archive (".."), more than
    // bounds.maxEntries entries, or the files `wanted` accepts declaring
    // more than bounds.maxTotalBytes in all.
    ZipArchive(const std::filesystem::path& path, const ZipBounds& bounds, bool (*wanted)(const std::string& name));
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Every entry, in the archive's order.
    const std::vector<ZipEntry>& entries() const { return entries_; }

    // The bytes of an entry; throws ZipError when it declares more than
    // bounds.maxEntryBytes, holds more or less than it declares, fails its
    // check sum, is encrypted or compressed in a way not read here.
    std::string read(const ZipEntry& entry) const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    ZipBounds bounds_;
    std::vector<ZipEntry> entries_;
};

}  // namespace estlab::cli
