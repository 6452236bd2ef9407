// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// mark --worksheet: the journals of a Moodle assignment's submissions
// download, given as its zip archive, the folder it was unpacked into, or
// journal files named as the download names them; each marked, and the
// grading worksheet filled from the marks (core/worksheet.h).

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/marking.h"
#include "core/worksheet.h"

namespace estlab::cli {

// A submissions download that cannot be read as a whole; what() names it
// and says why.
class SubmissionsRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A journal of the download: as the reports name it (the file's path, or
// "ARCHIVE/ENTRY"), whose it is when its path is named as Moodle names
// submissions, and its bytes (read throws std::exception saying why they
// cannot be read).
using SubmittedJournal = JournalToMark;

struct Submissions {
    // The journals (files named *.estlab), ordered by their names, so that
    // an archive and the folder it unpacks into give the same.
    std::vector<SubmittedJournal> journals;
    // The other files, by name: not marked.
    std::vector<std::string> others;
};

// The journals of each archive, folder or file given, in that order.
// Throws SubmissionsRefused for an archive the zip reader refuses, a folder
// of more files than a download may hold, or a name that is none of them.
Submissions FindSubmissions(const std::vector<std::filesystem::path>& given);

// Marks every journal of `submissions` with `markOne` (which throws only
// what must stop the whole marking: the first such, in the journals' order,
// is thrown again), `jobs` journals at a time (markOne must then be safe to
// call from several threads), fills the worksheet `worksheet` from the marks
// (each journal's score and MarkFeedback) and writes it to `out`; says on `err` what was not marked or not filled.
// Returns whether every journal marked was trusted. The bytes written are
// the same for any `jobs`.
bool MarkIntoWorksheet(const Submissions& submissions, const std::string& worksheet,
                       const std::function<MarkedFile(const std::string& name, const std::string& bytes)>& markOne,
                       int jobs, std::ostream& out, std::ostream& err);

}  // namespace estlab::cli
