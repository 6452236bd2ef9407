// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The companion's side of marking (core/marking.h): the journals read from
// their files.

#include <filesystem>

#include "core/answerkey.h"
#include "core/marking.h"

namespace estlab::cli {

// Reads the journal at `path` and marks it (MarkJournal), named as given; a
// file that cannot be read gets its row with the reader's reason. Throws as
// MarkJournal.
MarkedFile MarkJournalFile(const std::filesystem::path& path, const AnswerKeyParameters& p, const KeyOfVariant& keyOf,
                           const std::filesystem::path& coefficientDir);

}  // namespace estlab::cli
