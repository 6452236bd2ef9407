// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a file whole: a reader finds the earlier file or the new one,
// never a part of it.

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace estlab::cli {

class SaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `bytes` into a temporary file beside `path` and renames it over
// `path`. Throws SaveError saying why it could not (the temporary file is
// then removed, and a file already at `path` stays as it was).
void SaveWhole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace estlab::cli
