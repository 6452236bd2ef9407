// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/zipfile.h"

#include <zip.h>

#include <fstream>
#include <system_error>

namespace estlab::cli {

namespace {

// Whether a name would put its file outside the folder the archive is
// unpacked into: absolute, on another drive, or with a ".." part.
bool climbsOut(const std::string& name) {
    if (name.empty()) return false;
    // A backslash counts as a separator too, because Windows treats it as one.
    if (name.front() == '/' || name.front() == '\\') return true;
    if (name.size() >= 2 && name[1] == ':') return true;
    std::size_t k = 0;
    // Looks at each part between separators: "a/../b" gives "a", then "..", and is refused, while
    // "a..b" is a single part and passes. The bound includes the name's size so that an empty part
    // after a final separator is handled; k then moves past the size and the loop ends.
    while (k <= name.size()) {
        const std::size_t next = std::min(name.find_first_of("/\\", k), name.size());
        if (name.compare(k, next - k, "..") == 0 && next - k == 2) return true;
        k = next + 1;
    }
    return false;
}

std::string errorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied before zip_error_fini, since the text may belong to the error object.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

}  // namespace

// Keeps libzip's types out of the header. As a member already built when the constructor's body
// runs, it also closes the archive if a check there throws.
struct ZipArchive::Handle {
    zip_t* zip = nullptr;
    ~Handle() {
        // Closes without writing anything back; the archive is only read.
        if (zip) zip_discard(zip);
    }
};

bool IsZipFile(const std::filesystem::path& path) {
    std::error_code ec;
    // Tested before opening, as opening a pipe, for example, could block.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // A local file's header, or the end of an archive of no entry.
    return in.gcount() == 4 && magic[0] == 'P' && magic[1] == 'K' &&
           ((magic[2] == 3 && magic[3] == 4) || (magic[2] == 5 && magic[3] == 6));
}

// Checks the entries by their directory data alone and unpacks nothing. An entry too large for
// maxEntryBytes is still listed here; read refuses it later, so one oversized journal does not
// cost the whole archive.
ZipArchive::ZipArchive(const std::filesystem::path& path, const ZipBounds& bounds,
                       bool (*wanted)(const std::string& name))
    : handle_(std::make_unique<Handle>()), bounds_(bounds) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) throw ZipError("it is no regular file");
    int code = 0;
    // libzip takes its file names in UTF-8 on every system.
    const std::u8string name = path.u8string();
    // ZIP_CHECKCONS asks libzip for stricter consistency checks on opening, and `code` receives
    // the reason when it fails.
    handle_->zip = zip_open(reinterpret_cast<const char*>(name.c_str()), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!handle_->zip) throw ZipError("it cannot be read as a zip archive: " + errorText(code));
    const zip_int64_t count = zip_get_num_entries(handle_->zip, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > bounds.maxEntries) {
        throw ZipError("it holds " + std::to_string(count) + " entries, more than the " +
                       std::to_string(bounds.maxEntries) + " a submissions download may");
    }
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // Name and size must both be marked valid, since the checks below rest on them.
        if (zip_stat_index(handle_->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) {
            throw ZipError("its entry " + std::to_string(i + 1) + " cannot be read: " + zip_strerror(handle_->zip));
        }
        ZipEntry e;
        e.name = st.name;
        e.size = st.size;
        e.index = static_cast<std::size_t>(i);
        e.folder = !e.name.empty() && e.name.back() == '/';
        // Applies to every entry, folders and files that are not wanted included.
        if (climbsOut(e.name)) {
            throw ZipError("its entry '" + e.name + "' names a file outside the archive's folder");
        }
        // Only wanted files add to the total, so large files of other kinds handed in beside the
        // journals do not use up the limit.
        if (!e.folder && wanted(e.name)) {
            total += e.size;
            if (total > bounds.maxTotalBytes) {
                throw ZipError("its files declare more than " + std::to_string(bounds.maxTotalBytes) +
                               " bytes in all, more than a class's journals");
            }
        }
        entries_.push_back(std::move(e));
    }
}

// Defined here because destroying the unique_ptr needs the complete Handle.
ZipArchive::~ZipArchive() = default;

// Although const, it uses the one libzip handle, so calls on the same archive must not overlap;
// addArchive holds a lock around each.
std::string ZipArchive::read(const ZipEntry& entry) const {
    // Comes before the buffer is allocated, because the buffer's size is the declared one.
    if (entry.size > bounds_.maxEntryBytes) {
        throw ZipError("it declares " + std::to_string(entry.size) + " bytes, more than the " +
                       std::to_string(bounds_.maxEntryBytes) + " a journal may have");
    }
    zip_file_t* file = zip_fopen_index(handle_->zip, entry.index, 0);
    if (!file) throw ZipError(std::string("it cannot be unpacked: ") + zip_strerror(handle_->zip));
    std::string bytes(static_cast<std::size_t>(entry.size), '\0');
    std::size_t got = 0;
    bool failed = false;
    std::string why;
    // zip_fread may return fewer bytes than asked for, so reading goes on until the buffer is
    // full, the data ends or an error occurs.
    while (got < bytes.size()) {
        const zip_int64_t n = zip_fread(file, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            failed = true;
            why = zip_file_strerror(file);
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // One byte more than declared would be a lie of the archive's.
    char extra = 0;
    // Reading on to the end also lets libzip compare the check sum, and this happens even for an
    // entry of zero bytes, which skips the loop.
    const zip_int64_t more = failed ? 0 : zip_fread(file, &extra, 1);
    if (more < 0) {
        failed = true;
        why = zip_file_strerror(file);
    }
    // Closed before either throw below; the reason was copied into `why` first, because it belongs
    // to the open file.
    zip_fclose(file);
    if (failed) throw ZipError("it cannot be unpacked: " + why);
    // With 10 bytes declared, both 7 bytes found and an eleventh byte are refused, so the caller
    // never gets a shortened journal.
    if (got != bytes.size() || more > 0) {
        throw ZipError("it holds other than the " + std::to_string(entry.size) + " bytes it declares");
    }
    return bytes;
}

}  // namespace estlab::cli
