// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journalfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/scopeexit.h"

namespace estlab {
namespace {

// A value's bits (std::bit_cast, which the WebAssembly build's C++ library
// lacks).
template <typename To, typename From>
To bitsOf(From value) {
    // The copy below takes sizeof(To) bytes out of value, so a wider To would read past it and a
    // narrower one would drop bits; unequal sizes stop the build instead.
    static_assert(sizeof(To) == sizeof(From));
    To bits;
    // Copying the bytes is defined behaviour where reading through a cast pointer would break the
    // aliasing rules. Comparing the results as integers tells -0.0 from 0.0, which == on the
    // numbers themselves does not.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

using namespace std::string_literals;

const std::string kStart = R"({"estlab":"journal","format":1,"program":"estlab 1.0","seed":5,"trueMean":0.5})"
                           "\n";

// Fields other than the action keep their defaults, and tests depend on that: a Display or Task
// entry made here and left alone is the "unknown display 0" or "unknown task 0" the writer must
// refuse.
JournalEntry entry(JournalAction action) {
    JournalEntry e;
    e.action = action;
    return e;
}
// The text may be left out for LeaveList, whose line carries a list but no text.
JournalEntry listEntry(JournalAction action, BenchListId list, std::string text = {}) {
    JournalEntry e = entry(action);
    e.list = list;
    e.text = std::move(text);
    return e;
}

// Every action with every field it keeps, and texts that need escaping.
Journal fullJournal() {
    // Shared by the in-memory round trip and the test that reads a file by name. An action or
    // field added to the journal has to be added here too, or neither of them exercises it.
    Journal j;
    // 2^64 - 1, the largest seed the format takes. The refusal table holds the next number,
    // 18446744073709551616, so both sides of the edge are covered.
    j.start.seed = 18446744073709551615u;
    // The top of the variant's range, 1 to 9999.
    j.start.variant = 9999;
    j.start.program = "estlab 1.4.0 «тест»";
    j.start.trueMean = -3.1415927f;
    j.entries.push_back(listEntry(JournalAction::Text, BenchListId::N, " 16"));
    j.entries.push_back(listEntry(JournalAction::Type, BenchListId::M, "say \"hi\" \\ back\\slash"));
    // Mixes two-byte and four-byte UTF-8 with control characters below U+0020, which JSON demands
    // be escaped, and with U+007F and the slash, which it lets stand as they are.
    JournalEntry typed = listEntry(JournalAction::Type, BenchListId::Step, "Гауссов 😀 \x01\x1f\t\n\r\x7f/");
    typed.failed = true;
    j.entries.push_back(typed);
    j.entries.push_back(listEntry(JournalAction::Choose, BenchListId::Beta, "0,98"));
    // An empty text still has to be written: the reader refuses a "choose" line that lacks "text",
    // so a writer that left out empty strings would fail here.
    j.entries.push_back(listEntry(JournalAction::Choose, BenchListId::Kind, ""));
    j.entries.push_back(listEntry(JournalAction::LeaveList, BenchListId::CorrelationTime));
    j.entries.push_back(entry(JournalAction::Generate));
    // Generate appears both with and without the failure mark, because "failed" is put in the line
    // only when true and its absence must read back as false.
    JournalEntry failedGeneration = entry(JournalAction::Generate);
    failedGeneration.failed = true;
    j.entries.push_back(failedGeneration);
    JournalEntry average = entry(JournalAction::Average);
    average.draws = {0.123456789f};
    // The first three readouts are floats and the last two doubles. 1e-300 is far below a float's
    // range, so it would come back as zero if the doubles passed through a float anywhere.
    average.readouts = JournalReadouts{0.5f, 1e-3f, 2.5e-4f, 0.1, 1e-300};
    j.entries.push_back(average);
    // Neither draws nor readouts are set, so the readouts must read back as absent and not as a
    // set of zeros.
    JournalEntry refused = entry(JournalAction::Average);
    refused.failed = true;
    j.entries.push_back(refused);
    JournalEntry stopped = entry(JournalAction::Study);
    stopped.end = JournalStudyEnd::Stopped;
    // Three passes with three draws here, but 32 passes with one draw further down: the two
    // numbers are bounded separately and need not agree.
    stopped.passes = 3;
    stopped.draws = {0.25f, 0.5f, 0.75f};
    j.entries.push_back(stopped);
    JournalEntry closed = entry(JournalAction::Study);
    closed.end = JournalStudyEnd::Closed;
    // Zero is the lowest pass count allowed, and with no draws the entry is as empty as a study
    // can be. Both keys must still be written, since the reader refuses a study without "passes"
    // or "draws".
    closed.passes = 0;
    j.entries.push_back(closed);
    JournalEntry done = entry(JournalAction::Study);
    done.passes = 32;
    done.failed = true;
    done.draws = {0.0f};
    j.entries.push_back(done);
    // Walks the display codes as integers, which needs the enumerators from ModeSignal to
    // ModeCoverage3 to follow one another without a gap; a number in between that named no display
    // would make the writer throw.
    for (int d = ModeSignal; d <= ModeCoverage3; ++d) {
        JournalEntry display = entry(JournalAction::Display);
        display.display = static_cast<DisplayCode>(d);
        // One display carries the failure mark and the others do not, so both forms of the line
        // occur.
        display.failed = d == ModeConfidence;
        j.entries.push_back(display);
    }
    j.entries.push_back(entry(JournalAction::TaskMenu));
    for (TaskCode t : {TaskAveraging, TaskSkoVsN, TaskSkoVsStep}) {
        JournalEntry task = entry(JournalAction::Task);
        task.task = t;
        j.entries.push_back(task);
    }
    j.entries.push_back(entry(JournalAction::Curves));
    JournalEntry reset = entry(JournalAction::Reset);
    reset.failed = true;
    j.entries.push_back(reset);
    for (CursorMove move : {CursorMove::Left, CursorMove::Right, CursorMove::Home}) {
        JournalEntry cursor = entry(JournalAction::Cursor);
        cursor.cursor = move;
        // The shown array is indexed by the readout's enumerator. Its values are texts as the
        // window displays them, so the decimal comma is part of the string and must survive
        // untouched.
        cursor.shown[static_cast<std::size_t>(WindowReadout::CursorValue)] = move == CursorMove::Left ? "3,5" : "4,5";
        cursor.shown[static_cast<std::size_t>(WindowReadout::BinCount)] = "12";
        j.entries.push_back(cursor);
    }
    // Taken between a study's passes, two studies deep.
    JournalEntry during = entry(JournalAction::Average);
    // Nesting and beforePass belong together: the reader refuses a line with "nesting" and no
    // "beforePass". The depth may run from 1 to 64.
    during.nesting = 2;
    during.beforePass = 17;
    during.draws = {0.75f};
    during.shown[static_cast<std::size_t>(WindowReadout::Points)] = "64";
    during.shown[static_cast<std::size_t>(WindowReadout::CoveredShare)] = "81,25";
    j.entries.push_back(during);
    return j;
}

// The exception ReadJournal throws for `bytes`, or none.
std::optional<JournalError> refusal(std::string_view bytes) {
    try {
        // The journal itself is dropped, as the outcome alone matters. The name given here is the
        // one expectRefused looks for at the front of the message, so the two must change
        // together.
        ReadJournal(bytes, "work.estlab");
    } catch (const JournalError& e) {
        // Returned as a copy so the caller can look at line, reason and message after the handler
        // ends. Exceptions of other types are not caught and fail the test.
        return e;
    }
    return std::nullopt;
}

TEST(JournalFile, EveryActionAndFieldReadsBackIdentical) {
    // The comparison covers whole journals, then the byte checks pin the layout: the line count is
    // the number of entries plus one for the start line.
    const Journal j = fullJournal();
    const std::string bytes = WriteJournal(j);
    EXPECT_EQ(ReadJournal(bytes, "work.estlab"), j);
    // One object per line, LF only, nothing after the last line end.
    EXPECT_EQ(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')), j.entries.size() + 1);
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_EQ(bytes.back(), '\n');
    // Written again, the same bytes.
    EXPECT_EQ(WriteJournal(ReadJournal(bytes, "work.estlab")), bytes);
}

// The lines as docs/journal.md shows them: the file is a contract with the
// teachers' tools, not only with this reader.
TEST(JournalFile, LinesAreWrittenAsDocumented) {
    Journal j;
    j.start.seed = 5;
    j.start.variant = 5;
    j.start.program = "estlab 1.4.0";
    j.start.trueMean = 0.1f;
    j.entries.push_back(listEntry(JournalAction::Choose, BenchListId::Beta, "0,98"));
    j.entries.push_back(listEntry(JournalAction::Type, BenchListId::CorrelationTime, "a\"\\\x01Ж"));
    j.entries.push_back(listEntry(JournalAction::LeaveList, BenchListId::CorrelationTime));
    JournalEntry average = entry(JournalAction::Average);
    average.draws = {0.5f};
    // Edge values whose text is easy to get wrong: negative zero keeps its sign as -0, the
    // smallest float is written 1e-45 and not with more digits, the largest float has a plus sign
    // in its exponent, and 5e-324 is the smallest double.
    average.readouts = JournalReadouts{-0.0f, 1e-45f, 3.4028235e38f, 0.1, 5e-324};
    j.entries.push_back(average);
    JournalEntry study = entry(JournalAction::Study);
    study.end = JournalStudyEnd::Stopped;
    study.passes = 7;
    // 1e-5f is expected as 1e-05: exponents are written with at least two digits.
    study.draws = {0.25f, 1e-5f};
    j.entries.push_back(study);
    JournalEntry display = entry(JournalAction::Display);
    display.display = ModeConfidence;
    j.entries.push_back(display);
    JournalEntry task = entry(JournalAction::Task);
    task.task = TaskSkoVsN;
    j.entries.push_back(task);
    JournalEntry generate = entry(JournalAction::Generate);
    generate.failed = true;
    j.entries.push_back(generate);
    j.entries.push_back(entry(JournalAction::TaskMenu));
    j.entries.push_back(entry(JournalAction::Curves));
    j.entries.push_back(entry(JournalAction::Reset));
    JournalEntry cursor = entry(JournalAction::Cursor);
    cursor.cursor = CursorMove::Right;
    cursor.shown[static_cast<std::size_t>(WindowReadout::CursorValue)] = "4,128";
    cursor.shown[static_cast<std::size_t>(WindowReadout::BinCount)] = "11";
    // Set last here, yet expected straight after "do": the nesting pair comes before the action's
    // own fields, and "shown" closes the line.
    cursor.nesting = 1;
    cursor.beforePass = 3;
    j.entries.push_back(cursor);
    // The journal is written once without a variant to prove that the key is then left out, not
    // written as null or 0. The variant goes back in before the full comparison.
    j.start.variant.reset();
    const std::string withoutVariant = WriteJournal(j);
    j.start.variant = 5;
    // A byte-for-byte comparison, so key order, the absence of blanks and the form of numbers are
    // all part of the contract. A deliberate change of any of them has to be made in this text as
    // well.
    EXPECT_EQ(WriteJournal(j),
              "{\"estlab\":\"journal\",\"format\":1,\"program\":\"estlab 1.4.0\",\"seed\":5,\"variant\":5,"
              "\"trueMean\":0.1}\n"
              "{\"do\":\"choose\",\"list\":\"ComBeta\",\"text\":\"0,98\"}\n"
              "{\"do\":\"type\",\"list\":\"ComTkorr\",\"text\":\"a\\\"\\\\\\u0001Ж\"}\n"
              "{\"do\":\"leave\",\"list\":\"ComTkorr\"}\n"
              "{\"do\":\"average\",\"draws\":[0.5],\"readouts\":{\"mean\":-0,\"sko\":1e-45,"
              "\"halfWidth\":3.4028235e+38,\"variance\":0.1,\"varianceOfVariance\":5e-324}}\n"
              "{\"do\":\"study\",\"end\":\"stopped\",\"passes\":7,\"draws\":[0.25,1e-05]}\n"
              "{\"do\":\"display\",\"display\":\"OptTrust\"}\n"
              "{\"do\":\"task\",\"task\":\"menyC_K_O_n\"}\n"
              "{\"do\":\"generate\",\"failed\":true}\n"
              "{\"do\":\"task-menu\"}\n"
              "{\"do\":\"curves\"}\n"
              "{\"do\":\"reset\"}\n"
              "{\"do\":\"cursor\",\"nesting\":1,\"beforePass\":3,\"step\":\"right\","
              "\"shown\":{\"Label3\":\"4,128\",\"Label18\":\"11\"}}\n");
    // Checking the beginning is enough, since the entries are the same as in the comparison above.
    EXPECT_TRUE(withoutVariant.starts_with(
        "{\"estlab\":\"journal\",\"format\":1,\"program\":\"estlab 1.4.0\",\"seed\":5,\"trueMean\":0.1}\n"))
        << withoutVariant;
}

TEST(JournalFile, DisplaysAndTasksAreNamedByTheirControls) {
    // Position is meaning here: the name at index d - 1 belongs to code d, so "OptTrust" at index
    // 4 is code 5. Reordering the array breaks the test.
    const char* displays[] = {"OptSignal", "OptSpectr", "OptProbab", "OptDisper", "OptTrust",
                              "OptGistoGR", "OptS_K_O", "OptYsred", "OptGisExp", "OptSpecSR",
                              "OptSigYsr", "Option1",   "Option2"};
    for (int d = 1; d <= 13; ++d) {
        const std::string line = std::string("{\"do\":\"display\",\"display\":\"") + displays[d - 1] + "\"}\n";
        // This pins how names are read. Together with the round trip of every display in
        // fullJournal it pins how they are written too, since a wrong name would read back as
        // another code.
        const Journal j = ReadJournal(kStart + line, "t.estlab");
        // An ASSERT, because the next line indexes the first entry and must not run when there is
        // none.
        ASSERT_EQ(j.entries.size(), 1u);
        EXPECT_EQ(j.entries[0].display, d) << displays[d - 1];
    }
    // Spelled out pair by pair, so the names in files stay put even if the enumerators are
    // renumbered.
    const std::pair<const char*, TaskCode> tasks[] = {
        {"menyYsred", TaskAveraging}, {"menyC_K_O_n", TaskSkoVsN}, {"menyC_K_O_time", TaskSkoVsStep}};
    for (const auto& [name, code] : tasks) {
        const Journal j = ReadJournal(kStart + "{\"do\":\"task\",\"task\":\"" + name + "\"}\n", "t.estlab");
        EXPECT_EQ(j.entries.at(0).task, code) << name;
    }
    // The window's list names, which differ from the enumerators: "ComTysred" is Step and
    // "ComTkorr" is CorrelationTime.
    const std::pair<const char*, BenchListId> lists[] = {
        {"ComN", BenchListId::N},       {"ComM", BenchListId::M},
        {"ComTysred", BenchListId::Step}, {"ComBeta", BenchListId::Beta},
        {"ComTkorr", BenchListId::CorrelationTime}, {"ComSignal", BenchListId::Kind}};
    for (const auto& [name, id] : lists) {
        const Journal j =
            ReadJournal(kStart + "{\"do\":\"text\",\"list\":\"" + name + "\",\"text\":\"1\"}\n", "t.estlab");
        EXPECT_EQ(j.entries.at(0).list, id) << name;
    }
}

// Floats and doubles that need every digit, and the edges of their ranges.
void expectNumbersRoundTrip() {
    // Chosen for where conversions slip: both zeros, the largest and smallest normal values,
    // subnormals, and neighbours of 1. 16777217 is 2^24 + 1, which no float holds, so the compiler
    // already stores 16777216 and that is what must come back.
    const std::vector<float> floats = {0.1f,
                                       -0.0f,
                                       0.0f,
                                       FLT_MAX,
                                       -FLT_MAX,
                                       FLT_MIN,
                                       std::numeric_limits<float>::denorm_min(),
                                       -std::numeric_limits<float>::denorm_min(),
                                       std::nextafter(FLT_MIN, 0.0f),
                                       1.0f / 3.0f,
                                       std::nextafter(1.0f, 0.0f),
                                       16777217.0f,
                                       123456792.0f,
                                       0.99999994f};
    // The same idea for doubles. 9007199254740993 is 2^53 + 1 and is stored as 9007199254740992.
    const std::vector<double> doubles = {0.1,
                                         -0.0,
                                         DBL_MAX,
                                         DBL_MIN,
                                         std::numeric_limits<double>::denorm_min(),
                                         1.0 / 3.0,
                                         std::nextafter(1.0, 0.0),
                                         9007199254740993.0,
                                         -2.2250738585072014e-308};
    Journal j;
    // The start line has a float of its own, so it gets the smallest subnormal.
    j.start.trueMean = std::numeric_limits<float>::denorm_min();
    JournalEntry study = entry(JournalAction::Study);
    // One study carries all the floats in a single array as entry 0, and the averages follow from
    // entry 1. The two checking loops below depend on this order.
    study.draws = floats;
    study.passes = static_cast<std::int32_t>(floats.size());
    j.entries.push_back(study);
    // Pairs each of the 14 floats with each of the 9 doubles, giving 126 averages, or 127 entries
    // with the study.
    for (float f : floats) {
        for (double d : doubles) {
            JournalEntry average = entry(JournalAction::Average);
            average.draws = {f};
            // Negating some of the values sends both signs of them through the file, -0 and 0
            // included.
            average.readouts = JournalReadouts{f, -f, f, d, -d};
            j.entries.push_back(average);
        }
    }
    const std::string bytes = WriteJournal(j);
    // 0.1f as the shortest text that reads back to it, with a point.
    EXPECT_NE(bytes.find("\"draws\":[0.1]"), std::string::npos);
    const Journal back = ReadJournal(bytes, "numbers.estlab");
    // The loops below index both journals by the same number, so unequal lengths have to end the
    // function here.
    ASSERT_EQ(back.entries.size(), j.entries.size());
    // Bits are compared, since a lost sign on a zero would pass an ordinary equality check.
    EXPECT_EQ(bitsOf<std::uint32_t>(back.start.trueMean), bitsOf<std::uint32_t>(j.start.trueMean));
    for (std::size_t i = 0; i < floats.size(); ++i) {
        // at() throws if draws went missing, which fails the test instead of reading past the end.
        EXPECT_EQ(bitsOf<std::uint32_t>(back.entries[0].draws.at(i)), bitsOf<std::uint32_t>(floats[i]))
            << floats[i];
    }
    for (std::size_t i = 1; i < j.entries.size(); ++i) {
        const JournalReadouts& a = *j.entries[i].readouts;
        // value() throws when the reader dropped the readouts. The plain dereference above is
        // enough for the original, whose readouts were set in the loop that built it.
        const JournalReadouts& b = back.entries[i].readouts.value();
        EXPECT_EQ(bitsOf<std::uint32_t>(b.grandMean), bitsOf<std::uint32_t>(a.grandMean));
        EXPECT_EQ(bitsOf<std::uint32_t>(b.sko), bitsOf<std::uint32_t>(a.sko));
        EXPECT_EQ(bitsOf<std::uint64_t>(b.varianceEstimate), bitsOf<std::uint64_t>(a.varianceEstimate))
            << a.varianceEstimate;
        EXPECT_EQ(bitsOf<std::uint64_t>(b.varianceOfVariance),
                  bitsOf<std::uint64_t>(a.varianceOfVariance));
    }
    // A number written by hand with more digits than needed, or in
    // another exponent form, reads as the nearest value.
    const Journal typed = ReadJournal(
        R"({"estlab":"journal","format":1,"program":"","seed":0,"trueMean":0.100000001490116119384765625})" "\n"
        R"({"do":"average","draws":[1E-1],"readouts":{"mean":2.5e+0,"sko":-25E-1,"halfWidth":0.5,"variance":1e-323,"varianceOfVariance":100000000000000000000000}})" "\n",
        "typed.estlab");
    // The long literal in the file is the exact decimal value of 0.1f, all 27 places of it.
    EXPECT_EQ(typed.start.trueMean, 0.1f);
    // Written 1E-1 in the file: the exponent letter may be a capital.
    EXPECT_EQ(typed.entries.at(0).draws.at(0), 0.1f);
    EXPECT_EQ(typed.entries[0].readouts->grandMean, 2.5f);
    // From -25E-1, a whole number with an exponent and no point, which JSON allows.
    EXPECT_EQ(typed.entries[0].readouts->sko, -2.5f);
    // A subnormal of just two units in the last place, so the reader must not take a tiny result
    // for an underflow.
    EXPECT_EQ(typed.entries[0].readouts->varianceEstimate, 1e-323);
    // Given as a 1 and 23 zeros. That is past any 64-bit integer, so a value without point or
    // exponent must still be parsed as floating point here.
    EXPECT_EQ(typed.entries[0].readouts->varianceOfVariance, 1e23);
}

// The checks live in a function because the next test runs the same ones under another locale.
TEST(JournalFile, NumbersReadBackBitForBit) { expectNumbersRoundTrip(); }

// The window sets the locale; in a Russian one the decimal separator is a
// comma, which the file must neither write nor need.
TEST(JournalFile, NumbersReadBackBitForBitInARussianLocale) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "WebAssembly's C library has only the locale \"C\"";
#endif
    // Copied into a string at once, because the buffer setlocale returns may be overwritten by the
    // next call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // A null result means the locale could not be set and the old one is still in force, so the
    // test can leave before the restoring guard exists.
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) GTEST_SKIP() << "the locale ru_RU.UTF-8 is not installed";
    // Declared ahead of the ASSERTs, which return from the test when they fail. Without the guard
    // the tests that follow would run with a decimal comma.
    const ScopeExit restore([&] { std::setlocale(LC_ALL, before.c_str()); });
    // The locale is in force: the C library reads "0.5" only up to its point.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    ASSERT_EQ(std::strtod("0.5", nullptr), 0.0);
    // A number that went through the C library's locale would be written as 0,1 and miss the
    // "[0.1]" the function searches for, or be read only up to its point.
    expectNumbersRoundTrip();
}

TEST(JournalFile, TextsReadBackByteForByte) {
    // Every byte value a UTF-8 text can hold below U+0080, every length of
    // sequence, and the escapes a hand-edited file may use.
    std::string ascii;
    // Starts at 0, so the text has a NUL inside it. Appending characters one by one keeps it,
    // where a C string would end there.
    for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
    // Beyond ASCII come sequences of two, three and four bytes and the edges: U+0080 is the first
    // to need two bytes, U+FFFF the last in three, and U+10FFFF the last code point of all.
    const std::vector<std::string> texts = {ascii, "Ж", "€", "😀", "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF", "\xC2\x80"};
    for (const std::string& text : texts) {
        Journal j;
        j.entries.push_back(listEntry(JournalAction::Type, BenchListId::N, text));
        // The start is left at its defaults, so this also relies on a default start being one the
        // writer accepts.
        EXPECT_EQ(ReadJournal(WriteJournal(j), "t.estlab"), j) << text;
    }
    const Journal escaped = ReadJournal(
        kStart + R"({"do":"type","list":"ComN","text":"\u0416\u20ac\ud83d\ude00\uD83D\uDE00\/\b\f\n\r\t\"\\\u0000"})" "\n",
        "t.estlab");
    // The surrogate pair d83d de00 stands for U+1F600 and appears in small and capital hex digits,
    // hence two faces. The NUL is added separately because the literal would stop being copied at
    // it.
    EXPECT_EQ(escaped.entries.at(0).text, std::string("Ж€😀😀/\b\f\n\r\t\"\\") + '\0');
}

// What an editor may do to a file, and what JSON allows, reads as the
// journal the program wrote.
TEST(JournalFile, EditorsChangesAreAccepted) {
    // Built by hand instead of read from a clean file, so a fault in the reader cannot hide on
    // both sides of the comparison.
    Journal expected;
    expected.start.program = "estlab 1.0";
    expected.start.seed = 5;
    expected.start.trueMean = 0.5f;
    expected.entries.push_back(listEntry(JournalAction::Choose, BenchListId::Beta, "0,98"));
    expected.entries.push_back(entry(JournalAction::Reset));
    // Kept without a line end, as the line ends are what the variants below change.
    const std::string start = R"({"estlab":"journal","format":1,"program":"estlab 1.0","seed":5,"trueMean":0.5})";
    const std::string choose = R"({"do":"choose","list":"ComBeta","text":"0,98"})";
    const std::string reset = R"({"do":"reset"})";
    // In turn: as written, a byte-order mark, CR LF, mixed ends with none at the last line, a lone
    // CR at the end, empty lines, lines of blanks, and reordered keys with blanks between tokens.
    // A missing last line end is fine as long as the object is closed.
    const std::vector<std::string> files = {
        start + "\n" + choose + "\n" + reset + "\n",
        "\xEF\xBB\xBF" + start + "\n" + choose + "\n" + reset + "\n",
        start + "\r\n" + choose + "\r\n" + reset + "\r\n",
        start + "\n" + choose + "\r\n" + reset,
        start + "\n" + choose + "\n" + reset + "\r",
        start + "\n" + choose + "\n" + reset + "\n\n\r\n\n",
        start + "\n" + choose + "\n" + reset + "\n  \n\t\r\n ",
        R"( { "format" : 1 , "estlab":"journal","trueMean":5e-1,	"seed":5,"program":"estlab 1.0" } )" "\n"
        R"({ "text" : "0,98", "list":"ComBeta", "do" : "choose" })" "\n" + reset + "\n",
    };
    for (const std::string& file : files) {
        try {
            // Exceptions are caught per file so one refusal does not hide the results of the
            // remaining variants.
            EXPECT_EQ(ReadJournal(file, "edited.estlab"), expected) << file;
        } catch (const JournalError& e) {
            ADD_FAILURE() << e.what() << "\n" << file;
        }
    }
    // A start line alone, even without its line end, is a whole journal with no entries.
    EXPECT_TRUE(ReadJournal(start, "start.estlab").entries.empty());
}

// One file that must be refused, and how the refusal must read.
struct Damage {
    std::string bytes;
    // Counted from 1. Zero means the fault lies with the file as a whole, as when it is empty or
    // too large.
    std::size_t line;
    // A piece of the reason and not all of it, so a case names just the words that tell its fault
    // apart.
    std::string says;
};

void expectRefused(const std::vector<Damage>& cases) {
    for (const Damage& c : cases) {
        // A null result means the journal was accepted, which is reported before moving on to the
        // next case.
        const auto e = refusal(c.bytes);
        if (!e) {
            // Some cases are many megabytes long, so only the first 200 bytes go into the failure
            // message.
            ADD_FAILURE() << "accepted: " << c.bytes.substr(0, 200);
            continue;
        }
        EXPECT_EQ(e->line(), c.line) << e->what();
        EXPECT_NE(e->reason().find(c.says), std::string::npos) << e->what() << "\nwanted: " << c.says;
        const std::string where = c.line ? "work.estlab: line " + std::to_string(c.line) + ": " : "work.estlab: ";
        EXPECT_EQ(std::string(e->what()), where + e->reason());
    }
}

std::string line(const std::string& object) { return kStart + object + "\n"; }

// Needed for characters such as Ж that take several bytes, which the repeating constructor of
// std::string cannot repeat.
std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// The cases also fix which fault wins. A start with format 2 and an unknown key is reported as
// written by a newer program, not for its key, so the format has to be judged before the other
// members. Of several empty lines in the middle, the first is named.
TEST(JournalFile, DamagedFilesAreRefusedWithTheLineAtFault) {
    // Left without its closing brace so a case can add a member and close the object, or leave it
    // open to stand for a file cut short.
    const std::string start = R"({"estlab":"journal","format":1,"program":"x","seed":1,"trueMean":0)";
    // Names taken from the file are quoted up to 60 bytes without splitting a character. For x and
    // 40 times Ж, the x and 29 two-byte letters make 59 bytes and a thirtieth would make 61, so 29
    // are shown before the ellipsis. Literals with the s suffix hold NUL bytes that a plain
    // literal would end at.
    expectRefused({
        // Not a journal.
        {"", 0, "the file is empty"},
        {"\xEF\xBB\xBF", 0, "the file is empty"},
        {"\n", 1, "not an estlab journal"},
        {"{\"a\":1}\n", 1, "not an estlab journal"},
        {"[1,2,3]\n", 1, "not an estlab journal"},
        {"{\"estlab\":\"report\",\"format\":1}\n", 1, "not an estlab journal"},
        {"Hello, world\n", 1, "not an estlab journal"},
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, 1, "not an estlab journal"},
        {"\xFF\xFE{\0\"\0"s, 1, "not an estlab journal"},
        {"{\"do\":\"reset\"}\n", 1, "not an estlab journal"},
        // Its start.
        {start + ",\"format\":2}\n", 1, "appears twice"},
        {R"({"estlab":"journal","format":2,"program":"x","seed":1,"trueMean":0,"new":[]})" "\n", 1,
         "written by a newer estlab (format 2); this program reads format 1"},
        {R"({"estlab":"journal","format":99999999999999999999999,"seed":1})" "\n", 1, "written by a newer estlab"},
        {R"({"estlab":"journal","format":0,"program":"x","seed":1,"trueMean":0})" "\n", 1,
         "\"format\" must be a whole number; this program reads format 1"},
        {R"({"estlab":"journal","format":"1","program":"x","seed":1,"trueMean":0})" "\n", 1, "\"format\" must be"},
        {R"({"estlab":"journal","format":1.0,"program":"x","seed":1,"trueMean":0})" "\n", 1, "\"format\" must be"},
        {R"({"estlab":"journal","program":"x","seed":1,"trueMean":0})" "\n", 1, "missing \"format\""},
        {start + ",\"teacher\":\"x\"}\n", 1, "unknown key \"teacher\" in the journal's start"},
        {R"({"estlab":"journal","format":1,"program":"x","trueMean":0})" "\n", 1, "missing \"seed\""},
        {R"({"estlab":"journal","format":1,"program":"x","seed":1})" "\n", 1, "missing \"trueMean\""},
        {R"({"estlab":"journal","format":1,"seed":1,"trueMean":0})" "\n", 1, "missing \"program\""},
        {R"({"estlab":"journal","format":1,"program":"x","seed":-1,"trueMean":0})" "\n", 1,
         "\"seed\" must be from 0 to 18446744073709551615"},
        {R"({"estlab":"journal","format":1,"program":"x","seed":18446744073709551616,"trueMean":0})" "\n", 1,
         "\"seed\" must be from 0"},
        {R"({"estlab":"journal","format":1,"program":"x","seed":5e0,"trueMean":0})" "\n", 1,
         "\"seed\" must be a whole number"},
        {R"({"estlab":"journal","format":1,"program":"x","seed":"5","trueMean":0})" "\n", 1,
         "\"seed\" must be a number, not a string"},
        {start + ",\"variant\":0}\n", 1, "\"variant\" must be from 1 to 9999"},
        {start + ",\"variant\":10000}\n", 1, "\"variant\" must be from 1 to 9999"},
        {R"({"estlab":"journal","format":1,"program":"x","seed":1,"trueMean":1e39})" "\n", 1,
         "beyond the range of a 32-bit floating-point number"},
        {R"({"estlab":"journal","format":1,"program":"x","seed":1,"trueMean":1e-46})" "\n", 1, "beyond the range"},
        {R"({"estlab":"journal","format":1,"program":"x","seed":1,"trueMean":NaN})" "\n", 1, "expected a value"},
        {R"({"estlab":"journal","format":1,"program":"x","seed":1,"trueMean":"0.5"})" "\n", 1,
         "\"trueMean\" must be a number, not a string"},
        {R"({"estlab":"journal","format":1,"program":")" + std::string(257, 'x') + R"(","seed":1,"trueMean":0})" "\n",
         1, "\"program\" is longer than 256 bytes"},
        {start, 1, "the file ends in the middle of a line (it was cut short)"},
        {start + "\n", 1, "the line ends before its object is closed"},
        // Lines cut short.
        {kStart + R"({"do":"generate")", 2, "cut short"},
        {kStart + R"({"do":"average","draws":[0.5)", 2, "cut short"},
        {kStart + R"({"do":"average","draws":[0.)", 2, "cut short"},
        {kStart + R"({"do":"choose","list":"ComBeta","text":"0,9)", 2, "cut short"},
        {kStart + R"({"do":"choose","list":"ComBeta","text":"\u04)", 2, "cut short"},
        {kStart + R"({"do":"generate","failed":tr)", 2, "cut short"},
        {kStart + "{\"do\":\"reset\"}\n{\"do\":\"choose\",\"li", 3, "cut short"},
        {kStart + "{\"do\":\"generate\"\n{\"do\":\"reset\"}\n", 2, "the line ends before its object is closed"},
        // Not UTF-8.
        {line("{\"do\":\"type\",\"list\":\"ComN\",\"text\":\"\xC3\x28\"}"), 2, "not UTF-8 text (at byte 36)"},
        {line("{\"do\":\"type\",\"list\":\"ComN\",\"text\":\"\xC0\xAF\"}"), 2, "not UTF-8"},
        {line("{\"do\":\"type\",\"list\":\"ComN\",\"text\":\"\xED\xA0\x80\"}"), 2, "not UTF-8"},
        {line("{\"do\":\"type\",\"list\":\"ComN\",\"text\":\"\xF4\x90\x80\x80\"}"), 2, "not UTF-8"},
        {line("{\"do\":\"type\",\"list\":\"ComN\",\"text\":\"\xE2\x82\"}"), 2, "not UTF-8"},
        {line("{\"do\":\"type\",\"list\":\"ComN\",\"text\":\"\xFF\"}"), 2, "not UTF-8"},
        {line("{\"do\":\"type\",\"list\":\"ComN\",\"text\":\"\\ud800\"}"), 2, "high surrogate without its low one"},
        {line("{\"do\":\"type\",\"list\":\"ComN\",\"text\":\"\\ud800\\u0041\"}"), 2, "without its low one"},
        {line("{\"do\":\"type\",\"list\":\"ComN\",\"text\":\"\\udc00\"}"), 2, "lone low surrogate"},
        {line("{\"do\":\"type\",\"list\":\"ComN\",\"text\":\"\\u12G4\"}"), 2, "four hexadecimal digits"},
        {line("{\"do\":\"type\",\"list\":\"ComN\",\"text\":\"\\x41\"}"), 2, "unknown escape"},
        {line("{\"do\":\"type\",\"list\":\"ComN\",\"text\":\"a\tb\"}"), 2, "control character in a string"},
        // JSON that is no journal's line.
        {line("{\"do\":\"reset\"} {}"), 2, "more follows the line's object"},
        {line("[\"reset\"]"), 2, "not a JSON object"},
        {line("{\"do\":\"reset\",}"), 2, "expected a key in quotes"},
        {line("{\"do\" \"reset\"}"), 2, "expected ':' after a key"},
        {line("{\"do\":\"reset\" \"failed\":true}"), 2, "expected ',' or '}'"},
        {line("{'do':'reset'}"), 2, "expected a key in quotes where ''' is"},
        {line("{\"do\":\"reset\",\"failed\":null}"), 2, "unexpected null"},
        {line("{\"do\":\"reset\",\"failed\":nope}"), 2, "unexpected \"nope\""},
        {line("{\"do\":\"average\",\"draws\":[01]}"), 2, "expected ',' or ']'"},
        {line("{\"do\":\"average\",\"draws\":[.5]}"), 2, "something other than numbers"},
        {line("{\"do\":\"average\",\"draws\":[1.]}"), 2, "a number not in JSON's form"},
        {line("{\"do\":\"average\",\"draws\":[+1]}"), 2, "something other than numbers"},
        {line("{\"do\":\"average\",\"draws\":[1e]}"), 2, "a number not in JSON's form"},
        {line("{\"do\":\"average\",\"draws\":[\"0.5\"]}"), 2, "something other than numbers"},
        {line("{\"do\":\"average\",\"draws\":[[0.5]]}"), 2, "something other than numbers"},
        {line("{\"do\":\"average\",\"draws\":[Infinity]}"), 2, "something other than numbers"},
        {line("{\"do\":\"average\",\"draws\":[1e39]}"), 2, "\"draws\" holds 1e39, beyond the range"},
        {line("{\"do\":\"average\",\"draws\":[-1e400]}"), 2, "beyond the range"},
        {line("{\"do\":\"average\",\"draws\":[],\"readouts\":{\"mean\":{}}}"), 2, "nested deeper"},
        {line("{\"do\":\"reset\",\"a\":1,\"b\":1,\"c\":1,\"d\":1,\"e\":1,\"f\":1,\"g\":1,\"h\":1,\"i\":1,\"j\":1,"
              "\"k\":1,\"l\":1,\"m\":1,\"n\":1,\"o\":1,\"p\":1}"),
         2, "more members than any"},
        {line("{\"do\":\"reset\",\"do\":\"reset\"}"), 2, "the key \"do\" appears twice"},
        // Lines that are no entry.
        {line("{\"do\":\"jump\"}"), 2, "unknown action \"jump\""},
        {line("{\"do\":\"cursor\"}"), 2, "missing \"step\""},
        {line("{\"do\":\"cursor\",\"step\":\"up\"}"), 2, "unknown cursor step \"up\""},
        {line("{\"do\":\"reset\",\"shown\":{\"Label16\":\"1\"}}"), 2, "unknown key \"Label16\""},
        {line("{\"do\":\"reset\",\"shown\":{\"Label10\":1}}"), 2, "\"Label10\" must be a string"},
        {line("{\"do\":\"reset\",\"nesting\":1}"), 2, "missing \"beforePass\""},
        {line("{\"do\":\"reset\",\"nesting\":65,\"beforePass\":1}"), 2, "\"nesting\" must be from 1 to 64"},
        {line("{\"do\":\"Reset\"}"), 2, "unknown action \"Reset\""},
        // A name from the file is shown escaped and cut short.
        {line("{\"do\":\"ju\\nmp\\u0000\"}"), 2, "unknown action \"ju\\u000amp\\u0000\""},
        {line("{\"do\":\"reset\",\"" + std::string(100, 'k') + "\":1}"), 2,
         "unknown key \"" + std::string(60, 'k') + "…\" in a \"reset\" line"},
        {line("{\"do\":\"x" + repeated("Ж", 40) + "\"}"), 2,
         "unknown action \"x" + repeated("Ж", 29) + "…\""},
        {line("{\"do\":5}"), 2, "\"do\" must be a string, not a number"},
        {line("{\"list\":\"ComN\"}"), 2, "missing \"do\""},
        {line("{}"), 2, "missing \"do\""},
        {line("{\"do\":\"generate\",\"list\":\"ComN\"}"), 2, "unknown key \"list\" in a \"generate\" line"},
        {line("{\"do\":\"text\",\"list\":\"ComN\",\"text\":\"1\",\"failed\":true}"), 2,
         "unknown key \"failed\" in a \"text\" line"},
        {line("{\"do\":\"choose\",\"list\":\"ComN\"}"), 2, "missing \"text\""},
        {line("{\"do\":\"choose\",\"text\":\"1\"}"), 2, "missing \"list\""},
        {line("{\"do\":\"choose\",\"list\":\"ComX\",\"text\":\"1\"}"), 2, "unknown list \"ComX\""},
        {line("{\"do\":\"choose\",\"list\":\"ComN\",\"text\":1}"), 2, "\"text\" must be a string, not a number"},
        {line("{\"do\":\"leave\"}"), 2, "missing \"list\""},
        {line("{\"do\":\"display\",\"display\":\"OptNone\"}"), 2, "unknown display \"OptNone\""},
        {line("{\"do\":\"display\",\"display\":5}"), 2, "\"display\" must be a string, not a number"},
        {line("{\"do\":\"display\"}"), 2, "missing \"display\""},
        {line("{\"do\":\"task\",\"task\":\"meny\"}"), 2, "unknown task \"meny\""},
        {line("{\"do\":\"study\",\"end\":\"broken\",\"passes\":1,\"draws\":[]}"), 2, "unknown study end \"broken\""},
        {line("{\"do\":\"study\",\"end\":\"done\",\"draws\":[]}"), 2, "missing \"passes\""},
        {line("{\"do\":\"study\",\"end\":\"done\",\"passes\":1}"), 2, "missing \"draws\""},
        {line("{\"do\":\"study\",\"end\":\"done\",\"passes\":\"7\",\"draws\":[]}"), 2,
         "\"passes\" must be a number, not a string"},
        {line("{\"do\":\"study\",\"end\":\"done\",\"passes\":-1,\"draws\":[]}"), 2, "\"passes\" must be from 0 to 30721"},
        {line("{\"do\":\"study\",\"end\":\"done\",\"passes\":30722,\"draws\":[]}"), 2, "from 0 to 30721"},
        {line("{\"do\":\"study\",\"end\":\"done\",\"passes\":1.5,\"draws\":[]}"), 2, "must be a whole number"},
        {line("{\"do\":\"study\",\"end\":\"done\",\"passes\":1,\"draws\":{}}"), 2,
         "\"draws\" must be an array of numbers, not an object"},
        {line("{\"do\":\"average\",\"draws\":[0.5,0.25]}"), 2, "\"draws\" holds 2 numbers; \"average\" draws at most 1"},
        {line("{\"do\":\"average\",\"draws\":[],\"readouts\":[]}"), 2, "\"readouts\" must be an object, not an array"},
        {line("{\"do\":\"average\",\"draws\":[],\"readouts\":{\"mean\":0,\"sko\":0,\"halfWidth\":0,\"variance\":0}}"), 2,
         "missing \"varianceOfVariance\""},
        {line("{\"do\":\"average\",\"draws\":[],\"readouts\":{\"mean\":0,\"sko\":0,\"halfWidth\":0,\"variance\":0,"
              "\"varianceOfVariance\":0,\"extra\":0}}"),
         2, "unknown key \"extra\" in \"readouts\""},
        {line("{\"do\":\"average\",\"draws\":[],\"readouts\":{\"mean\":0,\"sko\":0,\"halfWidth\":0,\"variance\":1e309,"
              "\"varianceOfVariance\":0}}"),
         2, "64-bit floating-point"},
        {line("{\"do\":\"generate\",\"failed\":false}"), 2, "\"failed\" is written only when true"},
        {line("{\"do\":\"generate\",\"failed\":1}"), 2, "\"failed\" must be true or false, not a number"},
        // Empty lines only at the end.
        {kStart + "\n{\"do\":\"reset\"}\n", 2, "an empty line before the end of the journal"},
        {kStart + "{\"do\":\"reset\"}\r\n\r\n\n{\"do\":\"reset\"}\n", 3, "an empty line before the end"},
        {kStart + "{\"do\":\"reset\"}\n \t\n{\"do\":\"reset\"}\n", 3, "an empty line before the end"},
        // A second start is no entry; line numbers count after a byte-order
        // mark and CR LF.
        {kStart + kStart, 2, "missing \"do\""},
        {"\xEF\xBB\xBF" + kStart + "{\"do\":\"reset\"}\r\n{\"do\":\"jump\"}\r\n", 3, "unknown action \"jump\""},
    });
}

// The bounds hold at their edge: the largest journal each allows reads,
// one more is refused, and the writer refuses what the reader would.
TEST(JournalFile, BoundsAreKeptAtTheirEdge) {
    Journal j;
    JournalEntry study = entry(JournalAction::Study);
    study.passes = MaxStudyPasses;
    // The longest form of a float the writer writes.
    study.draws.assign(MaxStudyDraws, -1.17549435e-38f);
    // The draws take 14 characters and a comma each, so 30721 of them make about 460 kB, within
    // the 1048576 bytes of a line.
    j.entries.push_back(study);
    j.entries.push_back(listEntry(JournalAction::Type, BenchListId::N, std::string(MaxJournalTextBytes, '\x01')));
    j.start.program = std::string(MaxJournalProgramBytes, 'p');
    const std::string bytes = WriteJournal(j);
    // Proves that the bounds agree with each other: a journal at its limits for draws, text and
    // program name does not run into the limit on a line.
    EXPECT_EQ(ReadJournal(bytes, "edge.estlab"), j);

    // The float from above in its shortest form, typed out because the writer will not produce the
    // oversized array.
    const std::string draw = "-1.1754944e-38,";
    std::string draws;
    // The <= is intended: it gives MaxStudyDraws + 1 numbers, one too many.
    for (std::size_t i = 0; i <= MaxStudyDraws; ++i) draws += draw;
    // Drops the last comma, which would otherwise be a second fault in the array.
    draws.pop_back();
    const std::string text(MaxJournalTextBytes + 1, 'x');
    // The third case is too long both as a text and as a line, and the line's bound is the one
    // reported, so it is checked first. The fourth shows that blanks after the object count
    // towards it.
    expectRefused({
        {line("{\"do\":\"study\",\"end\":\"done\",\"passes\":1,\"draws\":[" + draws + "]}"), 2,
         "\"draws\" holds 30722 numbers; \"study\" draws at most 30721"},
        {line("{\"do\":\"type\",\"list\":\"ComN\",\"text\":\"" + text + "\"}"), 2, "\"text\" is longer than 98301 bytes"},
        {line("{\"do\":\"type\",\"list\":\"ComN\",\"text\":\"" + std::string(MaxJournalLineBytes, ' ') + "\"}"), 2,
         "the line is longer than 1048576 bytes"},
        {line("{\"do\":\"reset\"}" + std::string(MaxJournalLineBytes, ' ')), 2, "the line is longer than 1048576 bytes"},
    });
    // A line at its bound is read (blanks after the object are JSON's).
    std::string longest = "{\"do\":\"reset\"}";
    // The object has 14 bytes, so 1048562 blanks bring the line to exactly its bound.
    longest += std::string(MaxJournalLineBytes - longest.size(), ' ');
    // The CR LF comes on top of a full line and the line is still read, so line ends are not
    // counted in its length.
    EXPECT_EQ(ReadJournal(kStart + longest + "\r\n", "long.estlab").entries.size(), 1u);

    // Entries.
    std::string many = kStart;
    for (std::size_t i = 0; i < MaxJournalEntries; ++i) many += "{\"do\":\"curves\"}\n";
    EXPECT_EQ(ReadJournal(many, "many.estlab").entries.size(), MaxJournalEntries);
    many += "{\"do\":\"curves\"}\n";
    expectRefused({{many, MaxJournalEntries + 2, "more than 100000 entries"}});

    // The file's bytes: the lines of blanks at its end count too.
    std::string largest = kStart;
    // With its line end this is one byte over 1048576, so 63 of them fit in the file's 67108864
    // bytes beside the start.
    const std::string blankLine = std::string(MaxJournalLineBytes, ' ') + "\n";
    while (largest.size() + blankLine.size() <= MaxJournalFileBytes) largest += blankLine;
    // Fills the rest with line ends to reach the exact size. That adds over a million empty lines,
    // which shows that they do not count towards the 100000 entries.
    largest.resize(MaxJournalFileBytes, '\n');
    EXPECT_EQ(ReadJournal(largest, "large.estlab").entries.size(), 0u);
    largest += '\n';
    expectRefused({{largest, 0, "the file holds 67108865 bytes, more than the 67108864 a journal may hold"}});
}

TEST(JournalFile, TheWriterRefusesWhatTheReaderWould) {
    // The writer's counterpart of Damage. It holds a journal instead of bytes, with a name for the
    // failure message since there is no text to print.
    struct Case {
        std::string name;
        Journal journal;
        // The line the fault would have had in the file, counted as the reader counts it.
        std::size_t line;
        std::string says;
    };
    std::vector<Case> cases;
    const auto withEntry = [](JournalEntry e) {
        Journal j;
        j.entries.push_back(listEntry(JournalAction::Choose, BenchListId::N, "1"));
        j.entries.push_back(std::move(e));
        return j;
    };
    {
        // One journal is reused step by step. Each change first mends the previous fault, so a
        // case has a single thing wrong, and push_back stores a copy that later steps do not
        // touch.
        Journal j;
        // JSON has no way to write NaN, so the writer has to refuse it instead of producing a line
        // that cannot be read.
        j.start.trueMean = std::numeric_limits<float>::quiet_NaN();
        cases.push_back({"NaN true mean", j, 1, "\"trueMean\" is not a finite number"});
        j.start.trueMean = 0;
        j.start.variant = 0;
        cases.push_back({"variant 0", j, 1, "\"variant\" must be from 1 to 9999"});
        j.start.variant.reset();
        // The first byte of a two-byte sequence with nothing after it.
        j.start.program = "\xC3";
        cases.push_back({"program not UTF-8", j, 1, "\"program\" is not UTF-8 text"});
    }
    JournalEntry average = entry(JournalAction::Average);
    average.draws = {std::numeric_limits<float>::infinity()};
    cases.push_back({"infinite draw", withEntry(average), 3, "\"draws\" holds a number that is not finite"});
    average.draws = {0.5f, 0.5f};
    cases.push_back({"two draws", withEntry(average), 3, "\"draws\" holds 2 numbers; \"average\" draws at most 1"});
    // The draws are made valid again so that the infinite variance is the only fault left.
    average.draws = {0.5f};
    average.readouts = JournalReadouts{0, 0, 0, std::numeric_limits<double>::infinity(), 0};
    cases.push_back({"infinite variance", withEntry(average), 3, "\"readouts\" holds a number that is not finite"});
    JournalEntry display = entry(JournalAction::Display);
    cases.push_back({"display none", withEntry(display), 3, "unknown display 0"});
    // One past the last of the 13 displays.
    display.display = static_cast<DisplayCode>(14);
    cases.push_back({"display 14", withEntry(display), 3, "unknown display 14"});
    cases.push_back({"task none", withEntry(entry(JournalAction::Task)), 3, "unknown task 0"});
    JournalEntry study = entry(JournalAction::Study);
    study.passes = MaxStudyPasses + 1;
    cases.push_back({"passes", withEntry(study), 3, "\"passes\" must be from 0 to 30721"});
    // Back within range, so the unknown end is what gets reported.
    study.passes = 0;
    study.end = static_cast<JournalStudyEnd>(3);
    cases.push_back({"study end", withEntry(study), 3, "unknown study end 3"});
    // The refusal gives the number, as a value outside the enumeration has no name to show.
    cases.push_back({"action", withEntry(entry(static_cast<JournalAction>(13))), 3, "unknown action 13"});
    cases.push_back({"list", withEntry(listEntry(JournalAction::Text, static_cast<BenchListId>(6), "1")), 3,
                     "unknown list 6"});
    // These bytes would encode U+D800, a surrogate, which is not valid in UTF-8.
    cases.push_back({"text not UTF-8", withEntry(listEntry(JournalAction::Type, BenchListId::N, "\xED\xA0\x80")), 3,
                     "\"text\" is not UTF-8 text"});
    cases.push_back({"text too long",
                     withEntry(listEntry(JournalAction::Type, BenchListId::N, std::string(MaxJournalTextBytes + 1, 'x'))),
                     3, "\"text\" is longer than 98301 bytes"});
    {
        Journal j;
        j.entries.assign(MaxJournalEntries + 1, entry(JournalAction::Curves));
        cases.push_back({"entries", j, MaxJournalEntries + 2, "more than 100000 entries"});
    }
    {
        // Long texts within every other bound, more bytes than a file holds.
        Journal j;
        j.entries.assign(MaxJournalFileBytes / MaxJournalTextBytes + 1,
                         listEntry(JournalAction::Type, BenchListId::N, std::string(MaxJournalTextBytes, 'x')));
        cases.push_back({"file bytes", j, MaxJournalFileBytes / MaxJournalTextBytes + 2,
                         "larger than 67108864 bytes, the most a journal file may hold"});
    }
    for (const Case& c : cases) {
        try {
            WriteJournal(c.journal);
            // Reached only when nothing was thrown. The loop goes on, so one run lists every case
            // that was wrongly written.
            ADD_FAILURE() << "written: " << c.name;
        } catch (const JournalError& e) {
            EXPECT_EQ(e.line(), c.line) << c.name << ": " << e.what();
            EXPECT_NE(e.reason().find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // Fields an action does not use are not written.
    JournalEntry generate = entry(JournalAction::Generate);
    generate.text = "ignored";
    // NaN, a second draw and a negative pass count would each be refused in an action that uses
    // them, so the write succeeds only if such fields are not even checked here.
    generate.draws = {std::numeric_limits<float>::quiet_NaN(), 0.5f};
    generate.passes = -9;
    generate.readouts = JournalReadouts{};
    const Journal read = ReadJournal(WriteJournal(withEntry(generate)), "t.estlab");
    // Equality with a bare Generate shows that none of the extra values reached the file. The
    // index is 1 because withEntry puts its own entry first.
    EXPECT_EQ(read.entries.at(1), entry(JournalAction::Generate));
}

TEST(JournalFile, FilesAreReadByName) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "WebAssembly under Node has no FIFOs";
#endif
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::path(::testing::TempDir()) / ("journalfile_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Removes the folder however the test ends, including an early return from the ASSERT below.
    // It refers to dir, which is declared earlier and so outlives it.
    const ScopeExit cleanup([&] { fs::remove_all(dir); });
    const Journal j = fullJournal();
    {
        // The inner block closes the stream, and with that flushes it, before the file is read.
        // Binary mode keeps the bytes exactly as the writer made them.
        std::ofstream out(dir / "ivanov.estlab", std::ios::binary);
        out << WriteJournal(j);
    }
    EXPECT_EQ(ReadJournalFile(dir / "ivanov.estlab"), j);
    {
        // The u8 literal makes the path from UTF-8 explicitly, so the name does not depend on the
        // locale.
        std::ofstream out(dir / fs::path(u8"петров.estlab"), std::ios::binary);
        out << kStart << "{\"do\":\"jump\"}\n";
    }
    // Returns the message, or "accepted", so that a comparison which fails prints what really
    // happened. The expected messages begin with the file's name alone, without its folder.
    const auto refusedFile = [](const fs::path& path) -> std::string {
        try {
            ReadJournalFile(path);
        } catch (const JournalError& e) {
            return e.what();
        }
        return "accepted";
    };
    // The name as UTF-8, as the rest of the message.
    EXPECT_EQ(refusedFile(dir / fs::path(u8"петров.estlab")), "петров.estlab: line 2: unknown action \"jump\"");
    EXPECT_EQ(refusedFile(dir / "missing.estlab"), "missing.estlab: no such file");
    fs::create_directories(dir / "folder.estlab");
    EXPECT_EQ(refusedFile(dir / "folder.estlab"), "folder.estlab: it is a folder");
    // Opening a FIFO for reading normally waits for a writer, and none comes here. The reader must
    // therefore look at the kind of file first, or the test would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo.estlab").c_str(), 0600), 0);
    EXPECT_EQ(refusedFile(dir / "fifo.estlab"), "fifo.estlab: it is a FIFO, not a regular file");
    {
        // Creates an empty file, because resize_file needs one that exists.
        std::ofstream out(dir / "huge.estlab", std::ios::binary);
    }
    // One byte over the limit without writing 64 MB from the test; the added bytes read as zeros.
    fs::resize_file(dir / "huge.estlab", MaxJournalFileBytes + 1);
    // The refusal speaks of the size and not of a first line that is no journal, so the length is
    // judged before the content.
    EXPECT_EQ(refusedFile(dir / "huge.estlab"),
              "huge.estlab: it holds 67108865 bytes, more than the 67108864 of the longest valid file");
}

}  // namespace
}  // namespace estlab
