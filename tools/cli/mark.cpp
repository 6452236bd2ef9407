// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/mark.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace estlab::cli {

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
