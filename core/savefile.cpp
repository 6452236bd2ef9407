// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/savefile.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fstream>
#endif

namespace estlab {

namespace fs = std::filesystem;

namespace {

std::string lowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string systemText(int error) { return lowerFirst(std::generic_category().message(error)); }

// The refusal of a name that is no regular file; `linked` when the name is
// a symbolic link to it.
[[noreturn]] void refuseKind(const fs::file_status& st, bool linked) {
    const std::string it = linked ? "it is a symbolic link to " : "it is ";
    if (fs::is_directory(st)) throw SaveError(SaveFailure::Folder, it + "a folder");
    if (fs::is_character_file(st) || fs::is_block_file(st)) {
        throw SaveError(SaveFailure::Device, it + "a device, not a regular file");
    }
    if (fs::is_fifo(st)) throw SaveError(SaveFailure::Fifo, it + "a FIFO, not a regular file");
    if (fs::is_socket(st)) throw SaveError(SaveFailure::Socket, it + "a socket, not a regular file");
    throw SaveError(SaveFailure::NotAFile, it + "no regular file");
}

// The file a save replaces or makes: `path` itself, or the regular file a
// symbolic link at `path` leads to (a save keeps the link). Refuses what is
// no regular file.
fs::path fileToReplace(const fs::path& path) {
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(path, ec);
    // A folder on the way that is a file or cannot be searched: nothing can
    // be made there.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw SaveError(SaveFailure::CannotCreate, "no file can be made there (" + systemText(ec.value()) + ")");
    }
    if (!fs::exists(own)) return path;
    if (fs::is_regular_file(own)) return path;
    if (!fs::is_symlink(own)) refuseKind(own, false);
    const fs::path target = fs::canonical(path, ec);
    if (ec == std::errc::no_such_file_or_directory) {
        // Making the file a link points to is how a planted link makes a
        // program write where it never meant to.
        throw SaveError(SaveFailure::DanglingLink, "it is a symbolic link to a file that does not exist");
    }
    const fs::file_status st = ec ? fs::file_status() : fs::status(target, ec);
    if (ec) {
        throw SaveError(SaveFailure::CannotCreate,
                        "its symbolic link cannot be followed (" + systemText(ec.value()) + ")");
    }
    if (!fs::is_regular_file(st)) refuseKind(st, true);
    return target;
}

// A short name of the program's own: ".estlab-" and six letters or
// digits, so that it fits beside any name the file system takes.
std::string temporaryName(std::mt19937& random) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name = ".estlab-";
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    return name;
}

[[noreturn]] void writeFailure(int error) {
    if (error == ENOSPC) throw SaveError(SaveFailure::Full, "there is no room on the disk");
#ifdef EDQUOT
    if (error == EDQUOT) throw SaveError(SaveFailure::Full, "the disk quota is spent");
#endif
    if (error == EFBIG) throw SaveError(SaveFailure::TooLarge, "it would be larger than a file may be here");
    throw SaveError(SaveFailure::WriteFailed, "it could not be written (" + systemText(error) + ")");
}

}  // namespace

#ifndef _WIN32

namespace {

bool noRoom(int error) {
#ifdef EDQUOT
    if (error == EDQUOT) return true;
#endif
    return error == ENOSPC;
}

// While it lives, a write beyond the process's file size limit fails with
// EFBIG instead of ending the process by SIGXFSZ (the signal is sent to the
// writing thread, so blocking it there is enough); a signal it left pending
// is taken before the mask is put back.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        sigemptyset(&signal_);
        sigaddset(&signal_, SIGXFSZ);
        held_ = pthread_sigmask(SIG_BLOCK, &signal_, &previous_) == 0;
    }
    ~FileSizeSignalHeld() {
        if (!held_) return;
#ifndef __EMSCRIPTEN__
        sigset_t pending;
        if (!sigismember(&previous_, SIGXFSZ) && sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ)) {
            const timespec now{};
            sigtimedwait(&signal_, nullptr, &now);
        }
#endif
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t signal_{};
    sigset_t previous_{};
    bool held_ = false;
};

// The temporary file: removed when it goes unless it was renamed.
class Temporary {
public:
    Temporary(const fs::path& folder, mode_t mode) {
        std::random_device device;
        std::mt19937 random(device() ^ static_cast<unsigned>(::getpid()));
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folder / temporaryName(random);
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd_ >= 0) return;
            if (errno != EEXIST) break;
        }
        const int error = errno;
        path_.clear();
        if (noRoom(error)) writeFailure(error);
        throw SaveError(SaveFailure::CannotCreate, "no file can be made in its folder (" + systemText(error) + ")");
    }
    ~Temporary() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }
    // Closes the file, throwing what the close found (a delayed write error).
    void close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) writeFailure(errno);
    }
    void renamed() { path_.clear(); }

private:
    fs::path path_;
    int fd_ = -1;
};

void writeAll(int fd, std::string_view bytes) {
    const FileSizeSignalHeld held;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            writeFailure(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

void SaveWhole(const fs::path& path, std::string_view bytes) {
    const fs::path target = fileToReplace(path);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();

    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // A new file gets the mode any new file gets here (the umask applies);
    // a replaced one is no more open than to its owner until it has the old
    // file's mode.
    Temporary temporary(folder, replacing ? S_IRUSR | S_IWUSR : 0666);
    if (replacing) {
        // Owner first: a change of owner clears the set-id bits.
        if (::fchown(temporary.fd(), old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] const int groupOnly = ::fchown(temporary.fd(), static_cast<uid_t>(-1), old.st_gid);
        }
        // A file system without modes (a FAT memory stick) refuses both:
        // the save goes on with what it gives.
        [[maybe_unused]] const int modeKept = ::fchmod(temporary.fd(), old.st_mode & 07777);
    }
    writeAll(temporary.fd(), bytes);
    if (::fsync(temporary.fd()) != 0 && errno != EINVAL) writeFailure(errno);
    temporary.close();
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) writeFailure(errno);
    temporary.renamed();
    // The rename itself reaches the disk with the folder. It has been made
    // whatever this finds: the new file is in place.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

#else

// Without POSIX's calls: the kinds refused, the short temporary name and
// the rename are kept; the file system's own replace keeps the attributes.
void SaveWhole(const fs::path& path, std::string_view bytes) {
    const fs::path target = fileToReplace(path);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::random_device device;
    std::mt19937 random(device());
    fs::path temporary;
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder / temporaryName(random);
        if (!fs::exists(temporary, ec)) break;
    }
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw SaveError(SaveFailure::CannotCreate, "no file can be made in its folder");
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            throw SaveError(SaveFailure::WriteFailed, "it could not be written (the disk may be full)");
        }
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        writeFailure(ec.value());
    }
}

#endif

}  // namespace estlab
