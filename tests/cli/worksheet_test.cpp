// SPDX-License-Identifier: GPL-3.0-or-later
// estlab-cli mark --worksheet run as a process: a Moodle assignment's
// submissions download, as its zip, its folder or its files, marked into
// the grading worksheet, and the worksheets and archives it refuses.

#include <gtest/gtest.h>
#include <zip.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/process.h"
#include "core/session.h"
#include "tools/cli/submissions.h"

using clitest::Outcome;
using clitest::runCli;
namespace fs = std::filesystem;

namespace {

// A Russian course's worksheet as Moodle writes it (byte-order mark, ','
// between fields, fields with blanks quoted, '\n', «Участник<id>»).
const std::string kHeader =
    "\xEF\xBB\xBF"
    "Идентификатор,\"Полное имя\",\"Адрес электронной почты\",Состояние,Оценка,\"Максимальная оценка\","
    "\"Оценка может быть изменена\",\"Последнее изменение (ответ)\",\"Последнее изменение (оценка)\","
    "\"Отзыв в виде комментария\"\n";
// A row is kept in two pieces around its empty grade, so a test can find what was put between
// them. The feedback is the last column, so it follows the second piece up to the line's end.
// Пётр's row is whole, since nothing in it may change.
const std::string kIvan = "Участник2001,\"Иван Петров\",ivan@example.org,\"Отправлено для оценивания\",";
const std::string kIvanAfterGrade = ",\"10,0\",Да,\"воскресенье, 3 января 2027, 10:15\",-,";
const std::string kMaria = "Участник2002,\"Мария Сидорова\",maria@example.org,\"Отправлено для оценивания\",";
const std::string kMariaAfterGrade = ",\"10,0\",Да,\"воскресенье, 3 января 2027, 10:20\",-,";
const std::string kPetr = "Участник2003,\"Пётр Смирнов\",petr@example.org,\"Не представлено\",,\"10,0\",Да,-,-,\n";
const std::string kWorksheet =
    kHeader + kIvan + kIvanAfterGrade + "\n" + kMaria + kMariaAfterGrade + "\n" + kPetr;

// The stream is a temporary, closed at the end of its statement, so the bytes are in the file
// before the path is handed to a child process. The parent folder is made first because callers
// pass paths in folders that do not exist yet.
fs::path writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Has the tool itself make the journal, so its contents are what a student's run would save. It
// throws instead of using an assertion because it must return a value; gtest reports the exception
// as the calling test's failure.
std::string journalOf(const std::vector<std::string>& args) {
    const fs::path path = clitest::scratchFile("journal.estlab");
    const Outcome o = runCli([&] {
        std::vector<std::string> a = args;
        a.push_back("--save");
        a.push_back(path.string());
        return a;
    }());
    if (o.status != 0) throw std::runtime_error("a journal could not be made: " + o.err);
    return clitest::readAll(path);
}

// The download: Иван's journal in a folder of his, Мария's two in the form
// of one folder of all files (one edited), a report beside them, a journal
// of someone not in the worksheet.
struct Download {
    std::vector<std::pair<std::string, std::string>> files;  // path inside, bytes
};

// The number after the name ties a file to its row: 2001 in the path belongs to Участник2001. 2099
// has no row, which gives the test a submission nobody in the worksheet owns.
Download classDownload() {
    std::string edited = journalOf({"--variant", "125", "average"});
    const std::size_t at = edited.find("\"sko\":");
    // The key with its quotes and colon takes six characters, so at + 8 is the third character
    // after the colon. It becomes 9, or 8 where it was 9 already, so the byte differs from the
    // saved one in either case.
    edited[at + 8] = edited[at + 8] == '9' ? '8' : '9';
    return Download{{
        {"Иван Петров_2001_assignsubmission_file/лаба.estlab", journalOf({"--variant", "7", "average"})},
        {"Иван Петров_2001_assignsubmission_file/отчёт.pdf", "%PDF-1.4"},
        {"Мария Сидорова_2002_assignsubmission_file_a.estlab", journalOf({"--variant", "125", "average"})},
        {"Мария Сидорова_2002_assignsubmission_file_b.estlab", edited},
        {"Гость_2099_assignsubmission_file_x.estlab", journalOf({"--variant", "3", "average"})},
    }};
}

// The counter of scratchFile comes after the stem, so the path ends in ".zip-" and a number. The
// tool therefore has to know the archive by something other than a ".zip" ending.
fs::path zipOf(const Download& d, const std::string& stem) {
    const fs::path path = clitest::scratchFile(stem + ".zip");
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) throw std::runtime_error("zip_open");
    for (const auto& [name, bytes] : d.files) {
        // The last argument 0 leaves the buffer with the caller, and libzip does not copy it. The
        // bytes are read when the archive is closed, so d must outlive zip_close; a temporary
        // string here would dangle.
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) throw std::runtime_error("zip_file_add");
    }
    // The archive is written to disk here, so a full disk or an unreadable source shows up at this
    // call and not at the additions above.
    if (zip_close(z) != 0) throw std::runtime_error("zip_close");
    return path;
}

// The filled worksheet comes back as the child's standard output and the remarks as its standard
// error. The time limit is twice runCli's default of 60 seconds, as one run marks several
// journals.
Outcome markInto(const fs::path& worksheet, const std::vector<std::string>& submissions) {
    std::vector<std::string> args = {"mark", "--worksheet", worksheet.string(), "--n", "16", "--m", "256"};
    args.insert(args.end(), submissions.begin(), submissions.end());
    return runCli(args, 120);
}

// The grade and the feedback of a filled row, or nothing when the row is
// not as it was around them.
struct Filled {
    // Both are the raw bytes of the CSV fields, with their quotes if they have them.
    std::string grade, feedback;
};
std::optional<Filled> filledRow(const std::string& line, const std::string& before, const std::string& between) {
    if (!line.starts_with(before)) return std::nullopt;
    // The search starts after the prefix, and the text sought is long enough not to match inside
    // the grade. For a grade of "10,0" in quotes, the comma within it is followed by 0, not by the
    // quote that opens the maximum, so the match falls on the separator after the grade.
    const std::size_t gradeEnd = line.find(between, before.size());
    if (gradeEnd == std::string::npos) return std::nullopt;
    return Filled{line.substr(before.size(), gradeEnd - before.size()), line.substr(gradeEnd + between.size())};
}

// A final line break adds no empty line: "a\nb\n" and "a\nb" both give two. A break inside a
// quoted field would split the row as well, so the count of three asserted below also requires
// feedback on one line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Without a further line break, end is npos and the count is huge; substr cuts it to the
        // rest of the text, and the loop then ends.
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

TEST(CliWorksheet, ADownloadIsMarkedIntoTheWorksheetAlikeAsZipFolderOrFiles) {
    const Download d = classDownload();
    const fs::path worksheet = writeFile(clitest::scratchFile("grades") / "grades.csv", kWorksheet);
    const fs::path zip = zipOf(d, "submissions");
    const fs::path folder = clitest::scratchFile("unpacked");
    std::vector<std::string> files;
    // The inner folders are kept on disk. лаба.estlab says nothing of its owner by itself, so with
    // single files, too, the participant has to come from the folder in the path.
    for (const auto& [name, bytes] : d.files) files.push_back(writeFile(folder / name, bytes).string());

    const Outcome ofZip = markInto(worksheet, {zip.string()});
    const Outcome ofFolder = markInto(worksheet, {folder.string()});
    const Outcome ofFiles = markInto(worksheet, files);
    // Мария's edited journal is refused: the status says so.
    for (const Outcome* o : {&ofZip, &ofFolder, &ofFiles}) EXPECT_EQ(o->status, 65) << o->err;
    EXPECT_EQ(ofFolder.out, ofZip.out);
    EXPECT_EQ(ofFiles.out, ofZip.out);

    // Only Иван's and Мария's grade and feedback changed.
    ASSERT_TRUE(ofZip.out.starts_with(kHeader)) << ofZip.out;
    const std::vector<std::string> lines = linesOf(ofZip.out.substr(kHeader.size()));
    // Fatal, because the lines are indexed next; the same goes for the check of ivan and maria
    // before they are dereferenced.
    ASSERT_EQ(lines.size(), 3u) << ofZip.out;
    const auto ivan = filledRow(lines[0], kIvan, kIvanAfterGrade);
    const auto maria = filledRow(lines[1], kMaria, kMariaAfterGrade);
    ASSERT_TRUE(ivan && maria) << ofZip.out;
    // Who handed in nothing keeps an empty grade, not a zero. The line break is added back because
    // linesOf drops it.
    EXPECT_EQ(lines[2] + "\n", kPetr);
    // In the maximum's form: a decimal comma, quoted, one decimal.
    const auto inTheMaximumsForm = [](const std::string& grade) {
        // The full mark is one digit longer, six characters with its quotes, so it is compared
        // whole. Other grades have five, as in "7,5": quote, digit, comma, digit, quote. The size
        // is tested first so that the indexes stay within the text.
        if (grade == "\"10,0\"") return true;
        return grade.size() == 5 && grade[0] == '"' && std::isdigit(static_cast<unsigned char>(grade[1])) &&
               grade[2] == ',' && std::isdigit(static_cast<unsigned char>(grade[3])) && grade[4] == '"';
    };
    EXPECT_TRUE(inTheMaximumsForm(ivan->grade)) << ivan->grade;
    EXPECT_TRUE(inTheMaximumsForm(maria->grade)) << maria->grade;
    EXPECT_FALSE(ivan->feedback.empty());
    // Мария handed in two: the feedback says which counted.
    EXPECT_NE(maria->feedback.find("Сдано журналов: 2"), std::string::npos) << maria->feedback;

    for (const char* said : {"line 4 (Участник2003, Пётр Смирнов): no journal handed in",
                             "Гость_2099_assignsubmission_file_x.estlab': the worksheet has no row of participant 2099",
                             "отчёт.pdf' is no journal (*.estlab): not marked",
                             "refused: "}) {
        EXPECT_NE(ofZip.err.find(said), std::string::npos) << said << "\n" << ofZip.err;
        EXPECT_NE(ofFolder.err.find(said), std::string::npos) << said << "\n" << ofFolder.err;
    }
}

TEST(CliWorksheet, WhatCannotBeFilledIsRefusedSayingWhy) {
    const std::string journal = journalOf({"--variant", "7", "average"});
    const fs::path good = writeFile(clitest::scratchFile("ok") / "Иван Петров_2001_assignsubmission_file_l.estlab",
                                    journal);
    const fs::path worksheet = writeFile(clitest::scratchFile("grades.csv"), kWorksheet);
    const fs::path noMaximum = writeFile(clitest::scratchFile("nomax.csv"), "Identifier,Grade,Last modified (grade)\n");
    // An archive whose entry would be written outside the folder.
    const fs::path climbing = zipOf(Download{{{"../Иван Петров_2001_assignsubmission_file_l.estlab", journal}}},
                                    "climbing");
    // The text in said is a part of standard error, not the whole of it.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    // Status 64 means that nothing was marked, whereas 65 in the test above came with a filled
    // worksheet and one refused journal.
    const std::vector<Case> cases = {
        {{"mark", "--worksheet", noMaximum.string(), good.string()}, 64,
         "no column \"Maximum grade\" (looked for \"Maximum grade\", \"Maximum Grade\", \"Максимальная оценка\")"},
        {{"mark", "--worksheet", (clitest::scratchDir() / "none.csv").string(), good.string()}, 64,
         "--worksheet: cannot open '"},
        {{"mark", "--worksheet", worksheet.string(), climbing.string()}, 64,
         "names a file outside the archive's folder"},
        {{"mark", "--worksheet", worksheet.string(), (clitest::scratchDir() / "none.zip").string()}, 64,
         "is no file or folder"},
        {{"mark", "--worksheet", worksheet.string(), "--format", "csv", good.string()}, 64,
         "--format is not for --worksheet"},
        {{"--worksheet", worksheet.string(), "average"}, 64, "--worksheet belongs to mark"},
    };
    for (const Case& c : cases) {
        const Outcome o = runCli(c.args);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_NE(o.err.find(c.said), std::string::npos) << c.said << "\n" << o.err;
        // Standard output is the worksheet itself, so a refusal must leave it empty; otherwise a
        // redirected run would leave a file that looks like a result.
        EXPECT_TRUE(o.out.empty()) << o.out;
    }
    // A journal not named as a submission is told and left out.
    const fs::path plain = writeFile(clitest::scratchFile("plain") / "lab.estlab", journal);
    // Neither lab.estlab nor its folder carries a participant's number. Leaving it out does not
    // count as a refusal: the status stays 0 and Иван's journal beside it still fills his row.
    const Outcome o = runCli({"mark", "--worksheet", worksheet.string(), plain.string(), good.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("lab.estlab' is not named as a Moodle submission"), std::string::npos) << o.err;
    EXPECT_NE(o.out, kWorksheet);
}

// Marked several at a time, the worksheet and the report are those of one
// after another, and what stops all is what stopped the first journal.
TEST(CliWorksheet, MarkingAtOnceGivesWhatOneAfterAnotherGives) {
    using namespace estlab;
    std::string sheet = "Identifier,Grade,Maximum grade,Last modified (grade),Feedback comments\n";
    cli::Submissions s;
    for (int k = 0; k < 40; ++k) {
        // Journals 30 to 39 get the numbers 100 to 109 again, while rows are added for the first
        // thirty alone, so each participant has one row.
        const std::string id = std::to_string(100 + k % 30);  // ten hand in two
        if (k < 30) sheet += "Participant " + id + ",,10,-,\n";
        const std::string name = "Student_" + id + "_assignsubmission_file_" + std::to_string(k) + ".estlab";
        // The reader is called after this loop has ended, so k is captured by value. It fails for
        // 3, 10, 17, 24, 31 and 38; the others return their number as text, from which markOne
        // recovers k.
        s.journals.push_back({name, SubmissionOf(name), [k] {
                                  if (k % 7 == 3) throw std::runtime_error("unreadable");
                                  return std::to_string(k);
                              }});
    }
    // A journal's row by its bytes, slower for some so that threads overtake.
    auto markOne = [](const std::string& name, const std::string& bytes) {
        const int k = std::stoi(bytes);
        // Journal 4 sleeps 4 ms and journal 5 not at all, so with several threads 5 can finish
        // before 4.
        std::this_thread::sleep_for(std::chrono::milliseconds(k % 5));
        MarkedFile f;
        f.name = name;
        if (k % 4 == 0) {
            f.refused = name + ": edited";
        } else {
            // The scores vary so that a mix-up of rows would show. Participant 105 hands in
            // journal 5 with score 1 and journal 35 with 0.5, so the choice between two must not
            // depend on which finished first.
            f.score = k % 4 == 1 ? 1 : 0.25 * (k % 3);
        }
        return f;
    };
    std::ostringstream out1, err1, out8, err8;
    EXPECT_FALSE(cli::MarkIntoWorksheet(s, sheet, markOne, 1, out1, err1));
    EXPECT_FALSE(cli::MarkIntoWorksheet(s, sheet, markOne, 8, out8, err8));
    EXPECT_EQ(out8.str(), out1.str());
    EXPECT_EQ(err8.str(), err1.str());
    // Two untouched worksheets would be equal as well, so this makes sure that something was
    // filled in.
    EXPECT_NE(out1.str(), sheet);
    EXPECT_NE(err1.str().find("3.estlab: it could not be read: unreadable"), std::string::npos) << err1.str();

    auto stopping = [&](const std::string& name, const std::string& bytes) {
        const int k = std::stoi(bytes);
        // Both journals can be read, so both reach the marker. One after another, 9 stops the run
        // before 30 is begun; with eight jobs 30 may fail too, yet the error that comes out must
        // still be that of 9, the earlier in the list.
        if (k == 9 || k == 30) throw CommandFailed(Message::Generation, "journal " + bytes);
        return markOne(name, bytes);
    };
    for (int jobs : {1, 8}) {
        std::ostringstream out, err;
        try {
            cli::MarkIntoWorksheet(s, sheet, stopping, jobs, out, err);
            ADD_FAILURE() << jobs << ": not stopped";
        } catch (const CommandFailed& e) {
            EXPECT_EQ(e.reason(), "journal 9") << jobs;
        }
        // Rows before journal 9 could be marked by then, but none of the worksheet may be written
        // when the run is stopped.
        EXPECT_TRUE(out.str().empty());
    }
}

}  // namespace
