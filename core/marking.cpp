// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/marking.h"

#include <cmath>
#include <exception>
#include <memory>

#include "core/benchlists.h"
#include "core/benchsession.h"
#include "core/journalfile.h"
#include "core/numtext.h"
#include "core/session.h"
#include "core/state.h"
#include "core/theory.h"

namespace estlab {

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

}  // namespace

ReplayBounds MarkingReplayBounds() {
    ReplayBounds bounds;
    bounds.commands = ReplayCommandBound;
    bounds.studySamples = ReplayStudySampleBound;
    return bounds;
}

std::string ReplayMismatchText(const std::string& name, const ReplayMismatch& mismatch) {
    return name + ": line " + std::to_string(JournalLineOf(mismatch.entry)) + ": " + mismatch.what +
           (mismatch.reason.empty() ? "" : " (" + mismatch.reason + ")");
}

std::string MarkedFileName(std::string_view name) {
    return JournalFileName(std::filesystem::path(std::u8string(name.begin(), name.end())));
}

MarkedFile UnmarkedFile(std::string_view name, const std::string& why) {
    MarkedFile row;
    row.name = name;
    row.refused = MarkedFileName(name) + ": " + why;
    return row;
}

MarkedFile MarkJournal(std::string_view name, std::string_view bytes, const AnswerKeyParameters& p,
                       const KeyOfVariant& keyOf, const std::filesystem::path& coefficientDir) {
    MarkedFile file;
    file.name = name;
    const std::string shownName = MarkedFileName(name);
    Journal journal;
    try {
        journal = ReadJournal(bytes, shownName);
    } catch (const JournalError& e) {
        file.refused = e.what();
        return file;
    }
    file.read = true;
    file.variant = journal.start.variant;
    if (journal.entries.empty()) {
        file.refused = shownName + ": line 1: " + NothingAfterTheStart;
        return file;
    }

    auto state = std::make_unique<ExperimentState>();
    BenchModel model(*state, coefficientDir);
    std::vector<MarkedAveraging> averagings;
    const auto mismatch = Replay(model, journal, MarkingReplayBounds(), [&](std::size_t i) {
        const JournalEntry& e = model.journal().entries[i];
        if (e.action != JournalAction::Average || e.failed || !e.readouts) return;
        MarkedAveraging a;
        a.line = JournalLineOf(i);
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
            throw CommandFailed(Message::Generation, "the start-up of " + shownName + " generated no signal" +
                                                         (mismatch->reason.empty() ? "" : ": " + mismatch->reason));
        }
        file.refused = ReplayMismatchText(shownName, *mismatch);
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

}  // namespace estlab
