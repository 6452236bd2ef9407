// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The teacher's side of the browser edition behind strings, as WebBench is
// the student's: answer keys of a list of variants and the marking of the
// students' journals, made by the same core functions as `estlab-cli key`
// and `estlab-cli mark`, so that the page hands over the same bytes.
//
// The files the page writes name the program as the companion's do
// (TeacherProgram): a key or a marking made in the page and one made by
// estlab-cli are the same file, byte for byte.
//
// Requests are one JSON object on one line (core/jsonline.h) of texts, as
// the teacher typed them: {"variants":"1-30","N":"16","M":"256","step":"1",
// "beta":"0,8","tau":"10"} (a list left out keeps the bench's start-up
// text, core/benchlists.h). A text the program would refuse is answered
// {"ok":false,"field":…,"message":…}: the field (variants, N, M, step,
// beta, tau) and a message for the teacher, in the bench's words for the
// same texts (core/refusal.h); a request that is not such an object
// {"ok":false,"error":…}, for the page's developer.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace estlab {

struct JournalToMark;
struct MarkedFile;

// How the key's and the marking's files name the program.
std::string TeacherProgram();

class WebTeacher {
public:
    explicit WebTeacher(std::filesystem::path coefficientDir);

    // The key of the variants: {"ok":true,"csv":…}, the file of
    // `estlab-cli key --format csv` for the same texts (the byte-order mark
    // first), which the page shows as a table and saves.
    std::string keys(std::string_view request) const;

    // The journals to mark, one call each, with their names and bytes as
    // read, and where a submissions download holds each (its path inside
    // the zip; empty: `name`), which tells whose it is (SubmissionOf);
    // clearJournals() forgets them.
    void addJournal(std::string name, std::string bytes, std::string pathInDownload = {});
    void clearJournals();
    std::size_t journalCount() const { return journals_.size(); }
    // The marking profile's file (core/markingprofile.h), as `estlab-cli
    // mark --profile FILE` reads it; an empty name: the default profile, the
    // lab manual's procedure.
    void setProfile(std::string name, std::string bytes);
    // Moodle's grading worksheet (core/worksheet.h) to fill from the
    // marking; an empty name: none.
    void setWorksheet(std::string name, std::string bytes);

    // The default profile's text, for a teacher to start one of their own.
    static std::string defaultProfile();

    // Marks the journals added, in their order, with the profile set,
    // against the key of the request's texts (as keys(), without
    // "variants"): {"ok":true,
    // "files":F,"refused":R} (the files marked, and those refused), the
    // CSV table then in markCsv(), the file of `estlab-cli mark --format
    // csv` for the same files. A key that cannot be worked out answers
    // {"ok":false,"message":…} as estlab-cli fails, a profile that cannot be
    // read {"ok":false,"field":"profile","message":…} with its line.
    // With a worksheet, the journals named as Moodle's submissions are
    // graded into it as `estlab-cli mark --worksheet` grades them (each
    // one's score and feedback, core/marking.h) and the answer adds
    // "worksheet": {"notSubmissions":[…] (journals not so named, not
    // graded), "withoutJournal":[…] (rows no journal was handed in for),
    // "notFilled":[…] (rows that could not be filled, with why),
    // "withoutRow":[…] (journals of participants without a row),
    // "setAside":[…] (a participant's journals graded lower than another),
    // "feedbackColumn":…}; the filled worksheet then in markWorksheet(). A
    // worksheet that cannot be filled answers {"ok":false,"field":
    // "worksheet","message":…}.
    std::string mark(std::string_view request);
    const std::string& markCsv() const { return markCsv_; }
    const std::string& markWorksheet() const { return worksheetOut_; }

private:
    std::string fillWorksheet(const std::vector<JournalToMark>& journals, const std::vector<MarkedFile>& files);

    struct Journal {
        std::string name;
        std::string bytes;
        std::string path;  // inside a submissions download
    };
    std::filesystem::path coefficientDir_;
    std::vector<Journal> journals_;
    Journal profile_;
    std::string markCsv_;
    Journal worksheet_;
    std::string worksheetOut_;
};

}  // namespace estlab
