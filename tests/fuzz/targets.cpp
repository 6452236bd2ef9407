// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/targets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "core/benchmodel.h"
#include "core/errors.h"
#include "core/generator.h"
#include "core/journalfile.h"
#include "core/numeric.h"
#include "core/numtext.h"
#include "core/worksheet.h"
#include "tools/cli/experiment.h"
#include "tools/cli/options.h"
#include "tools/cli/signalfile.h"

namespace estlab::fuzz {

namespace {

void require(bool ok, const char* rule) {
    if (!ok) {
        std::fprintf(stderr, "broken rule: %s\n", rule);
        std::abort();
    }
}

}  // namespace

int NumberText(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto value = parseNumber(text);
    if (value) require(std::isfinite(*value), "a parsed number is finite");

    try {
        const std::int16_t v = textToInt16(text);
        require(value.has_value(), "a 16-bit result comes from a number");
        require(static_cast<double>(v) == roundHalfEven(*value), "16-bit conversion rounds halves to even");
    } catch (const ProcError&) {
        require(!value || roundHalfEven(*value) < -32768 || roundHalfEven(*value) > 32767,
                "a number in the 16-bit range converts");
    }
    try {
        const float f = textToFloat(text);
        require(std::isfinite(f), "a converted float is finite");
        // The general text form reads back to nearly the same value.
        const auto back = parseNumber(formatGeneral(f));
        require(back.has_value(), "the general form reads back");
        require(std::fabs(*back - f) <= 1e-6 * std::fabs(f) + 1e-45, "the general form keeps 7 digits");
        require(formatGeneral(f).find('.') == std::string::npos, "the general form has no decimal point");
    } catch (const ProcError&) {
    }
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
    const std::size_t count = data[0] % 16 + 1;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    try {
        const std::vector<float> values = cli::ReadSignal(in, count);
        require(values.size() == count, "a signal holds exactly the numbers asked for");
        for (float v : values) {
            require(std::isfinite(v), "every sample is finite");
            require(std::fabs(v) <= MaxInputMagnitude, "sums of the samples stay floats");
        }
    } catch (const cli::SignalFileError& e) {
        require(e.line() >= 1, "a refused file names a line");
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
    if (!isCommand(e.action)) e.failed = false;
    return e;
}

}  // namespace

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
        journal.start.trueMean = state->TrueMean;
    }
    // A few commands and short studies: each input replays in milliseconds.
    ReplayBounds bounds;
    bounds.commands = 12;
    bounds.studySamples = std::int64_t{1} << 20;
    cli::Bench bench(cli::Options{}, ESTLAB_DATA_DIR);
    const auto mismatch = bench.open(journal, bounds);
    if (mismatch) {
        require(!mismatch->entry || *mismatch->entry < journal.entries.size(), "a refusal names an entry");
        require(!mismatch->what.empty(), "a refusal says why");
        return 0;
    }
    const std::vector<JournalEntry>& got = bench.journal().entries;
    require(got.size() == journal.entries.size(), "an accepted journal replays to as many entries");
    for (std::size_t i = 0; i < got.size(); ++i) {
        require(replayable(got[i]) == replayable(journal.entries[i]), "an accepted journal replays to its entries");
    }
    (void)bench.report();
    return 0;
}

int Worksheet(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto s = SubmissionOf(bytes)) {
        require(!s->participant.empty(), "a submission names its participant");
        require(s->participant.find_first_not_of("0123456789") == std::string::npos, "a participant's id is digits");
    }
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
        if (w.rows[k].participant.empty()) continue;
        const double score = static_cast<double>((scores + 37 * k) % 101) / 100;
        marks.push_back({w.rows[k].participant, "lab.estlab", score, "a <b> & \"c\",\nd"});
    }
    const FilledWorksheet filled = FillWorksheet(bytes, marks);
    const estlab::Worksheet again = ReadWorksheet(filled.bytes);
    require(again.rows.size() == w.rows.size(), "a filled worksheet has its rows");
    for (std::size_t k = 0; k < w.rows.size(); ++k) {
        require(again.rows[k].identifier == w.rows[k].identifier, "a filled row keeps its identifier");
        require(again.rows[k].fullName == w.rows[k].fullName, "a filled row keeps its name");
    }
    require(FillWorksheet(filled.bytes, marks).bytes == filled.bytes, "filling twice gives what filling once gave");
    return 0;
}

}  // namespace estlab::fuzz
