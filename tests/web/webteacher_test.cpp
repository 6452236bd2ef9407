// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's side behind strings: each text the companion refuses for a
// key or a marking is refused naming the field the page marks, before any
// work is done; requests that are no such object are refused as the page's
// fault; the journals handed over are marked in their order, each refused
// one counted, and forgotten when cleared; a worksheet is graded from the
// journals named as Moodle's submissions only.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/benchmodel.h"
#include "core/journalfile.h"
#include "core/jsonline.h"
#include "core/markingprofile.h"
#include "core/messages.h"
#include "core/session.h"
#include "core/state.h"
#include "web/api/webteacher.h"

namespace estlab {
namespace {

// The answer's member `key` as a string; "" when it has none.
std::string member(const std::string& answer, std::string_view key) {
    const JsonValue v = ParseJsonLine(answer);
    for (const JsonMember& m : v.members) {
        if (m.key == key) return m.value.kind == JsonValue::Kind::String ? m.value.string : std::string(m.value.number);
    }
    return "";
}

bool ok(const std::string& answer) {
    for (const JsonMember& m : ParseJsonLine(answer).members) {
        if (m.key == "ok") return m.value.kind == JsonValue::Kind::True;
    }
    return false;
}

TEST(WebTeacher, RefusesEachTextTheCompanionRefusesNamingItsField) {
    const WebTeacher teacher(ESTLAB_DATA_DIR);
    struct Case {
        const char* request;
        const char* field;
    };
    const std::vector<Case> cases = {
        {R"({"variants":"abc"})", "variants"},
        {R"({"variants":""})", "variants"},
        {R"({"variants":"0-3"})", "variants"},
        {R"({"variants":"1-10000"})", "variants"},
        {R"({"variants":"9-3"})", "variants"},
        {R"({"variants":"1,,2"})", "variants"},
        {R"({"variants":"1","N":"abc"})", "N"},
        {R"({"variants":"1","N":"0"})", "N"},
        {R"({"variants":"1","M":"1"})", "M"},
        {R"({"variants":"1","M":"3000","N":"1"})", "M"},
        {R"({"variants":"1","N":"256","M":"256"})", "M"},
        {R"({"variants":"1","step":"-1"})", "step"},
        {R"({"variants":"1","beta":"x"})", "beta"},
        {R"({"variants":"1","beta":"0"})", "beta"},
        {R"({"variants":"1","tau":"7"})", "tau"},
    };
    for (const Case& c : cases) {
        const std::string answer = teacher.keys(c.request);
        EXPECT_FALSE(ok(answer)) << c.request;
        EXPECT_EQ(member(answer, "field"), c.field) << c.request << " -> " << answer;
        EXPECT_FALSE(member(answer, "message").empty()) << c.request;
    }
    // A range that ends before it starts is named in the message.
    EXPECT_NE(member(teacher.keys(R"({"variants":"1,9-3"})"), "message").find("9-3"), std::string::npos);
}

TEST(WebTeacher, RefusesARequestThatIsNoObjectOfTexts) {
    WebTeacher teacher(ESTLAB_DATA_DIR);
    for (const char* request : {"", "variants=1-3", R"({"variants":1})", R"({"variants":"1","n":"16"})", "[1]"}) {
        for (const std::string& answer : {teacher.keys(request), teacher.mark(request)}) {
            EXPECT_FALSE(ok(answer)) << request;
            EXPECT_FALSE(member(answer, "error").empty()) << request << " -> " << answer;
        }
    }
    // Marking takes no list of variants: each journal names its own.
    EXPECT_FALSE(member(teacher.mark(R"({"variants":"1"})"), "error").empty());
}

TEST(WebTeacher, MarksTheJournalsHandedOverInTheirOrderUntilCleared) {
    WebTeacher teacher(ESTLAB_DATA_DIR);
    teacher.addJournal("b.estlab", "not a journal\n");
    teacher.addJournal("a.estlab", std::string("\xff\xfe", 2));
    std::string answer = teacher.mark("{}");
    ASSERT_TRUE(ok(answer)) << answer;
    EXPECT_EQ(member(answer, "files"), "2");
    EXPECT_EQ(member(answer, "refused"), "2");
    const std::string& csv = teacher.markCsv();
    const std::size_t b = csv.find("\r\nb.estlab;"), a = csv.find("\r\na.estlab;");
    ASSERT_NE(b, std::string::npos) << csv;
    ASSERT_NE(a, std::string::npos) << csv;
    EXPECT_LT(b, a);

    // A refused marking leaves no table of the one before.
    EXPECT_FALSE(ok(teacher.mark(R"({"N":"abc"})")));
    EXPECT_TRUE(teacher.markCsv().empty());

    teacher.clearJournals();
    answer = teacher.mark("{}");
    EXPECT_EQ(member(answer, "files"), "0");
    EXPECT_EQ(teacher.markCsv().find("b.estlab"), std::string::npos);
}

TEST(WebTeacher, GradesIntoTheWorksheetOnlyTheJournalsNamedAsSubmissions) {
    WebTeacher teacher(ESTLAB_DATA_DIR);
    const std::string sheet =
        "Identifier,\"Full name\",Grade,\"Maximum grade\",\"Last modified (grade)\",\"Feedback comments\"\n"
        "\"Participant 7\",\"Ann Lee\",,10.0,-,\n"
        "\"Participant 8\",\"Bo Chan\",,10.0,-,\n";
    teacher.setWorksheet("grades.csv", sheet);
    teacher.addJournal("loose.estlab", "not a journal\n");
    teacher.addJournal("s.zip/Ann Lee_7_assignsubmission_file_a.estlab", "not a journal\n",
                       "Ann Lee_7_assignsubmission_file_a.estlab");
    teacher.addJournal("s.zip/Zed_9_assignsubmission_file_/z.estlab", "not a journal\n", "Zed_9_assignsubmission_file_/z.estlab");
    // (The answer's lists are arrays of texts, which the line reader does
    // not take: it is looked at as text.)
    const std::string answer = teacher.mark("{}");
    ASSERT_TRUE(answer.starts_with(R"({"ok":true,"files":3,)")) << answer;
    // Every journal has its row in the table; the worksheet grades the two
    // named as submissions, a refused journal with nothing.
    EXPECT_NE(answer.find(R"("notSubmissions":["loose.estlab"])"), std::string::npos) << answer;
    EXPECT_NE(answer.find(R"x("withoutJournal":["Participant 8 (Bo Chan)"])x"), std::string::npos) << answer;
    EXPECT_NE(answer.find(R"x("withoutRow":["s.zip/Zed_9_assignsubmission_file_/z.estlab (9)"])x"), std::string::npos) << answer;
    EXPECT_NE(teacher.markWorksheet().find("\"Participant 7\",\"Ann Lee\",0.0,10.0,"), std::string::npos)
        << teacher.markWorksheet();
    EXPECT_NE(teacher.markWorksheet().find("\"Participant 8\",\"Bo Chan\",,10.0,-,\n"), std::string::npos);

    // A worksheet without its columns is refused naming them; none set: no worksheet.
    teacher.setWorksheet("notes.csv", "Name,Mark\nAnn,5\n");
    const std::string refused = teacher.mark("{}");
    EXPECT_EQ(member(refused, "field"), "worksheet") << refused;
    EXPECT_NE(member(refused, "message").find("Identifier"), std::string::npos) << refused;
    teacher.setWorksheet("", "");
    EXPECT_EQ(teacher.mark("{}").find("worksheet"), std::string::npos);
    EXPECT_TRUE(teacher.markWorksheet().empty());
}

// What stops a marking is said in the page's words: a bench that cannot
// generate in the bench's own (the companion's English wrapper left out),
// a broken profile with its line and the reason the companion gives.
TEST(WebTeacher, AStoppedMarkingAndABrokenProfileAreSaidInTheTeachersWords) {
    auto state = std::make_unique<ExperimentState>();
    BenchModel m(*state, ESTLAB_DATA_DIR);
    m.startUp(VariantSeed(7), 7);
    m.average();
    const std::string journal = WriteJournal(m.journal());

    WebTeacher without("/no/coefficient/files");
    without.addJournal("bad.estlab", "not a journal\n");
    without.addJournal("lab.estlab", journal);
    const std::string stopped = member(without.mark("{}"), "message");
    EXPECT_TRUE(stopped.starts_with("Журнал \"lab.estlab\" не проверен: " +
                                    std::string(MessageText(Message::Generation)) + " (файл коэффициентов не прочитан: "))
        << stopped;
    EXPECT_EQ(stopped.find("the start-up"), std::string::npos) << stopped;

    WebTeacher teacher(ESTLAB_DATA_DIR);
    teacher.addJournal("lab.estlab", journal);
    const std::string profile = "average tau=10 N=16 M=256 step=1 beta=0,8 | усреднение\naverge tau=10 | опечатка\n";
    std::string reason;
    try {
        ReadMarkingProfile(profile, "my.profile");
    } catch (const ProfileError& e) {
        EXPECT_EQ(e.line(), 2u);
        reason = e.reason();
    }
    ASSERT_FALSE(reason.empty());
    teacher.setProfile("my.profile", profile);
    const std::string answer = teacher.mark("{}");
    EXPECT_EQ(member(answer, "field"), "profile") << answer;
    EXPECT_EQ(member(answer, "message"), "Профиль проверки \"my.profile\" не прочитан, строка 2: " + reason) << answer;
    EXPECT_TRUE(teacher.markCsv().empty());
}

}  // namespace
}  // namespace estlab
