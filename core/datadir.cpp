// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/datadir.h"

#include <cstdint>
#include <string>
#include <system_error>

#include "core/generator.h"

namespace fs = std::filesystem;

namespace estlab {

// Both lookups report through ec rather than throw, so a failed read of the /proc link only
// switches to argv0.
fs::path ExecutableDir(const char* argv0) {
    std::error_code ec;
#ifdef __EMSCRIPTEN__
    // In WebAssembly /proc/self/exe is the JavaScript engine's (node's);
    // argv[0] is the program's script (estlab-cli.js).
    fs::path self;
    ec = std::make_error_code(std::errc::no_such_file_or_directory);
#else
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
#endif
    // A null argv0 becomes an empty path, because a path must not be built from a null pointer.
    if (ec) self = fs::weakly_canonical(fs::path(argv0 ? argv0 : ""), ec);
    return self.parent_path();
}

std::vector<fs::path> CoefficientDirCandidates(const fs::path& executableDir) {
    // The order is the priority: both searches below return the first folder that fits.
    return {executableDir, executableDir / ".." / ESTLAB_RELATIVE_DATADIR, fs::path(ESTLAB_INSTALLED_DATADIR)};
}

namespace {

// One regular file under any of the known names is enough: a folder holding only "30" qualifies.
bool holdsCoefficients(const fs::path& dir) {
    std::error_code ec;
    std::string name;
    float factor = 0;
    for (const std::int16_t tau : CoefficientCorrelationTimes) {
        // CoefficientFileFor must run first, since it fills in name. With ec, a missing folder
        // answers false instead of throwing.
        if (CoefficientFileFor(tau, name, factor) && fs::is_regular_file(dir / name, ec)) return true;
    }
    return false;
}

}  // namespace

fs::path FindCoefficientDir(const fs::path& executableDir, std::vector<fs::path>* searched) {
    const std::vector<fs::path> candidates = CoefficientDirCandidates(executableDir);
    for (const fs::path& dir : candidates) {
        if (holdsCoefficients(dir)) return dir;
    }
    // Written only when nothing was found; after a hit *searched keeps what the caller had in it.
    if (searched) *searched = candidates;
    return executableDir;
}

fs::path ManualIndexIn(const fs::path& dataDir) { return dataDir / "manual" / "index.html"; }

fs::path FindManual(const fs::path& executableDir, std::vector<fs::path>* searched) {
    std::vector<fs::path> pages;
    for (const fs::path& dir : CoefficientDirCandidates(executableDir)) {
        std::error_code ec;
        const fs::path page = ManualIndexIn(dir);
        if (fs::is_regular_file(page, ec)) return page;
        // Kept for the caller's message, and dropped if a later folder has the page.
        pages.push_back(page);
    }
    if (searched) *searched = pages;
    return {};
}

}  // namespace estlab
