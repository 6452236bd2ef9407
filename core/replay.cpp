// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/replay.h"

#include <string>
#include <utility>

#include "core/benchmodel.h"
#include "core/readouts.h"
#include "core/session.h"
#include "core/shownreadouts.h"

namespace estlab {

namespace {

std::string describe(const JournalEntry& e) {
    switch (e.action) {
        case JournalAction::Generate: return "generate";
        case JournalAction::Average: return "average";
        case JournalAction::Study: return "study";
        case JournalAction::Text: return "text";
        case JournalAction::Type: return "type";
        case JournalAction::Choose: return "choose";
        case JournalAction::Cursor: return "cursor";
        case JournalAction::LeaveList: return "leave";
        case JournalAction::Display: return "display";
        case JournalAction::TaskMenu: return "task-menu";
        case JournalAction::Task: return "task";
        case JournalAction::Curves: return "curves";
        case JournalAction::Reset: return "reset";
        default: return "action";
    }
}

// Replays the entries in order; an action taken during a study is replayed
// between the study's passes, before the pass it came before.
class Replayer {
public:
    Replayer(BenchModel& model, const Journal& journal, const ReplayBounds& bounds, const ReplayStep& after)
        : m_(model), entries_(journal.entries), bounds_(bounds), after_(after) {}

    std::optional<ReplayMismatch> run() {
        // The costly actions are counted before any of them runs.
        std::size_t commands = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const JournalAction a = entries_[i].action;
            if (a != JournalAction::Generate && a != JournalAction::Average && a != JournalAction::Study) continue;
            if (++commands > bounds_.commands) {
                return ReplayMismatch{i, "more than " + std::to_string(bounds_.commands) +
                                             " generations, averagings and studies, the most a replay runs"};
            }
        }
        while (next_ < entries_.size() && !mismatch_) {
            if (entries_[next_].nesting != 0) {
                return ReplayMismatch{next_, "an action during a study that is not running"};
            }
            one(0);
        }
        return mismatch_;
    }

private:
    // Replays the next entry, at `nesting` studies deep.
    void one(std::int32_t nesting) {
        const std::size_t i = next_++;
        const JournalEntry& e = entries_[i];
        // A command's entry is the first the replay records for it.
        const std::size_t at = m_.journal().entries.size();
        BenchAnswer answer;
        switch (e.action) {
            case JournalAction::Text:
                // Keystrokes that end on the text the list showed before them
                // make one entry of that text: typed again, so do they here.
                if (m_.view().lists[static_cast<std::size_t>(e.list)].text == e.text) m_.setText(e.list, e.text + " ");
                m_.setText(e.list, e.text);
                break;
            case JournalAction::Type: answer = m_.type(e.list, e.text); break;
            case JournalAction::Choose: answer = m_.choose(e.list, e.text); break;
            case JournalAction::LeaveList: m_.leaveCorrelationTimeList(); break;
            case JournalAction::Display: answer = m_.chooseDisplay(e.display); break;
            case JournalAction::TaskMenu: m_.openTaskMenu(); break;
            case JournalAction::Task: m_.chooseTask(e.task); break;
            case JournalAction::Curves: m_.switchCurves(); break;
            case JournalAction::Reset: answer = m_.reset(); break;
            case JournalAction::Cursor: m_.moveCoverageCursor(e.cursor); break;
            case JournalAction::Generate:
                answer = m_.generate();
                check(i, e, m_.journal().entries[at], answer);
                break;
            case JournalAction::Average:
                answer = m_.average();
                check(i, e, m_.journal().entries[at], answer);
                break;
            case JournalAction::Study:
                answer = study(i, e, nesting);
                check(i, e, m_.journal().entries[at], answer);
                break;
        }
        if (!mismatch_) lineUp(i, e);
        if (mismatch_) return;
        // What the windows wrote is what they can have drawn.
        shown_.follow(m_, answer);
        if (const auto readout = shown_.disagreeing(m_, e.shown)) {
            mismatch_ = ReplayMismatch{i, describe(e) + ": the read-out " + ReadoutName(ReadoutOf(*readout)) +
                                              " differs from what the window shows"};
            return;
        }
        // What the result windows showed after it; their pictures are not
        // drawn in a replay.
        for (std::size_t r = 0; r < e.shown.size(); ++r) {
            if (e.shown[r]) m_.showWindowReadout(static_cast<WindowReadout>(r), *e.shown[r]);
        }
        if (after_ && !mismatch_) after_(i);
    }

    BenchAnswer study(std::size_t i, const JournalEntry& e, std::int32_t nesting) {
        const bool againstStep = m_.state().TaskMode == TaskSkoVsStep;
        // The study against the step reads N and M once, before its first
        // pass; the study against N reads M before each pass.
        std::int64_t studyN = 0;
        std::int64_t studyM = 0;
        return m_.study([&](int pass, int) {
            if (pass == 1) {
                studyN = m_.state().SampleCount;
                studyM = m_.state().RealizationCount;
            }
            // What was done before this pass, then the pass.
            while (!mismatch_ && next_ < entries_.size() && entries_[next_].nesting == nesting + 1 &&
                   entries_[next_].beforePass == pass) {
                one(nesting + 1);
            }
            if (beyondBounds_) return PassAnswer::Discard;
            if (e.end != JournalStudyEnd::Done && pass > e.passes) {
                return e.end == JournalStudyEnd::Stopped ? PassAnswer::Discard : PassAnswer::End;
            }
            const std::int64_t M = againstStep ? studyM : m_.state().RealizationCount;
            const std::int64_t n = againstStep ? studyN : pass;
            // A pass of no realization, or of more than the estimates held,
            // fails before it reads a sample.
            const std::int64_t reads = M >= 1 && M <= static_cast<std::int64_t>(ShortBuffer) && n >= 1 ? M * n : 0;
            if (reads > bounds_.studySamples - studySamples_) {
                beyondBounds_ = true;
                if (!mismatch_) {
                    mismatch_ = ReplayMismatch{i, "study: the studies would read more than " +
                                                      std::to_string(bounds_.studySamples) +
                                                      " samples, the most a replay computes"};
                }
                return PassAnswer::Discard;
            }
            studySamples_ += reads;
            return PassAnswer::Go;
        });
    }

    // The bench records each action as one entry, in the order it came, so
    // the replay of entry i records entry i again (and, for a study, the
    // actions taken during it after it); a journal the bench could not have
    // written (a text twice in a row, keystrokes it would have merged, a
    // cursor sent home where it stands) parts here, before anything reads
    // the entry.
    void lineUp(std::size_t i, const JournalEntry& e) {
        const std::vector<JournalEntry>& got = m_.journal().entries;
        const bool same = got.size() == next_ && got[i].action == e.action && got[i].list == e.list &&
                          got[i].text == e.text && got[i].display == e.display && got[i].task == e.task &&
                          got[i].cursor == e.cursor && got[i].nesting == e.nesting &&
                          got[i].beforePass == e.beforePass;
        if (!same) mismatch_ = ReplayMismatch{i, describe(e) + ": the bench does not record it as the journal does"};
    }

    // What a command made, checked against what the journal recorded.
    void check(std::size_t i, const JournalEntry& e, const JournalEntry& got, const BenchAnswer& answer) {
        if (mismatch_) return;
        const std::string what = describe(e);
        if (got.failed != e.failed) {
            mismatch_ = ReplayMismatch{i,
                                       what + (e.failed ? " was recorded as failed but succeeds"
                                                        : " was recorded as done but fails"),
                                       e.failed ? std::string() : answer.reason};
        } else if (got.draws != e.draws) {
            mismatch_ = ReplayMismatch{i, what + ": the random numbers drawn differ"};
        } else if (got.readouts != e.readouts) {
            mismatch_ = ReplayMismatch{i, what + ": the read-outs differ"};
        } else if (e.action == JournalAction::Study && (got.passes != e.passes || got.end != e.end)) {
            mismatch_ = ReplayMismatch{i, "study: the passes run differ"};
        }
    }

    BenchModel& m_;
    const std::vector<JournalEntry>& entries_;
    const ReplayBounds& bounds_;
    const ReplayStep& after_;
    std::size_t next_ = 0;
    std::optional<ReplayMismatch> mismatch_;
    std::int64_t studySamples_ = 0;
    bool beyondBounds_ = false;
    ShownReadouts shown_;
};

}  // namespace

std::optional<ReplayMismatch> Replay(BenchModel& model, const Journal& journal, const ReplayBounds& bounds,
                                     const ReplayStep& after) {
    const BenchAnswer started = model.startUp(journal.start.seed, journal.start.variant);
    if (model.state().TrueMean != journal.start.trueMean) {
        return ReplayMismatch{std::nullopt, "the true mean differs from the one recorded"};
    }
    // The bench seeds variant K with K: another seed is no start of it.
    if (journal.start.variant && journal.start.seed != VariantSeed(*journal.start.variant)) {
        return ReplayMismatch{std::nullopt, "the seed " + std::to_string(journal.start.seed) +
                                                " is not the seed of variant " +
                                                std::to_string(*journal.start.variant)};
    }
    auto mismatch = Replayer(model, journal, bounds, after).run();
    // Whatever parts on a bench that never had a signal parts for the
    // start-up's reason (missing or broken coefficient files).
    if (mismatch && !started.messages.empty() && !model.experiment().hasSignal()) mismatch->reason = started.reason;
    return mismatch;
}


}  // namespace estlab
