// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/worksheet.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace estlab {
namespace {

// Worksheets as Moodle's assignment downloads them: UTF-8 with a byte-order
// mark, ',' between fields, a field quoted when it holds a blank, a comma or
// a quote, '\n' line ends; the grade and its maximum in the course
// language's number form; a Russian course writes «Участник<id>».
const std::string kEnglish =
    "\xEF\xBB\xBF"
    "Identifier,\"Full name\",\"Email address\",Status,Grade,\"Maximum grade\",\"Grade can be changed\","
    "\"Last modified (submission)\",\"Last modified (grade)\",\"Feedback comments\"\n"
    "\"Participant 1620483\",\"Anna Smith\",anna@example.org,\"Submitted for grading\",,100.00,Yes,"
    "\"Sunday, 3 January 2027, 10:15 AM\",-,\n"
    "\"Participant 1620484\",\"Bob O'Neil\",bob@example.org,\"No submission\",,100.00,Yes,-,-,\n"
    "\"Participant 1620485\",\"Carla \"\"CJ\"\" Jones\",cj@example.org,\"Submitted for grading\",55.00,100.00,Yes,"
    "\"Sunday, 3 January 2027, 11:40 AM\",\"Sunday, 3 January 2027, 12:00 PM\",\"<p>Seen</p>\"\n";

// The Russian sheet differs from the English one in more than its words. The identifier runs
// straight into its digits with no blank (Участник2001), the maximum has one decimal and a decimal
// comma, and that comma forces quotes round "10,0" so that it is not read as a field separator.
// Fields without a blank or comma stay unquoted, which the byte-for-byte comparisons below depend
// on.
const std::string kRussian =
    "\xEF\xBB\xBF"
    "Идентификатор,\"Полное имя\",\"Адрес электронной почты\",Состояние,Оценка,\"Максимальная оценка\","
    "\"Оценка может быть изменена\",\"Последнее изменение (ответ)\",\"Последнее изменение (оценка)\","
    "\"Отзыв в виде комментария\"\n"
    "Участник2001,\"Иван Петров\",ivan@example.org,\"Отправлено для оценивания\",,\"10,0\",Да,"
    "\"воскресенье, 3 января 2027, 10:15\",-,\n"
    "Участник2002,\"Мария Сидорова\",maria@example.org,\"Не представлено\",,\"10,0\",Да,-,-,\n";

// The parameters do not follow the order of WorksheetMark's members: the file name comes last here
// so that it can be defaulted, and goes second into the mark. It matters only where several marks
// name one participant.
WorksheetMark markOf(std::string participant, double score, std::string feedback, std::string file = "lab.estlab") {
    return WorksheetMark{std::move(participant), std::move(file), score, std::move(feedback)};
}

// The participant's id is the run of digits between an underscore and "_assignsubmission_file";
// what stands before that underscore in the same path component is the full name, and the last
// path component gives the file name.
TEST(Worksheet, SubmissionsAreNamedByTheDownloadsForms) {
    struct Case {
        std::string path;
        bool found;
        std::string participant, fullName, fileName;
    };
    // Both '/' and '\' count as folder separators. Underscores after the marker belong to the file
    // name, so "..._7_assignsubmission_file_a_b.estlab" gives "a_b.estlab", while a subfolder such
    // as "/sub/" is dropped from it. In the refused paths the three strings are left empty and are
    // not compared.
    const std::vector<Case> cases = {
        // One folder of all files (the download without folders).
        {"Anna Smith_1620483_assignsubmission_file_lab 1.estlab", true, "1620483", "Anna Smith", "lab 1.estlab"},
        // A folder per participant, with or without the '_' after it.
        {"Иван Петров_2001_assignsubmission_file/журнал.estlab", true, "2001", "Иван Петров", "журнал.estlab"},
        {"Иван Петров_2001_assignsubmission_file_/sub/журнал.estlab", true, "2001", "Иван Петров", "журнал.estlab"},
        // Unpacked below a folder of the teacher's, on Windows.
        {"C:\\marks\\Bob O'Neil_7_assignsubmission_file_a_b.estlab", true, "7", "Bob O'Neil", "a_b.estlab"},
        // Blind marking and groups put other words before the id.
        {"Participant_1620490_assignsubmission_file_x.estlab", true, "1620490", "Participant", "x.estlab"},
        {"Группа 1-Иван Петров_2001_assignsubmission_file_x.estlab", true, "2001", "Группа 1-Иван Петров", "x.estlab"},
        // Not a submitted file: another plugin, no id, a folder alone, a
        // name that only looks like one further down.
        {"Anna Smith_1620483_assignsubmission_onlinetext_onlinetext.html", false, "", "", ""},
        {"Anna Smith_assignsubmission_file_lab.estlab", false, "", "", ""},
        {"Anna Smith 1620483_assignsubmission_file_lab.estlab", false, "", "", ""},
        {"Anna Smith_1620483_assignsubmission_file", false, "", "", ""},
        {"Anna Smith_1620483_assignsubmission_file_", false, "", "", ""},
        {"Anna Smith_1620483_assignsubmission_filex/lab.estlab", false, "", "", ""},
        {"lab.estlab", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        const auto s = SubmissionOf(c.path);
        ASSERT_EQ(s.has_value(), c.found) << c.path;
        // A refused path has no submission to dereference, so the field checks must be skipped;
        // the ASSERT above has already settled that the refusal was expected.
        if (!s) continue;
        EXPECT_EQ(s->participant, c.participant) << c.path;
        EXPECT_EQ(s->fullName, c.fullName) << c.path;
        EXPECT_EQ(s->fileName, c.fileName) << c.path;
    }
}

// The ending is compared without regard to the case of its Latin letters, needs its dot, and must
// be the very end of the name: "lab.estlab.pdf" and a trailing slash are refused. A name that is
// nothing but the ending still counts, and folders in front do no harm.
TEST(Worksheet, JournalsAreToldByTheirEnding) {
    for (const char* name : {"lab.estlab", "ЛАБА.ESTLAB", "a/b.EstLab", ".estlab"}) EXPECT_TRUE(IsJournalFileName(name)) << name;
    for (const char* name : {"lab.estlab.pdf", "lab.estla", "estlab", "", "lab.estlab/", "onlinetext.html"}) {
        EXPECT_FALSE(IsJournalFileName(name)) << name;
    }
}

// The participant is the number alone, which is what marks are matched by, while the identifier
// keeps the whole text of the field.
TEST(Worksheet, RowsAreReadInEitherLanguage) {
    const Worksheet en = ReadWorksheet(kEnglish);
    ASSERT_EQ(en.rows.size(), 3u);
    EXPECT_TRUE(en.hasFeedbackColumn);
    EXPECT_EQ(en.rows[0].participant, "1620483");
    EXPECT_EQ(en.rows[0].identifier, "Participant 1620483");
    EXPECT_EQ(en.rows[0].fullName, "Anna Smith");
    EXPECT_EQ(en.rows[0].line, 2u);
    // Inside a quoted field a doubled quote stands for one quote, so the name is read with single
    // quotes round CJ.
    EXPECT_EQ(en.rows[2].fullName, "Carla \"CJ\" Jones");
    EXPECT_EQ(en.rows[2].line, 4u);

    const Worksheet ru = ReadWorksheet(kRussian);
    ASSERT_EQ(ru.rows.size(), 2u);
    EXPECT_EQ(ru.rows[0].participant, "2001");
    EXPECT_EQ(ru.rows[1].participant, "2002");
    EXPECT_EQ(ru.rows[1].fullName, "Мария Сидорова");

    // An online text handed in beside the file spans lines and holds
    // commas and quotes; the rows after it are still found, on their lines.
    const std::string online =
        "Identifier,Grade,Maximum grade,\"Online text\",Last modified (grade)\n"
        "Participant 1,,10,\"<p>line one, \"\"quoted\"\"</p>\n<p>line two</p>\r\n\",-\n"
        "\n"
        "Participant 2,,10,,-\n";
    const Worksheet w = ReadWorksheet(online);
    ASSERT_EQ(w.rows.size(), 2u);
    EXPECT_EQ(w.rows[1].participant, "2");
    EXPECT_EQ(w.rows[1].line, 6u);
    const FilledWorksheet f = FillWorksheet(online, {markOf("2", 1, "")});
    // The expected bytes are the input with its last row cut off and written anew. Everything
    // before it, the CR LF inside the quoted text and the blank line included, must therefore come
    // through untouched. The grade is 1 times 10, written without decimals as the maximum is.
    EXPECT_EQ(f.bytes, online.substr(0, online.size() - std::string("Participant 2,,10,,-\n").size()) +
                           "Participant 2,10,10,,-\n");
}

// Only the grade and the feedback of the marked rows change: the rest of
// the bytes stay as Moodle wrote them.
TEST(Worksheet, FillingChangesOnlyTheMarkedRowsGradeAndFeedback) {
    // The marks are given in the opposite order to the rows, since they are matched by participant
    // and not by position. The first one replaces a grade and a comment already in the sheet:
    // 0.8125 times 100.00 gives 81.25 in place of 55.00. The second has an empty feedback, and its
    // row's feedback field stays empty.
    const FilledWorksheet en = FillWorksheet(
        kEnglish, {markOf("1620485", 0.8125, "Done: 3 of 4 steps.\nMissing: <the theory curve> & more"),
                   markOf("1620483", 1, "")});
    // Feedback goes in as HTML: the line break becomes <br>, and '<', '>' and '&' become entities,
    // so text in angle brackets shows as text instead of being taken for a tag. The field is then
    // quoted because it holds blanks.
    const std::string expected =
        "\xEF\xBB\xBF"
        "Identifier,\"Full name\",\"Email address\",Status,Grade,\"Maximum grade\",\"Grade can be changed\","
        "\"Last modified (submission)\",\"Last modified (grade)\",\"Feedback comments\"\n"
        "\"Participant 1620483\",\"Anna Smith\",anna@example.org,\"Submitted for grading\",100.00,100.00,Yes,"
        "\"Sunday, 3 January 2027, 10:15 AM\",-,\n"
        "\"Participant 1620484\",\"Bob O'Neil\",bob@example.org,\"No submission\",,100.00,Yes,-,-,\n"
        "\"Participant 1620485\",\"Carla \"\"CJ\"\" Jones\",cj@example.org,\"Submitted for grading\",81.25,100.00,Yes,"
        "\"Sunday, 3 January 2027, 11:40 AM\",\"Sunday, 3 January 2027, 12:00 PM\","
        "\"Done: 3 of 4 steps.<br>Missing: &lt;the theory curve&gt; &amp; more\"\n";
    EXPECT_EQ(en.bytes, expected);
    // An ASSERT, since the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(en.rowsWithoutMark.size(), 1u);
    EXPECT_EQ(en.rowsWithoutMark[0].participant, "1620484");
    EXPECT_TRUE(en.marksWithoutRow.empty());
    EXPECT_TRUE(en.rowsNotFilled.empty());
    EXPECT_TRUE(en.rowsLocked.empty());

    // The decimal comma of a Russian course is quoted, as the separator.
    const FilledWorksheet ru = FillWorksheet(kRussian, {markOf("2001", 0.5, "Выполнено: всё.")});
    // Half of 10,0 is 5,0, with the one decimal of the maximum. The Cyrillic feedback is written
    // as plain UTF-8, and the second row, which has no mark, keeps its empty grade.
    const std::string expectedRu =
        "\xEF\xBB\xBF"
        "Идентификатор,\"Полное имя\",\"Адрес электронной почты\",Состояние,Оценка,\"Максимальная оценка\","
        "\"Оценка может быть изменена\",\"Последнее изменение (ответ)\",\"Последнее изменение (оценка)\","
        "\"Отзыв в виде комментария\"\n"
        "Участник2001,\"Иван Петров\",ivan@example.org,\"Отправлено для оценивания\",\"5,0\",\"10,0\",Да,"
        "\"воскресенье, 3 января 2027, 10:15\",-,\"Выполнено: всё.\"\n"
        "Участник2002,\"Мария Сидорова\",maria@example.org,\"Не представлено\",,\"10,0\",Да,-,-,\n";
    EXPECT_EQ(ru.bytes, expectedRu);
}

TEST(Worksheet, NothingMarkedGivesTheSameBytes) {
    for (const std::string& w : {kEnglish, kRussian}) {
        // With no marks the output must equal the input down to the byte-order mark, and each row
        // read is reported as lacking a mark: three in the English sheet, two in the Russian one.
        const FilledWorksheet f = FillWorksheet(w, {});
        EXPECT_EQ(f.bytes, w);
        EXPECT_EQ(f.rowsWithoutMark.size(), ReadWorksheet(w).rows.size());
    }
}

// The grade is the score times the row's maximum, in the maximum's form.
TEST(Worksheet, GradesTakeTheMaximumsNumberForm) {
    struct Case {
        std::string maximum;
        double score;
        std::string grade;  // as the field is written, ',' separating the fields
    };
    // The maximum sets both the decimal sign and the number of decimals, and halves are rounded
    // up. For "100" and 0.005 the product is 0.5, written "1", where rounding halves to even would
    // give "0"; 0.004 gives 0.4 and so "0". For "10,0" and 0.8125 it is 8.125, written 8,1.
    // Trailing zeros are kept: 123.45 against "1000.000" becomes 123.450.
    const std::vector<Case> cases = {
        {"100.00", 1.0 / 3, "33.33"},   {"100,00", 2.0 / 3, "\"66,67\""}, {"100", 0.005, "1"},
        {"100", 0.004, "0"},            {"10,0", 0.8125, "\"8,1\""},      {"5", 0.7, "4"},
        {"0,50", 0.01, "\"0,01\""},     {"100.00", 0, "0.00"},            {"1000.000", 0.12345, "123.450"},
    };
    for (const Case& c : cases) {
        // A maximum with a comma stands quoted in the worksheet.
        const std::string written = c.maximum.find(',') == std::string::npos ? c.maximum : '"' + c.maximum + '"';
        const std::string input = "Identifier,Grade,Maximum grade,Last modified (grade)\nParticipant 5,," + written +
                                  ",-\n";
        const FilledWorksheet f = FillWorksheet(input, {markOf("5", c.score, "")});
        // The maximum is expected back exactly as it was written, quotes included; only the empty
        // grade field before it changes.
        EXPECT_EQ(f.bytes, "Identifier,Grade,Maximum grade,Last modified (grade)\nParticipant 5," + c.grade + "," +
                               written + ",-\n")
            << c.maximum << " × " << c.score;
    }
    // A score is a fraction from 0 to 1. One outside that range makes the whole call throw, rather
    // than being listed among the rows not filled.
    EXPECT_THROW(FillWorksheet(kEnglish, {markOf("1620483", 1.5, "")}), std::invalid_argument);
    EXPECT_THROW(FillWorksheet(kEnglish, {markOf("1620483", -0.1, "")}), std::invalid_argument);
}

// A worksheet saved again by a spreadsheet: ';' between fields, every field
// quoted, CR LF, no byte-order mark; a feedback column of an older Russian
// language pack.
TEST(Worksheet, ASpreadsheetsSavingIsFilledInItsOwnForm) {
    const std::string sheet =
        "\"Идентификатор\";\"Оценка\";\"Максимальная оценка\";\"Последнее изменение (оценка)\";"
        "\"Комментарии с отзывом\"\r\n"
        "\"Участник 31\";\"\";\"20,00\";\"-\";\"\"\r\n";
    const FilledWorksheet f = FillWorksheet(sheet, {markOf("31", 0.25, "Итог")});
    // A quarter of 20,00 is 5,00. Neither the decimal comma nor the one-word feedback would need
    // quotes between semicolons, but they get them because the fields they replace were quoted.
    // The CR LF line ends stay as well.
    EXPECT_EQ(f.bytes,
              "\"Идентификатор\";\"Оценка\";\"Максимальная оценка\";\"Последнее изменение (оценка)\";"
              "\"Комментарии с отзывом\"\r\n"
              "\"Участник 31\";\"5,00\";\"20,00\";\"-\";\"Итог\"\r\n");
}

TEST(Worksheet, RowsAndMarksThatDoNotMeetAreReported) {
    const std::string sheet =
        "Identifier,Grade,Maximum grade,Last modified (grade),Feedback comments\n"
        "Participant 1,,10.00,-,\n"
        "Participant 2,,-,-,\n"      // a maximum that is no number
        "Participant 3,,10.00\n"     // a row cut short
        "Someone else,,10.00,-,\n";  // no participant's identifier
    // Positions in this list matter, for the result names marks by index, counted from 0.
    // Participant 1 has three marks, at 0, 4 and 5; the one at 1 has no row in the sheet; those at
    // 2 and 3 have rows that cannot take a grade.
    const FilledWorksheet f = FillWorksheet(sheet, {markOf("1", 0.5, "a", "first.estlab"), markOf("9", 1, "b"),
                                                    markOf("2", 1, "c"), markOf("3", 1, "d"),
                                                    markOf("1", 0.75, "best", "second.estlab"),
                                                    markOf("1", 0.75, "equal, later", "third.estlab")});
    // The highest score wins, and of equal ones the earliest: "second.estlab" with 0.75, giving
    // 7.50. Because several journals were handed in, a line telling their number and the chosen
    // file is put before that mark's own feedback. The other rows keep their bytes.
    EXPECT_EQ(f.bytes,
              "Identifier,Grade,Maximum grade,Last modified (grade),Feedback comments\n"
              "Participant 1,7.50,10.00,-,\"Сдано журналов: 3; оценён лучший из них, «second.estlab».<br>best\"\n"
              "Participant 2,,-,-,\n"
              "Participant 3,,10.00\n"
              "Someone else,,10.00,-,\n");
    EXPECT_EQ(f.marksWithoutRow, (std::vector<std::size_t>{1}));
    // Index 0 lost by its lower score, index 5 by coming later with an equal one.
    EXPECT_EQ(f.marksSetAside, (std::vector<std::size_t>{0, 5}));
    // Marks for participants 2 and 3 did find their rows, so they are told here with a reason and
    // not among the marks without a row.
    ASSERT_EQ(f.rowsNotFilled.size(), 2u);
    EXPECT_EQ(f.rowsNotFilled[0].row.line, 3u);
    EXPECT_EQ(f.rowsNotFilled[0].reason, "its maximum grade '-' is no number");
    EXPECT_EQ(f.rowsNotFilled[1].row.participant, "3");
    // An identifier without a participant's number can match no mark, so the row is kept and
    // reported as unmarked instead of failing the whole worksheet.
    ASSERT_EQ(f.rowsWithoutMark.size(), 1u);
    EXPECT_EQ(f.rowsWithoutMark[0].identifier, "Someone else");
}

// A grade locked in Moodle ("Grade can be changed": no) is filled but told:
// Moodle skips it on upload.
TEST(Worksheet, LockedGradesAreTold) {
    const std::string sheet =
        "Идентификатор,Оценка,\"Максимальная оценка\",\"Оценка может быть изменена\",\"Последнее изменение (оценка)\"\n"
        "Участник1,,\"10,0\",Нет,-\n"
        "Участник2,,\"10,0\",Да,-\n";
    const Worksheet w = ReadWorksheet(sheet);
    ASSERT_EQ(w.rows.size(), 2u);
    EXPECT_TRUE(w.rows[0].gradeLocked);
    EXPECT_FALSE(w.rows[1].gradeLocked);
    // Both rows get a mark, so the list of locked rows shows that the lock itself is what puts a
    // row there.
    const FilledWorksheet f = FillWorksheet(sheet, {markOf("1", 1, ""), markOf("2", 1, "")});
    ASSERT_EQ(f.rowsLocked.size(), 1u);
    EXPECT_EQ(f.rowsLocked[0].participant, "1");
}

// A worksheet whose feedback comments are off is filled with grades alone.
TEST(Worksheet, WithoutAFeedbackColumnOnlyGradesAreFilled) {
    const std::string sheet = "Identifier,Grade,Maximum grade,Last modified (grade)\nParticipant 4,,10,-\n";
    EXPECT_FALSE(ReadWorksheet(sheet).hasFeedbackColumn);
    // The mark's feedback text has no column to go to and does not appear in the output; the
    // grade, 0.3 times 10, is still filled in.
    EXPECT_EQ(FillWorksheet(sheet, {markOf("4", 0.3, "text")}).bytes,
              "Identifier,Grade,Maximum grade,Last modified (grade)\nParticipant 4,3,10,-\n");
}

TEST(Worksheet, BrokenWorksheetsAreRefusedSayingWhy) {
    struct Case {
        std::string bytes, message;
    };
    const std::vector<Case> cases = {
        {"", "the worksheet is empty: it has no header line"},
        {"Identifier,Full name,Grade\nParticipant 1,A,\n",
         "line 1: the worksheet's header has no column \"Maximum grade\" (looked for \"Maximum grade\", "
         "\"Maximum Grade\", \"Максимальная оценка\"); no column \"Last modified (grade)\" (looked for "
         "\"Last modified (grade)\", \"Последнее изменение (оценка)\")"},
        {"Identifier,Grade,Scale,Last modified (grade)\n",
         "line 1: the worksheet's header has no column \"Maximum grade\" (looked for \"Maximum grade\", "
         "\"Maximum Grade\", \"Максимальная оценка\"); the assignment is graded on a scale, which a score "
         "cannot fill"},
        {"Identifier,Grade,Grade,Maximum grade,Last modified (grade)\n",
         "line 1: the worksheet's header has the column \"Grade\" 2 times"},
        {"Identifier,Grade,Maximum grade,Last modified (grade)\nParticipant 1,\"8,\n",
         "line 2: a quoted field is not closed before the end of the worksheet"},
        {"Identifier,Grade,Maximum grade,Last modified (grade)\n\"Participant 1\xC0\",,10,-\n",
         "line 2: the worksheet is not UTF-8 text, as Moodle writes it"},
    };
    for (const Case& c : cases) {
        // A plain EXPECT_THROW would not compare the message, so the error is caught by hand.
        try {
            (void)ReadWorksheet(c.bytes);
            // Reached only when the broken sheet was read without an error; it records the failure
            // and lets the remaining cases run.
            ADD_FAILURE() << "read: " << c.bytes;
        } catch (const WorksheetError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_THROW(ReadWorksheet(std::string(MaxWorksheetBytes + 1, 'a')), WorksheetError);
}

}  // namespace
}  // namespace estlab
