// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Marking the students' journals: each journal replayed on the bench, and
// each averaging in it judged against the answer key of its variant by the
// rules of README.md ("Answer keys").

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/answerkey.h"
#include "core/journal.h"
#include "core/runparameters.h"

namespace estlab::cli {

enum class Verdict {
    Within,           // every rule of the key holds
    Outside,          // a rule of the key fails
    OtherParameters,  // run with other parameters than the key's (or another kind of signal): not judged
    OtherSignal,      // run on another signal than the key's (after a new «Запуск»): not judged
    NoVariant,        // the bench started without a variant: no key
};

struct MarkedAveraging {
    std::size_t line = 0;       // the journal's line of the averaging
    RunParameters run;          // as it ran (its β and factor as it read them)
    JournalReadouts readouts;   // the read-outs it wrote
    // The variance of the signal it ran on (SignalVariance), which tells the
    // key's signal from another: the key predicts the SKO of that signal.
    double signalVariance = 0;
    Verdict verdict = Verdict::OtherParameters;
    // The key's rules, for an averaging judged (Within or Outside): the grand
    // mean within 3 grand_mean_sko of the true mean, the SKO within
    // sko (1 ± 3 sko_relative_spread), the half-width the same about
    // half_width.
    bool meanWithin = false;
    bool skoWithin = false;
    bool halfWidthWithin = false;
};

struct MarkedFile {
    std::string name;            // the file as given
    bool read = false;           // whether the journal could be read
    std::optional<int> variant;  // the journal's, once it has been read
    // Why the journal is not trusted (it cannot be read, or its replay
    // parts from what it recorded or passes the bounds); empty when marked.
    std::string refused;
    std::vector<MarkedAveraging> averagings;  // every averaging that did not fail, in order
};

struct MarkReport {
    AnswerKeyParameters parameters;
    std::vector<MarkedFile> files;
};

// The key's line of a variant for the parameters marked (worked out once for
// each variant by the caller); throws as ComputeAnswerKeyRow.
using KeyOfVariant = std::function<const AnswerKeyRow&(int variant)>;

// Reads and replays the journal at `path` (within CliReplayBounds) and judges
// each of its averagings run with `p` against `keyOf` its variant. Throws
// CommandFailed (Generation) when the bench here cannot generate the
// start-up's signal, so that no journal can replay.
MarkedFile MarkJournal(const std::filesystem::path& path, const AnswerKeyParameters& p, const KeyOfVariant& keyOf,
                       const std::filesystem::path& coefficientDir);

}  // namespace estlab::cli
