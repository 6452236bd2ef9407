// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/targets.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "core/benchmodel.h"
#include "core/errors.h"
#include "core/generator.h"
#include "core/journalfile.h"
#include "core/jsonline.h"
#include "core/numeric.h"
#include "core/numtext.h"
#include "core/worksheet.h"
#include "tools/cli/experiment.h"
#include "tools/cli/options.h"
#include "tools/cli/signalfile.h"

namespace estlab::fuzz {

namespace {

// Checks run on raw fuzzer bytes: each target feeds them to a reader, a converter or a whole
// replay and demands rules of the outcome, often that what was written reads back the same. A
// refusal by the expected exception is a normal end, in some targets after checks on what it
// reports, while an exception of another type escapes the target. A broken rule is printed and the
// process aborted. The targets keep no state between calls and return 0, so one input can be
// replayed on its own.
void require(bool ok, const char* rule) {
    if (!ok) {
        std::fprintf(stderr, "broken rule: %s\n", rule);
        std::abort();
    }
}

}  // namespace

// Parses the text once and holds the 16-bit and the float conversions against that value, each in
// its own try so that a refusal by one does not skip the other.
int NumberText(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto value = parseNumber(text);
    if (value) require(std::isfinite(*value), "a parsed number is finite");

    try {
        const std::int16_t v = textToInt16(text);
        require(value.has_value(), "a 16-bit result comes from a number");
        // Halves go to the even neighbour: 2.5 has to give 2, and 3.5 has to give 4.
        require(static_cast<double>(v) == roundHalfEven(*value), "16-bit conversion rounds halves to even");
    } catch (const ProcError&) {
        // A refusal is fair only without a number or when the rounded value is out of range. So
        // 32767.4 must convert, as it rounds to 32767, while 32767.5 rounds to 32768 and may be
        // refused.
        require(!value || roundHalfEven(*value) < -32768 || roundHalfEven(*value) > 32767,
                "a number in the 16-bit range converts");
    }
    try {
        const float f = textToFloat(text);
        require(std::isfinite(f), "a converted float is finite");
        // The general text form reads back to nearly the same value.
        const auto back = parseNumber(formatGeneral(f));
        require(back.has_value(), "the general form reads back");
        // The tolerance is relative, so for 1000 it is 0.001. The 1e-45 added keeps it above zero
        // for f of 0 and for the tiniest floats.
        require(std::fabs(*back - f) <= 1e-6 * std::fabs(f) + 1e-45, "the general form keeps 7 digits");
        require(formatGeneral(f).find('.') == std::string::npos, "the general form has no decimal point");
    } catch (const ProcError&) {
    }
    // The text is dropped; the call is made to show that formatting copes with whatever finite
    // value was parsed.
    if (value) (void)formatFixed2(*value);
    return 0;
}

int CoefficientFile(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const Coefficients c = ReadCoefficients(in);
        require(c.K <= 1001, "no more than 1001 coefficients are read");
    } catch (const ProcError&) {
    }
    return 0;
}

int SignalFile(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks how many samples are asked for, from 1 to 16: 0 gives 1, 15 gives 16,
    // and 16 gives 1 again. The remaining bytes are the file, which is why an empty input has to
    // return before this.
    const std::size_t count = data[0] % 16 + 1;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    try {
        const std::vector<float> values = cli::ReadSignal(in, count);
        require(values.size() == count, "a signal holds exactly the numbers asked for");
        for (float v : values) {
            require(std::isfinite(v), "every sample is finite");
            // Being finite is not enough, since a few samples near the float limit would overflow
            // when added.
            require(std::fabs(v) <= MaxInputMagnitude, "sums of the samples stay floats");
        }
    } catch (const cli::SignalFileError& e) {
        require(e.line() >= 1, "a refused file names a line");
    }
    return 0;
}

namespace {

// Walks the value depth first, taking its own number, then its list of numbers, then those of its
// members. The results are views, so the value and the line it was read from must stay alive while
// they are used.
void numberTexts(const JsonValue& v, std::vector<std::string_view>& out) {
    if (v.kind == JsonValue::Kind::Number) out.push_back(v.number);
    out.insert(out.end(), v.numbers.begin(), v.numbers.end());
    for (const JsonMember& m : v.members) numberTexts(m.value, out);
}

// The value of the one member of the line `line` the writer wrote; aborts
// when the reader refuses it.
JsonValue onlyMember(const std::string& line, const char* rule) {
    try {
        const JsonValue v = ParseJsonLine(line);
        require(v.members.size() == 1, rule);
        return v.members[0].value;
    } catch (const JsonLineError&) {
        require(false, rule);
    }
    // Not reached, as a false rule aborts; it gives the function a value on every path.
    return {};
}

// `value` written in each of the writer's number forms reads back bit for
// bit; one that is not finite is written as null.
template <typename Real>
void numberReadsBack(Real value, int digits) {
    // Form 0 leaves the digits to the writer and form 1 asks for a fixed count. Callers pass 17
    // for a double and 9 for a float, enough significant digits to tell any two values of the type
    // apart.
    for (int form = 0; form < 2; ++form) {
        std::string line;
        JsonWriter w(line);
        w.beginObject();
        w.key("x");
        if (form == 0) {
            w.number(value);
        } else {
            w.digits(value, digits);
        }
        w.endObject();
        if (!std::isfinite(value)) {
            // JSON has no form for NaN or the infinities, so there is no number to read back and
            // this form ends here.
            require(line == "{\"x\":null}", "a number that is not finite is written as null");
            continue;
        }
        const JsonValue v = onlyMember(line, "a number written reads as JSON");
        require(v.kind == JsonValue::Kind::Number, "a number is written as a number");
        Real back = 0;
        const auto r = DecimalFromChars(v.number.data(), v.number.data() + v.number.size(), back);
        require(r.ec == std::errc() && r.ptr == v.number.data() + v.number.size(), "a number written reads whole");
        // Compares bits rather than values, because 0.0 == -0.0 would hide a lost sign.
        require(std::memcmp(&back, &value, sizeof value) == 0, "a number written reads back bit for bit");
    }
}

}  // namespace

// Puts the same bytes to three uses. The first needs valid UTF-8 and is skipped otherwise; the
// other two run for every input.
int JsonText(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The bytes as a line.
    if (InvalidUtf8At(bytes) == std::string_view::npos) {
        JsonValue read;
        bool taken = true;
        try {
            read = ParseJsonLine(bytes);
        } catch (const JsonLineError& e) {
            require(!e.reason().empty(), "a refused line says why");
            taken = false;
        }
        if (taken) {
            require(read.kind == JsonValue::Kind::Object, "a line is an object");
            std::string compact;
            JsonWriter(compact).value(read);
            std::string spaced;
            JsonWriter(spaced, JsonWriter::Spacing::Spaced).value(read);
            for (const std::string* written : {&compact, &spaced}) {
                JsonValue again;
                try {
                    again = ParseJsonLine(*written);
                } catch (const JsonLineError&) {
                    require(false, "what the writer writes of a value read reads back");
                }
                require(again == read, "what the writer writes of a value read reads back the same");
            }
            std::string twice;
            JsonWriter(twice).value(ParseJsonLine(compact));
            // The input may be spelt in many ways, but the compact form has to be stable: reading
            // it and writing it again may change no byte.
            require(twice == compact, "written again, a value read is the same bytes");
            // Each number read that a double holds is written back to it.
            std::vector<std::string_view> numbers;
            numberTexts(read, numbers);
            for (std::string_view n : numbers) {
                double d = 0;
                const auto r = DecimalFromChars(n.data(), n.data() + n.size(), d);
                require(r.ptr == n.data() + n.size(), "a number read is read whole");
                // A number beyond a double's range, such as 1e999, must still be read to its end,
                // but it sets an error code and leaves no double to write back.
                if (r.ec == std::errc()) numberReadsBack(d, 17);
            }
        }
    }

    // The bytes as a key and a text: the text itself where it is UTF-8,
    // UTF-8 all the same where it is not, on one line without control
    // characters.
    {
        std::string line;
        JsonWriter w(line);
        w.beginObject();
        w.key(bytes);
        w.string(bytes);
        w.endObject();
        for (const char c : line) {
            const auto b = static_cast<unsigned char>(c);
            require(b >= 0x20 && b != 0x7F, "a text is written without control characters");
        }
        require(InvalidUtf8At(line) == std::string_view::npos, "a text is written as UTF-8");
        // Stands outside any try, so a refusal of the writer's own line escapes the target and
        // counts as a failure.
        const JsonValue v = ParseJsonLine(line);
        require(v.members.size() == 1 && v.members[0].value.kind == JsonValue::Kind::String, "a text reads back");
        const std::string& back = v.members[0].value.string;
        // Both came from the same bytes, so they must agree even where those were not UTF-8 and
        // had to be altered.
        require(v.members[0].key == back, "a key is written as a text is");
        if (InvalidUtf8At(bytes) == std::string_view::npos) {
            require(back == bytes, "a UTF-8 text reads back byte for byte");
        } else {
            require(InvalidUtf8At(back) == std::string_view::npos, "a text that is no UTF-8 reads back as UTF-8");
        }
    }

    // The bytes as the bits of doubles and of floats.
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        // Copied out because the input need not be aligned for a 64-bit read. Only whole groups
        // are used: 20 bytes give two doubles here and five floats in the next loop.
        std::uint64_t bits = 0;
        std::memcpy(&bits, data + i, 8);
        numberReadsBack(std::bit_cast<double>(bits), 17);
    }
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, data + i, 4);
        numberReadsBack(std::bit_cast<float>(bits), 9);
    }
    return 0;
}

int JournalFile(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Journal journal;
    try {
        journal = ReadJournal(bytes, "fuzz.estlab");
    } catch (const JournalError& e) {
        const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
        require(e.line() <= lines, "a refused file names one of its lines");
        require(!e.reason().empty(), "a refused file says why");
        return 0;
    }
    require(journal.entries.size() <= MaxJournalEntries, "no more entries than the bound");
    for (const JournalEntry& entry : journal.entries) {
        require(entry.draws.size() <= MaxStudyDraws, "no more draws than a study makes");
        require(entry.text.size() <= MaxJournalTextBytes, "no text longer than the bound");
        for (float d : entry.draws) require(std::isfinite(d), "every draw is finite");
    }
    // What was read is written (the writer refuses nothing the reader
    // accepts) and reads back the same.
    std::string written;
    try {
        written = WriteJournal(journal);
    } catch (const JournalError&) {
        require(false, "a journal read is written");
    }
    try {
        // Compares journals and not bytes, since the input may be spelt differently from what the
        // writer produces.
        require(ReadJournal(written, "again.estlab") == journal, "a journal written reads back the same");
    } catch (const JournalError&) {
        require(false, "a journal written reads back");
    }
    return 0;
}

namespace {

bool isCommand(JournalAction a) {
    return a == JournalAction::Generate || a == JournalAction::Average || a == JournalAction::Study;
}

// An entry as a replay must give it again: "failed" is only a command's.
JournalEntry replayable(JournalEntry e) {
    // Clears the flag on entries that are not commands, so that one set there in the input does
    // not count as a difference from the replay. For Generate, Average and Study it has to match.
    if (!isCommand(e.action)) e.failed = false;
    return e;
}

}  // namespace

// Opens the journal in a fresh bench and accepts two outcomes: a refusal that says why, or a
// replay that records the entries of the input again. Bytes that are no journal end early, as the
// reader has its own target.
int JournalReplay(const std::uint8_t* data, std::size_t size) {
    Journal journal;
    try {
        journal = ReadJournal(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.estlab");
    } catch (const JournalError&) {
        return 0;
    }
    {
        auto state = std::make_unique<ExperimentState>();
        BenchModel start(*state, ESTLAB_DATA_DIR);
        start.startUp(journal.start.seed);
        require(start.experiment().hasSignal(), "the coefficient files are found");
        // Overwrites the input's true mean with the one a start from the same seed gives, so that
        // the number in the fuzzed bytes has no say in the replay.
        journal.start.trueMean = state->TrueMean;
    }
    // A few commands and short studies: each input replays in milliseconds.
    ReplayBounds bounds;
    bounds.commands = 12;
    bounds.studySamples = std::int64_t{1} << 20;
    cli::Bench bench(cli::Options{}, ESTLAB_DATA_DIR);
    const auto mismatch = bench.open(journal, bounds);
    if (mismatch) {
        // A refusal may name no entry at all. One that is named counts from 0, so with 5 entries
        // it is at most 4.
        require(!mismatch->entry || *mismatch->entry < journal.entries.size(), "a refusal names an entry");
        require(!mismatch->what.empty(), "a refusal says why");
        return 0;
    }
    const std::vector<JournalEntry>& got = bench.journal().entries;
    // Has to come before the loop, which indexes both lists with the same i.
    require(got.size() == journal.entries.size(), "an accepted journal replays to as many entries");
    for (std::size_t i = 0; i < got.size(); ++i) {
        require(replayable(got[i]) == replayable(journal.entries[i]), "an accepted journal replays to its entries");
    }
    (void)bench.report();
    return 0;
}

// Tries the bytes as a submission and then, whatever came of that, as a worksheet. A worksheet
// that reads is filled with made-up marks, read again and filled once more.
int Worksheet(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto s = SubmissionOf(bytes)) {
        require(!s->participant.empty(), "a submission names its participant");
        require(s->participant.find_first_not_of("0123456789") == std::string::npos, "a participant's id is digits");
    }
    // The qualifier is needed, because plain Worksheet names this function here.
    estlab::Worksheet w;
    try {
        w = ReadWorksheet(bytes);
    } catch (const WorksheetError&) {
        return 0;
    }
    require(FillWorksheet(bytes, {}).bytes == bytes, "a worksheet filled with no mark stays as it was");
    std::vector<WorksheetMark> marks;
    const int scores = size > 0 ? data[0] : 0;
    for (std::size_t k = 0; k < w.rows.size(); ++k) {
        // A row without a participant gets no mark, as there is no id to match it by.
        if (w.rows[k].participant.empty()) continue;
        // Spreads the scores over 0 to 1 in steps of 0.01, moving on from row to row. With a first
        // byte of 10, rows 0 to 3 get 0.10, 0.47, 0.84 and, after wrapping at 101, 0.20.
        const double score = static_cast<double>((scores + 37 * k) % 101) / 100;
        // The last text carries angle brackets, an ampersand, quotes, a comma and a line break, so
        // a writer that let them through raw could split or add rows, which the row checks below
        // would catch.
        marks.push_back({w.rows[k].participant, "lab.estlab", score, "a <b> & \"c\",\nd"});
    }
    const FilledWorksheet filled = FillWorksheet(bytes, marks);
    // Read outside a try, so a filled worksheet that the reader refuses counts as a failure.
    const estlab::Worksheet again = ReadWorksheet(filled.bytes);
    require(again.rows.size() == w.rows.size(), "a filled worksheet has its rows");
    for (std::size_t k = 0; k < w.rows.size(); ++k) {
        require(again.rows[k].identifier == w.rows[k].identifier, "a filled row keeps its identifier");
        require(again.rows[k].fullName == w.rows[k].fullName, "a filled row keeps its name");
    }
    // The second filling meets its own marks already in place and must replace them with the same
    // bytes, not add to them.
    require(FillWorksheet(filled.bytes, marks).bytes == filled.bytes, "filling twice gives what filling once gave");
    return 0;
}

}  // namespace estlab::fuzz
