// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a program (estlab-cli, estlab) as a child process and collects what
// it printed.

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace clitest {

struct Outcome {
    int status = -1;  // exit status; -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

// A folder of its own for each test process (tests may run side by side),
// removed when the process ends.
class ScratchDir {
public:
    ScratchDir()
        : path_(std::filesystem::temp_directory_path() / ("estlab-cli-test-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline const std::filesystem::path& scratchDir() {
    static const ScratchDir dir;
    return dir.path();
}

inline std::filesystem::path scratchFile(const std::string& stem) {
    static std::atomic<int> counter{0};
    return scratchDir() / (stem + "-" + std::to_string(counter++));
}

inline std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// How the child is started, beyond its arguments.
struct Setting {
    std::vector<std::string> unset;                          // environment variables removed
    std::vector<std::pair<std::string, std::string>> set;   // and set
    std::optional<rlim_t> stackBytes;                        // a smaller stack limit
    std::string stdoutPath;                                  // standard output there (/dev/full)
    std::optional<rlim_t> fileBytes;                         // a limit on the size of the files it writes
    std::optional<uid_t> user;                               // run as this user and group (from root)
};

// Runs `program` with `args`, without the environment variables named in
// `unset`; a run still going after `seconds` is ended by its alarm and
// reported with status -1, so a program that blocks fails the test instead
// of hanging it.
inline Outcome runProgram(std::string program, const std::vector<std::string>& args, unsigned seconds,
                          const Setting& setting) {
    const auto outPath = scratchFile("stdout");
    const auto errPath = scratchFile("stderr");
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = setting.stdoutPath.empty() ? ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                                   : ::open(setting.stdoutPath.c_str(), O_WRONLY);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (const std::string& name : setting.unset) ::unsetenv(name.c_str());
        for (const auto& [name, value] : setting.set) ::setenv(name.c_str(), value.c_str(), 1);
        if (setting.stackBytes) {
            const rlimit limit{*setting.stackBytes, *setting.stackBytes};
            if (::setrlimit(RLIMIT_STACK, &limit) != 0) ::_exit(126);
        }
        if (setting.fileBytes) {
            const rlimit limit{*setting.fileBytes, *setting.fileBytes};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        if (setting.user &&
            (::setgroups(0, nullptr) != 0 || ::setgid(*setting.user) != 0 || ::setuid(*setting.user) != 0)) {
            ::_exit(126);
        }
        ::alarm(seconds);  // kept across execv
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    if (::waitpid(pid, &wstatus, 0) != pid) throw std::runtime_error("waitpid failed");
    Outcome o;
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    o.out = readAll(outPath);
    o.err = readAll(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return o;
}

inline Outcome runProgram(std::string program, const std::vector<std::string>& args, unsigned seconds = 60,
                          const std::vector<std::string>& unset = {}) {
    return runProgram(std::move(program), args, seconds, Setting{unset, {}, {}, {}, {}, {}});
}

#ifdef ESTLAB_CLI_PATH
inline Outcome runCli(const std::vector<std::string>& args, unsigned seconds = 60) {
    return runProgram(ESTLAB_CLI_PATH, args, seconds);
}
#endif

}  // namespace clitest
