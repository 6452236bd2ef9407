// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a file whole, for every save of the program (journals, reports,
// pictures, CSV files): a reader finds the earlier file or the new one,
// never a part of it, and no save replaces what is not a regular file.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace estlab {

// Why a save was refused or failed.
enum class SaveFailure {
    Folder,        // the name is a folder's
    Device,        // a device's (/dev/null)
    Fifo,          // a FIFO's
    Socket,        // a socket's
    NotAFile,      // anything else that is not a regular file
    DanglingLink,  // a symbolic link to nothing
    CannotCreate,  // no file can be made in its folder (missing, not writable)
    Full,          // no room on the disk, or the quota spent
    TooLarge,      // beyond the size the process or the file system allows
    WriteFailed,   // any other failure of the disk
};

class SaveError : public std::runtime_error {
public:
    // `what` says why in English, for the companion to put after the name.
    SaveError(SaveFailure failure, const std::string& what) : std::runtime_error(what), failure_(failure) {}
    SaveFailure failure() const { return failure_; }

private:
    SaveFailure failure_;
};

// Writes `bytes` to `path`, whole. A symbolic link is written through: the
// regular file it leads to is replaced, the link stays. An existing file's
// mode is kept (and its owner and group where the process may set them).
// The data goes into a temporary file of a short name of its own in the
// file's folder, is synced to the disk, and is renamed over the file; the
// folder is synced after. Throws SaveError when the name is not a regular
// file's, a link's to nothing, or the save fails; the temporary file is
// then gone and a file already there is as it was.
void SaveWhole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace estlab
