// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Moodle's offline grading worksheet and its submissions, without any file:
// a worksheet's bytes are read, and the same bytes come back with the
// grade and the feedback comment of each marked participant filled in,
// every other byte (the byte-order mark, the header, the other columns,
// the quoting, the line ends) as the worksheet had it.
//
// The worksheet is the CSV file Moodle's assignment offers as "Download
// grading worksheet": UTF-8, a header line of column names in the course's
// language, one row per participant whose column "Identifier" holds
// "Participant <id>". A submissions download names each file
// `<Full name>_<id>_assignsubmission_file_<name>`, or puts the files into a
// folder `<Full name>_<id>_assignsubmission_file` (README.md, "Marking into
// Moodle").

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace estlab {

// A worksheet that cannot be filled; what() says why in English, naming
// the line or the columns looked for.
class WorksheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest worksheet read: a class's rows take a few hundred bytes each.
inline constexpr std::size_t MaxWorksheetBytes = 16u << 20;
// The most rows and the most columns a worksheet may have.
inline constexpr std::size_t MaxWorksheetRows = 100000;
inline constexpr std::size_t MaxWorksheetColumns = 1000;

// What a submission's path in the download says of its participant.
struct Submission {
    std::string participant;  // the participant's id, as the worksheet's "Identifier" ends
    std::string fullName;     // the name before the id (spaces where the name had '_')
    std::string fileName;     // the file's own name, as the student uploaded it
};

// The participant of a file of a submissions download, from its path
// inside the download ('/' or '\\' between folders): the first part of the
// path named `<Full name>_<id>_assignsubmission_file_<name>` or
// `<Full name>_<id>_assignsubmission_file[_]` (a folder). Nothing for a
// path of any other form (another submission plugin's file among them).
std::optional<Submission> SubmissionOf(std::string_view path);

// Whether a file of a download is a journal: named *.estlab, the ending in
// any case. Other files (a report handed in beside it, an online text) are
// not marked.
bool IsJournalFileName(std::string_view name);

// One row of the worksheet.
struct WorksheetRow {
    std::size_t line = 0;     // the worksheet's line the row begins on (the header is line 1)
    std::string participant;  // the id of its "Identifier"; empty when that is no "Participant <id>"
    std::string identifier;   // the "Identifier" as written
    std::string fullName;     // the "Full name", when the worksheet has that column
    // Whether "Grade can be changed" says no (the grade is locked in Moodle,
    // which then skips it on upload).
    bool gradeLocked = false;
};

struct Worksheet {
    std::vector<WorksheetRow> rows;  // in the worksheet's order
    bool hasFeedbackColumn = false;  // whether "Feedback comments" is among the columns
};

// Reads a worksheet's rows. Throws WorksheetError for bytes that are not
// UTF-8, too large, a quote left open, or a header without the columns
// "Identifier", "Grade", "Maximum grade" and "Last modified (grade)" (in
// English or in Russian), saying which names were looked for.
Worksheet ReadWorksheet(std::string_view bytes);

// What marking found for one participant.
struct WorksheetMark {
    std::string participant;  // the id, as SubmissionOf gives it
    std::string file;         // the journal's name, as the feedback may name it
    double score = 0;         // 0 to 1
    std::string feedback;     // plain text, lines separated by '\n'
};

struct FilledWorksheet {
    std::string bytes;  // the worksheet, filled
    // The rows no mark was given for, in the worksheet's order.
    std::vector<WorksheetRow> rowsWithoutMark;
    // The marks whose participant has no row: their places in the marks
    // given, in that order.
    std::vector<std::size_t> marksWithoutRow;
    // The rows a mark was given for but that could not be filled, each with
    // why (their bytes are left as they were).
    struct Unfilled {
        WorksheetRow row;
        std::string reason;
    };
    std::vector<Unfilled> rowsNotFilled;
    // The rows filled whose grade Moodle will not take (gradeLocked).
    std::vector<WorksheetRow> rowsLocked;
    // The marks set aside because the same participant had a better one
    // (or an equal one given before it): their places in the marks given.
    std::vector<std::size_t> marksSetAside;
};

// The worksheet with, in each row of a marked participant, "Grade" set to
// the score times the row's "Maximum grade", in the number form of that
// maximum (its decimal sign and its count of decimals, rounded half away
// from zero), and "Feedback comments" (when the worksheet has it) set to
// the feedback as Moodle's comment editor keeps it (HTML: the text
// escaped, its lines joined by <br>). Of several marks of one participant
// the highest score is taken (the first of equal ones), and its feedback
// says how many journals were handed in. The companion gives the marks in
// the byte order of the journals' paths in the download; an edition that
// does the same fills the same bytes. Throws WorksheetError as
// ReadWorksheet, and std::invalid_argument for a score outside 0 to 1.
FilledWorksheet FillWorksheet(std::string_view bytes, const std::vector<WorksheetMark>& marks);

}  // namespace estlab
