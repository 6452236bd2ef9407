// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The companion's side of marking (core/marking.h: MarkJournals marks the
// journals it reads, on every processor).

namespace estlab::cli {

// How many journals to mark at once by default: the processors this process
// may run on (one where there are no threads, as in WebAssembly).
int MarkJobsOfMachine();

}  // namespace estlab::cli
