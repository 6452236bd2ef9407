// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The companion's side of marking (core/marking.h): the journals read from
// their files, marked on every processor.

#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/answerkey.h"
#include "core/marking.h"

namespace estlab::cli {

// Reads the journal at `path` and marks it (MarkJournal), named as given; a
// file that cannot be read gets its row with the reader's reason. Throws as
// MarkJournal.
MarkedFile MarkJournalFile(const std::filesystem::path& path, const AnswerKeyParameters& p, const KeyOfVariant& keyOf,
                           const std::filesystem::path& coefficientDir,
                           const MarkingProfile& profile = DefaultMarkingProfile());

// One file's marking: its row, or what MarkJournalFile threw.
struct MarkOutcome {
    std::optional<MarkedFile> file;
    std::exception_ptr error;
};

// MarkJournalFile of each of `paths`, `jobs` at a time (each journal is
// replayed on a bench of its own), the outcomes in the order of `paths`:
// the same as one after the other. `keyOf` must be safe to call from
// several threads at once.
std::vector<MarkOutcome> MarkJournalFiles(const std::vector<std::filesystem::path>& paths,
                                          const AnswerKeyParameters& p, const KeyOfVariant& keyOf,
                                          const std::filesystem::path& coefficientDir,
                                          const MarkingProfile& profile, int jobs);

// How many journals to mark at once by default: the processors this process
// may run on (one where there are no threads, as in WebAssembly).
int MarkJobsOfMachine();

}  // namespace estlab::cli
