// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/savefile.h"

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace estlab::cli {

namespace {

// A name beside `path` that no other run of the tool picks at the same time.
std::filesystem::path temporaryBeside(const std::filesystem::path& path) {
    std::random_device device;
    const auto clock = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The cast to 64 bits comes before the shift, since shifting a 32-bit value by 32 is
    // undefined. The random number fills the upper half, so runs that read the same clock value
    // still get different names.
    const unsigned long long tag = (static_cast<unsigned long long>(device()) << 32) ^ clock;
    std::filesystem::path temporary = path;
    // Appending to the path keeps the temporary in the same directory, so the rename does not
    // cross file systems: "a.json" becomes "a.json.tmp-123".
    temporary += ".tmp-" + std::to_string(tag);
    return temporary;
}

}  // namespace

void SaveWhole(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path temporary = temporaryBeside(path);
    std::error_code ec;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw SaveError("it cannot be created there");
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so an error that surfaces only then is still seen by the
        // check below.
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            throw SaveError("it could not be written (the disk may be full)");
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        // A separate code keeps the rename's error in `ec` for the message.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw SaveError(ec.message());
    }
}

}  // namespace estlab::cli
