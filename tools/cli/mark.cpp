// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/mark.h"

#include <cmath>
#include <exception>
#include <memory>

#include "core/benchlists.h"
#include "core/benchmodel.h"
#include "core/journalfile.h"
#include "core/numtext.h"
#include "core/session.h"
#include "core/state.h"
#include "core/theory.h"
#include "tools/cli/experiment.h"

namespace estlab::cli {

namespace {

// Whether the averaging ran as the key assumes: N, M, step and β (its
// factor too) as given, on a Gaussian signal of the key's correlation time,
// with realizations that correlation time apart.
bool runWith(const RunParameters& run, const AnswerKeyParameters& p) {
    float beta = 0;
    try {
        beta = textToFloat(run.betaText);
    } catch (const std::exception&) {
        return false;
    }
    return run.sampleCount == p.N && run.realizationCount == p.M && run.step == p.step && beta == p.beta &&
           run.confidenceFactor == p.confidenceFactor && run.kindText == KindGaussianText &&
           run.signalCorrelationTime == p.tau && run.correlationTime == p.tau;
}

bool within(double value, double centre, double halfRange) { return std::fabs(value - centre) <= halfRange; }

void judge(MarkedAveraging& a, const AnswerKeyRow& key) {
    const JournalReadouts& r = a.readouts;
    a.meanWithin = within(r.grandMean, key.trueMean, 3 * key.grandMeanSko);
    a.skoWithin = within(r.sko, key.sko, 3 * key.skoRelativeSpread * key.sko);
    a.halfWidthWithin = within(r.halfWidth, key.halfWidth, 3 * key.skoRelativeSpread * key.halfWidth);
    a.verdict = a.meanWithin && a.skoWithin && a.halfWidthWithin ? Verdict::Within : Verdict::Outside;
}

// The file's name as the journal's reader names it in its errors.
std::string nameOf(const std::filesystem::path& path) { return JournalFileName(path); }

}  // namespace

MarkedFile MarkJournal(const std::filesystem::path& path, const AnswerKeyParameters& p, const KeyOfVariant& keyOf,
                       const std::filesystem::path& coefficientDir) {
    MarkedFile file;
    const std::u8string given = path.u8string();
    file.name.assign(given.begin(), given.end());
    Journal journal;
    try {
        journal = ReadJournalFile(path);
    } catch (const JournalError& e) {
        file.refused = e.what();
        return file;
    }
    file.read = true;
    file.variant = journal.start.variant;
    if (journal.entries.empty()) {
        file.refused = nameOf(path) + ": line 1: " + NothingAfterTheStart;
        return file;
    }

    auto state = std::make_unique<ExperimentState>();
    BenchModel model(*state, coefficientDir);
    std::vector<MarkedAveraging> averagings;
    const auto mismatch = Replay(model, journal, CliReplayBounds(), [&](std::size_t i) {
        const JournalEntry& e = model.journal().entries[i];
        if (e.action != JournalAction::Average || e.failed || !e.readouts) return;
        MarkedAveraging a;
        a.line = JournalLine(i);
        // Right after it ran: a β chosen later changes the run's factor.
        a.run = *model.experiment().averagingRun();
        a.readouts = *e.readouts;
        a.signalVariance = SignalVariance(model.state());
        averagings.push_back(std::move(a));
    });
    if (mismatch) {
        // A bench that cannot generate its start-up's signal here replays
        // no journal: the coefficient files are missing, not the student's
        // doing.
        if (!model.experiment().hasSignal()) {
            throw CommandFailed(Message::Generation, "the start-up of " + nameOf(path) + " generated no signal" +
                                                         (mismatch->reason.empty() ? "" : ": " + mismatch->reason));
        }
        file.refused = ReplayMismatchText(nameOf(path), *mismatch);
        return file;
    }
    for (MarkedAveraging& a : averagings) {
        if (!runWith(a.run, p)) {
            a.verdict = Verdict::OtherParameters;
        } else if (!file.variant) {
            a.verdict = Verdict::NoVariant;
        } else if (const AnswerKeyRow& key = keyOf(*file.variant); a.signalVariance != key.signalVariance) {
            a.verdict = Verdict::OtherSignal;
        } else {
            judge(a, key);
        }
    }
    file.averagings = std::move(averagings);
    return file;
}

}  // namespace estlab::cli
