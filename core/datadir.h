// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program and estlab-cli find their coefficient files and the
// program its manual, the same way from a build folder, from any
// installation prefix and from a package.

#include <filesystem>
#include <vector>

namespace estlab {

// The folder of the running executable (from /proc where there is one,
// else from argv[0]; in WebAssembly the folder of its script).
std::filesystem::path ExecutableDir(const char* argv0);

// The folders looked in, in order: the executable's own folder (a build
// folder), the data folder relative to it (bin/../share/estlab of any
// prefix the files were installed into), and the data folder the build was
// configured for.
std::vector<std::filesystem::path> CoefficientDirCandidates(const std::filesystem::path& executableDir);

// The first candidate holding at least one coefficient file. With none, the
// executable's own folder: the Gaussian generation then fails with its
// message, as without the files; *searched (when given) receives the
// candidates, so the caller can name them.
std::filesystem::path FindCoefficientDir(const std::filesystem::path& executableDir,
                                         std::vector<std::filesystem::path>* searched = nullptr);

// The manual's first page inside a data folder: DATA/manual/index.html.
std::filesystem::path ManualIndexIn(const std::filesystem::path& dataDir);

// The manual's first page in the first of the data folders (the same folders,
// in the same order, as the coefficient files) that holds it. With none, an
// empty path; *searched (when given) then receives the pages looked for, so
// the caller can name them.
std::filesystem::path FindManual(const std::filesystem::path& executableDir,
                                 std::vector<std::filesystem::path>* searched = nullptr);

}  // namespace estlab
