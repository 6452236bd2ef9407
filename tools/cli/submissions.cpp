// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/submissions.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <fstream>
#include <system_error>

#include "core/errors.h"
#include "core/journalfile.h"
#include "core/textfile.h"
#include "tools/cli/shown.h"
#ifdef ESTLAB_ZIP
#include "tools/cli/zipfile.h"
#endif

namespace estlab::cli {

namespace fs = std::filesystem;

namespace {

// The most files a folder given may hold, as many as an archive's entries.
constexpr std::size_t kMaxFolderFiles = 20000;

// Uses '/' between folders on every system, so names from a folder look like those inside an
// archive. The copy is needed because a u8string does not convert to a std::string.
std::string utf8(const fs::path& p) {
    const std::u8string s = p.generic_u8string();
    return std::string(s.begin(), s.end());
}

// Runs only when a journal's read is called, so listing a download keeps no journal's bytes in
// memory.
std::string fileBytes(const fs::path& path) {
    std::ifstream in = OpenRegularFile(path, MaxJournalFileBytes);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ProcError("it could not be read");
    return bytes;
}

// Sorts one file into journals or others by its name alone, without opening it. `name` is what
// messages show; `pathInDownload` is what SubmissionOf looks at to tell whose journal it is. When
// that gives nothing the journal is still listed, and MarkIntoWorksheet reports it and leaves it
// out.
void addFile(Submissions& s, const std::string& name, const std::string& pathInDownload,
             std::function<std::string()> read) {
    if (!IsJournalFileName(name)) {
        s.others.push_back(name);
        return;
    }
    s.journals.push_back({name, SubmissionOf(pathInDownload), std::move(read)});
}

// Collects the regular files at any depth, then adds them in sorted order, because the iterator
// promises no order of its own.
void addFolder(Submissions& s, const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are not followed: a download holds none.
        const fs::file_status st = it->symlink_status(ec);
        if (ec || !fs::is_regular_file(st)) continue;
        // Checked before the file is added, so a folder of exactly 20000 files passes and the next
        // one refuses it. Files of every kind count, not only journals.
        if (files.size() == kMaxFolderFiles) {
            throw SubmissionsRefused("'" + ShownWhole(utf8(folder)) + "' holds more than " +
                                     std::to_string(kMaxFolderFiles) + " files, more than a submissions download");
        }
        files.push_back(it->path());
    }
    // Set when the folder could not be opened or the walk broke off; a partial list is refused so
    // that no journal goes missing unnoticed.
    if (ec) throw SubmissionsRefused("'" + ShownWhole(utf8(folder)) + "' cannot be read: " + ec.message());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        // The reports get the path with the folder in front, while the owner is looked up in the
        // path below the folder. The lambda holds its own copy of the path, as `files` is gone
        // when it runs.
        addFile(s, utf8(f), utf8(f.lexically_relative(folder)), [f] { return fileBytes(f); });
    }
}

#ifdef ESTLAB_ZIP
void addArchive(Submissions& s, const fs::path& path) {
    std::shared_ptr<ZipArchive> zip;
    try {
        // The filter tells the archive which entries count towards its limit on total bytes; it
        // captures nothing because the constructor takes a plain function pointer.
        zip = std::make_shared<ZipArchive>(path, ZipBounds{},
                                           [](const std::string& name) { return IsJournalFileName(name); });
    } catch (const ZipError& e) {
        throw SubmissionsRefused("'" + ShownWhole(utf8(path)) + "': " + e.what());
    }
    // One lock for each archive, shared by the readers of all its entries, since journals may be
    // marked on several threads at once.
    const auto lock = std::make_shared<std::mutex>();
    // These point into the archive's own list, which stays unchanged once the archive is
    // constructed.
    std::vector<const ZipEntry*> entries;
    for (const ZipEntry& e : zip->entries()) {
        if (!e.folder) entries.push_back(&e);
    }
    std::sort(entries.begin(), entries.end(), [](const ZipEntry* a, const ZipEntry* b) { return a->name < b->name; });
    for (const ZipEntry* e : entries) {
        // libzip reads one entry at a time.
        addFile(s, utf8(path) + "/" + e->name, e->name, [zip, e, lock] {
            const std::lock_guard hold(*lock);
            return zip->read(*e);
        });
    }
}
#endif

// Each participant's count of journals and the first line of a feedback.
std::string participantText(const WorksheetRow& row) {
    std::string text = "line " + std::to_string(row.line) + " (" + ShownWhole(row.identifier);
    if (!row.fullName.empty()) text += ", " + ShownWhole(row.fullName);
    return text + ")";
}

}  // namespace

// Results follow the order of `given`; sorting happens only within one folder or archive, and a
// path given twice is listed twice.
Submissions FindSubmissions(const std::vector<fs::path>& given) {
    Submissions s;
    for (const fs::path& p : given) {
        std::error_code ec;
        // Follows links, unlike the walk inside a folder. A path that does not exist or cannot be
        // examined is neither kind below and ends in the refusal.
        const fs::file_status st = fs::status(p, ec);
        if (fs::is_directory(st)) {
            addFolder(s, p);
            continue;
        }
        if (!fs::is_regular_file(st)) {
            throw SubmissionsRefused("'" + ShownWhole(utf8(p)) + "' is no file or folder");
        }
#ifdef ESTLAB_ZIP
        // Decided by the file's first bytes, not its extension, so a renamed archive is still
        // opened as one.
        if (IsZipFile(p)) {
            addArchive(s, p);
            continue;
        }
#else
        if (p.extension() == ".zip") {
            throw SubmissionsRefused("'" + ShownWhole(utf8(p)) +
                                     "': this estlab-cli reads no zip archive; give the folder it unpacks into");
        }
#endif
        // The whole path as given: a folder of the download may be part of it.
        addFile(s, utf8(p), utf8(p), [p] { return fileBytes(p); });
    }
    return s;
}

// Works in stages: report what is left out, mark the rest, report refusals, fill the worksheet,
// report the gaps, and write the worksheet last. If the marking is stopped, the exception leaves
// before anything reaches `out`.
bool MarkIntoWorksheet(const Submissions& submissions, const std::string& worksheet,
                       const std::function<MarkedFile(const std::string& name, const std::string& bytes)>& markOne,
                       int jobs, std::ostream& out, std::ostream& err) {
    for (const std::string& other : submissions.others) {
        err << "estlab-cli: mark: '" << ShownWhole(other) << "' is no journal (*.estlab): not marked\n";
    }
    // From here on positions refer to this list, not to submissions.journals.
    std::vector<JournalToMark> marked;
    for (const SubmittedJournal& j : submissions.journals) {
        if (j.submission) {
            marked.push_back(j);
        } else {
            err << "estlab-cli: mark: '" << ShownWhole(j.name)
                << "' is not named as a Moodle submission (FULL NAME_ID_assignsubmission_file_NAME): not marked\n";
        }
    }
    // Each journal marked on a bench of its own, `jobs` at a time; the rows
    // in the journals' order, so the worksheet is that of one after another.
    const MarkedJournals m = MarkEachJournal(marked, markOne, jobs);
    // Only a refused journal makes the result false; files that were never marked and rows left
    // unfilled are reported but do not change it.
    bool trusted = true;
    for (const MarkedFile& file : m.files) {
        if (!file.refused.empty()) {
            trusted = false;
            err << "estlab-cli: mark: refused: " << ShownWhole(file.refused) << "\n";
        }
    }
    // What stops the whole marking, as the first journal it stopped met it.
    if (m.stop) std::rethrow_exception(m.stop);
    const WorksheetOfMarks w = FillWorksheetFromMarks(worksheet, marked, m.files);
    const FilledWorksheet& filled = w.filled;
    if (!w.feedbackColumn) {
        err << "estlab-cli: mark: the worksheet has no column \"Feedback comments\": only the grades are filled\n";
    }
    for (const WorksheetRow& row : filled.rowsWithoutMark) {
        err << "estlab-cli: mark: the worksheet's " << participantText(row) << ": no journal handed in\n";
    }
    for (const WorksheetRow& row : filled.rowsLocked) {
        err << "estlab-cli: mark: the worksheet's " << participantText(row)
            << ": the grade is locked in Moodle (\"Grade can be changed\": no), which will not take it\n";
    }
    for (const FilledWorksheet::Unfilled& u : filled.rowsNotFilled) {
        err << "estlab-cli: mark: the worksheet's " << participantText(u.row) << " is not filled: " << u.reason << "\n";
    }
    for (const std::size_t k : filled.marksWithoutRow) {
        // `k` counts marks, not journals, so journalOfMark leads back to the journal's place in
        // `marked` and thus to its name.
        err << "estlab-cli: mark: '" << ShownWhole(marked[w.journalOfMark[k]].name)
            << "': the worksheet has no row of participant " << w.marks[k].participant << "\n";
    }
    for (const std::size_t k : filled.marksSetAside) {
        err << "estlab-cli: mark: '" << ShownWhole(marked[w.journalOfMark[k]].name) << "': participant "
            << w.marks[k].participant
            << " handed in a journal marked higher (or as high, before it): this one is not graded\n";
    }
    out << filled.bytes;
    return trusted;
}

}  // namespace estlab::cli
