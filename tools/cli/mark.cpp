// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/mark.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "core/journalfile.h"

namespace estlab::cli {

MarkedFile MarkJournalFile(const std::filesystem::path& path, const AnswerKeyParameters& p, const KeyOfVariant& keyOf,
                           const std::filesystem::path& coefficientDir, const MarkingProfile& profile) {
    const std::u8string given = path.u8string();
    const std::string name(given.begin(), given.end());
    std::string bytes;
    try {
        bytes = ReadJournalFileBytes(path);
    } catch (const JournalError& e) {
        MarkedFile file;
        file.name = name;
        file.refused = e.what();
        return file;
    }
    return MarkJournal(name, bytes, p, keyOf, coefficientDir, profile);
}

std::vector<MarkOutcome> MarkJournalFiles(const std::vector<std::filesystem::path>& paths,
                                          const AnswerKeyParameters& p, const KeyOfVariant& keyOf,
                                          const std::filesystem::path& coefficientDir,
                                          const MarkingProfile& profile, int jobs) {
    std::vector<MarkOutcome> outcomes(paths.size());
    std::atomic<std::size_t> next{0};
    // Each worker takes the next file not yet taken, so a long journal holds
    // up only its own worker.
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            try {
                outcomes[i].file = MarkJournalFile(paths[i], p, keyOf, coefficientDir, profile);
            } catch (...) {
                outcomes[i].error = std::current_exception();
            }
        }
    };
#if defined(__EMSCRIPTEN__)
    // Built without threads: one after the other.
    (void)jobs;
    work();
#else
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), paths.size());
    {
        std::vector<std::jthread> threads;
        if (workers > 1) threads.reserve(workers - 1);
        for (std::size_t t = 1; t < workers; ++t) threads.emplace_back(work);
        work();
    }
#endif
    return outcomes;
}

int MarkJobsOfMachine() {
#if defined(__EMSCRIPTEN__)
    return 1;
#else
#if defined(__linux__)
    // The processors the process may run on (taskset), not all the machine has.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
#endif
}

}  // namespace estlab::cli
