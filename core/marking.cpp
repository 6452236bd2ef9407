// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/marking.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <exception>
#include <memory>
#include <map>
#include <mutex>
#include <atomic>
#include <thread>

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

// The three rules of the key for the read-outs `r`.
struct Judgement {
    bool meanWithin = false, skoWithin = false, halfWidthWithin = false;
    bool within() const { return meanWithin && skoWithin && halfWidthWithin; }
};

Judgement judgementOf(const JournalReadouts& r, const AnswerKeyRow& key) {
    Judgement j;
    j.meanWithin = within(r.grandMean, key.trueMean, 3 * key.grandMeanSko);
    j.skoWithin = within(r.sko, key.sko, 3 * key.skoRelativeSpread * key.sko);
    j.halfWidthWithin = within(r.halfWidth, key.halfWidth, 3 * key.skoRelativeSpread * key.halfWidth);
    return j;
}

// Whether a study's curve was made as `s` asks, with `varied` (a curves
// step's value) in place of the key it varies.
bool curveWith(const RunParameters& c, const ProfileStep& s, std::optional<std::int16_t> varied = {}) {
    std::optional<std::int16_t> tau = s.tau, step = s.step;
    if (varied) (s.vary == CurvesVary::Tau ? tau : step) = varied;
    return c.task == s.task && c.kindText == KindGaussianText &&
           (!tau || (c.signalCorrelationTime == *tau && c.correlationTime == *tau)) &&
           (!s.N || c.sampleCount == *s.N) && (!s.M || c.realizationCount == *s.M) &&
           (!step || (c.task == TaskSkoVsN && c.step == *step));
}

// The lines of the studies whose own curves stand on the chart now and make
// curves step `s` (one for each of its values, the latest of each), or none
// when some value has no curve.
std::vector<std::size_t> curvesLines(const ProfileStep& s, const std::vector<RunParameters>& shown,
                                     const std::vector<std::pair<std::size_t, RunParameters>>& studies) {
    std::vector<std::size_t> lines;
    for (const std::int16_t v : s.values) {
        const bool onChart = std::any_of(shown.begin(), shown.end(), [&](const RunParameters& c) {
            return curveWith(c, s, v);
        });
        if (!onChart) return {};
        for (auto it = studies.rbegin(); it != studies.rend(); ++it) {
            if (curveWith(it->second, s, v)) {
                lines.push_back(it->first);
                break;
            }
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The key of the signal in `model` for an averaging with `p`, or the
// variant's own (the same numbers, worked out once) when it is that signal.
AnswerKeyRow keyOfSignal(const BenchModel& model, const AnswerKeyParameters& p, std::optional<int> variant,
                         const KeyOfVariant& keyOf, const std::filesystem::path& coefficientDir,
                         bool variantsKey) {
    const double variance = SignalVariance(model.state());
    if (variant && variantsKey) {
        const AnswerKeyRow& key = keyOf(*variant);
        if (key.signalVariance == variance) return key;
    }
    return AnswerKeyRowOfSignal(model.state(), model.experiment().signalCorrelationTime(), variant.value_or(0), p,
                                coefficientDir);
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
    return MarkJournal(name, bytes, p, keyOf, coefficientDir, DefaultMarkingProfile());
}

MarkedFile MarkJournal(std::string_view name, std::string_view bytes, const AnswerKeyParameters& p,
                       const KeyOfVariant& keyOf, const std::filesystem::path& coefficientDir,
                       const MarkingProfile& profile) {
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

    const std::size_t stepCount = profile.steps.size();
    // For each step: the lines that did it; an averaging step's lines are
    // split by whether the averaging lies within the key.
    std::vector<std::vector<std::size_t>> doneLines(stepCount), outsideLines(stepCount);
    // Each study run to its end, with the curve it made.
    std::vector<std::pair<std::size_t, RunParameters>> studies;

    auto state = std::make_unique<ExperimentState>();
    BenchModel model(*state, coefficientDir);
    std::vector<MarkedAveraging> averagings;
    const auto judgeNow = [&](std::size_t i) {
        const JournalEntry& e = model.journal().entries[i];
        const std::size_t line = JournalLineOf(i);
        if (e.failed) return;
        if (e.action == JournalAction::Average && e.readouts) {
            MarkedAveraging a;
            a.line = line;
            // Right after it ran: a β chosen later changes the run's factor.
            a.run = *model.experiment().averagingRun();
            a.readouts = *e.readouts;
            a.signalVariance = SignalVariance(model.state());
            // Judged now, while the state holds the signal it ran on.
            if (!runWith(a.run, p)) {
                a.verdict = Verdict::OtherParameters;
            } else if (!file.variant) {
                a.verdict = Verdict::NoVariant;
            } else {
                a.key = keyOfSignal(model, p, file.variant, keyOf, coefficientDir, true);
                const Judgement j = judgementOf(a.readouts, *a.key);
                a.meanWithin = j.meanWithin;
                a.skoWithin = j.skoWithin;
                a.halfWidthWithin = j.halfWidthWithin;
                a.verdict = j.within() ? Verdict::Within : Verdict::Outside;
            }
            for (std::size_t k = 0; k < stepCount; ++k) {
                const ProfileStep& s = profile.steps[k];
                if (s.kind != StepKind::Average || !runWith(a.run, s.key)) continue;
                const AnswerKeyRow key = keyOfSignal(model, s.key, file.variant, keyOf, coefficientDir, false);
                (judgementOf(a.readouts, key).within() ? doneLines : outsideLines)[k].push_back(line);
            }
            averagings.push_back(std::move(a));
        } else if (e.action == JournalAction::Display && model.lastDisplayDrawn()) {
            for (std::size_t k = 0; k < stepCount; ++k) {
                const ProfileStep& s = profile.steps[k];
                if (s.kind == StepKind::Display && s.display == e.display) doneLines[k].push_back(line);
            }
        } else if (e.action == JournalAction::Theory && e.theoryOn) {
            // The replay let it stand: the curve was drawn on the spread
            // chart, for the chart's last curve.
            const std::vector<RunParameters> curves = model.experiment().studyCurves();
            if (curves.empty()) return;
            for (std::size_t k = 0; k < stepCount; ++k) {
                const ProfileStep& s = profile.steps[k];
                if (s.kind == StepKind::Theory && s.display == ModeSko && curveWith(curves.back(), s)) {
                    doneLines[k].push_back(line);
                }
            }
        } else if (e.action == JournalAction::Study && e.end == JournalStudyEnd::Done) {
            const std::vector<RunParameters> shown = model.experiment().studyCurves();
            if (shown.empty()) return;
            studies.emplace_back(line, shown.back());
            for (std::size_t k = 0; k < stepCount; ++k) {
                const ProfileStep& s = profile.steps[k];
                if (s.kind == StepKind::Study && curveWith(shown.back(), s)) {
                    doneLines[k].push_back(line);
                } else if (s.kind == StepKind::Curves) {
                    if (auto lines = curvesLines(s, shown, studies); !lines.empty()) doneLines[k] = std::move(lines);
                }
            }
        }
    };
    const auto mismatch = Replay(model, journal, MarkingReplayBounds(), [&](std::size_t i) {
        try {
            judgeNow(i);
        } catch (const CommandFailed& e) {
            // The key of a signal the bench generated: what fails here is
            // this journal's, not the marking's.
            throw std::runtime_error("line " + std::to_string(JournalLineOf(i)) +
                                     ": its key could not be worked out (" + e.what() +
                                     (e.reason().empty() ? "" : ": " + e.reason()) + ")");
        }
    });
    if (mismatch) {
        // A bench that cannot generate its start-up's signal here replays
        // no journal: the coefficient files are missing, not the student's
        // doing.
        if (!model.experiment().hasSignal()) {
            throw StartUpNotGenerated("the start-up of " + shownName + " generated no signal" +
                                          (mismatch->reason.empty() ? "" : ": " + mismatch->reason),
                                      mismatch->reason);
        }
        file.refused = ReplayMismatchText(shownName, *mismatch);
        return file;
    }
    file.averagings = std::move(averagings);

    double weights = 0, earned = 0;
    for (std::size_t k = 0; k < stepCount; ++k) {
        const ProfileStep& s = profile.steps[k];
        MarkedStep step;
        step.name = s.name;
        step.weight = s.weight;
        if (!doneLines[k].empty()) {
            step.status = StepStatus::Done;
        } else if (!outsideLines[k].empty()) {
            step.status = StepStatus::Outside;
        }
        step.lines = std::move(doneLines[k]);
        step.lines.insert(step.lines.end(), outsideLines[k].begin(), outsideLines[k].end());
        std::sort(step.lines.begin(), step.lines.end());
        weights += s.weight;
        earned += step.status == StepStatus::Done ? s.weight : step.status == StepStatus::Outside ? s.weight / 2 : 0;
        file.steps.push_back(std::move(step));
    }
    file.score = weights > 0 ? earned / weights : 0;
    return file;
}

namespace {

// "0,75": a share with two decimals and a decimal comma, as a mark is read.
std::string shareText(double v) {
    const long long hundredths = std::llround(std::clamp(v, 0.0, 1.0) * 100);
    std::string text = std::to_string(hundredths / 100) + "," + (hundredths % 100 < 10 ? "0" : "") +
                       std::to_string(hundredths % 100);
    return text;
}

// "строка 4", "строки 4, 9".
std::string linesText(const std::vector<std::size_t>& lines) {
    std::string text = lines.size() == 1 ? "строка " : "строки ";
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? ", " : "") + std::to_string(lines[i]);
    return text;
}

}  // namespace

std::string MarkFeedback(const MarkedFile& file) {
    if (!file.refused.empty()) return "Журнал не принят: " + file.refused + ".\nБалл: 0,00 из 1.";
    std::string text;
    if (!file.variant) text += "Опыт начат без варианта.\n";
    std::size_t done = 0;
    for (const MarkedStep& s : file.steps) done += s.status == StepStatus::Done;
    text += "Балл: " + shareText(file.score) + " из 1 (выполнено шагов: " + std::to_string(done) + " из " +
            std::to_string(file.steps.size()) + ").";
    for (const StepStatus status : {StepStatus::Done, StepStatus::Outside, StepStatus::Missing}) {
        std::string list;
        for (const MarkedStep& s : file.steps) {
            if (s.status != status) continue;
            list += (list.empty() ? "" : "; ") + s.name;
            if (status == StepStatus::Outside) list += " (" + linesText(s.lines) + ")";
        }
        if (list.empty()) continue;
        text += status == StepStatus::Done      ? "\nВыполнено: "
                : status == StepStatus::Outside ? "\nВне пределов ключа: "
                                                : "\nНе выполнено: ";
        text += list + ".";
    }
    return text;
}

const char* StepStatusName(StepStatus s) {
    switch (s) {
        case StepStatus::Done: return "done";
        case StepStatus::Outside: return "outside";
        case StepStatus::Missing: return "missing";
    }
    return "?";
}

const char* StepStatusTitle(StepStatus s) {
    switch (s) {
        case StepStatus::Done: return "выполнено";
        case StepStatus::Outside: return "вне пределов ключа";
        case StepStatus::Missing: return "не выполнено";
    }
    return "?";
}

MarkOne JournalMarker(const AnswerKeyParameters& p, const std::filesystem::path& coefficientDir,
                      const MarkingProfile& profile) {
    struct Keys {
        std::mutex lock;
        std::map<int, AnswerKeyRow> rows;
    };
    // The key's failure carried out of MarkJournal, told from the bench's.
    struct KeyFailed {
        int variant;
        std::exception_ptr error;
    };
    const auto keys = std::make_shared<Keys>();
    const KeyOfVariant keyOf = [keys, p, coefficientDir](int variant) -> const AnswerKeyRow& {
        {
            const std::lock_guard hold(keys->lock);
            if (const auto it = keys->rows.find(variant); it != keys->rows.end()) return it->second;
        }
        // Worked out unlocked, so that the others go on meanwhile; two
        // threads may both work out one, and keep the first.
        AnswerKeyRow row;
        try {
            row = ComputeAnswerKeyRow(variant, p, coefficientDir);
        } catch (const std::exception&) {
            throw KeyFailed{variant, std::current_exception()};
        }
        const std::lock_guard hold(keys->lock);
        return keys->rows.emplace(variant, row).first->second;
    };
    return [keyOf, p, coefficientDir, profile](const std::string& name, const std::string& bytes) {
        try {
            return MarkJournal(name, bytes, p, keyOf, coefficientDir, profile);
        } catch (const KeyFailed& f) {
            throw MarkingStopped{MarkingStopped::Cause::Key, f.variant, name, f.error, {}};
        } catch (const StartUpNotGenerated& e) {
            throw MarkingStopped{MarkingStopped::Cause::Bench, 0, name, std::current_exception(), e.benchReason()};
        } catch (const CommandFailed&) {
            throw MarkingStopped{MarkingStopped::Cause::Bench, 0, name, std::current_exception(), {}};
        } catch (const std::exception& e) {
            // Whatever else stops one journal is that journal's: it gets its
            // row, and the others are marked.
            return UnmarkedFile(name, std::string("it could not be marked: ") + e.what());
        } catch (...) {
            return UnmarkedFile(name, "it could not be marked");
        }
    };
}

MarkedJournals MarkEachJournal(const std::vector<JournalToMark>& journals, const MarkOne& markOne, int jobs) {
    std::vector<std::optional<MarkedFile>> files(journals.size());
    std::vector<std::exception_ptr> errors(journals.size());
    std::atomic<std::size_t> next{0};
    // The first journal markOne threw for so far: none after it is marked.
    std::atomic<std::size_t> stopped{journals.size()};
    // Each worker takes the next journal not yet taken, so a long journal
    // holds up only its own worker.
    const auto work = [&] {
        for (std::size_t k; (k = next++) < journals.size();) {
            if (k > stopped.load()) continue;
            try {
                std::string bytes;
                try {
                    bytes = journals[k].read();
                } catch (const JournalError& e) {
                    MarkedFile row;
                    row.name = journals[k].name;
                    row.refused = e.what();
                    files[k] = std::move(row);
                    continue;
                } catch (const std::exception& e) {
                    files[k] = UnmarkedFile(journals[k].name, std::string("it could not be read: ") + e.what());
                    continue;
                }
                files[k] = markOne(journals[k].name, bytes);
            } catch (...) {
                errors[k] = std::current_exception();
                for (std::size_t first = stopped.load(); k < first && !stopped.compare_exchange_weak(first, k);) {
                }
            }
        }
    };
#if defined(__EMSCRIPTEN__)
    // Built without threads: one after the other.
    (void)jobs;
    work();
#else
    {
        std::vector<std::jthread> threads;
        for (int t = 1; t < jobs && static_cast<std::size_t>(t) < journals.size(); ++t) threads.emplace_back(work);
        work();
    }
#endif
    MarkedJournals out;
    for (std::size_t k = 0; k < journals.size(); ++k) {
        if (errors[k]) {
            out.stoppedAt = k;
            out.stop = errors[k];
            break;
        }
        out.files.push_back(std::move(*files[k]));
    }
    return out;
}

MarkedJournals MarkJournals(const std::vector<JournalToMark>& journals, const AnswerKeyParameters& p,
                            const std::filesystem::path& coefficientDir, const MarkingProfile& profile, int jobs) {
    return MarkEachJournal(journals, JournalMarker(p, coefficientDir, profile), jobs);
}

WorksheetOfMarks FillWorksheetFromMarks(std::string_view worksheet, const std::vector<JournalToMark>& journals,
                                        const std::vector<MarkedFile>& files) {
    WorksheetOfMarks out;
    for (std::size_t k = 0; k < journals.size() && k < files.size(); ++k) {
        const std::optional<Submission>& submission = journals[k].submission;
        if (!submission) {
            out.notSubmissions.push_back(k);
            continue;
        }
        out.marks.push_back({submission->participant, submission->fileName, files[k].score, MarkFeedback(files[k])});
        out.journalOfMark.push_back(k);
    }
    out.filled = FillWorksheet(worksheet, out.marks);
    out.feedbackColumn = ReadWorksheet(worksheet).hasFeedbackColumn;
    return out;
}

}  // namespace estlab
