// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Marking the students' journals: each journal replayed on the bench, and
// each averaging in it judged against the answer key of its variant by the
// rules of README.md ("Answer keys"). A journal comes as its name and its
// bytes, so that every edition marks it alike: the companion reads the file,
// the page a file dropped on it.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/answerkey.h"
#include "core/benchmodel.h"
#include "core/journal.h"
#include "core/markingprofile.h"
#include "core/replay.h"
#include "core/runparameters.h"
#include "core/session.h"
#include "core/worksheet.h"

namespace estlab {

// What a journal's replay may compute when it is opened by the companion or
// marked, so that a crafted journal cannot keep the marking of a class busy.
// 2000 generations, averagings and studies are one every 7 s through four
// hours of class; 2^32 samples are a thousand studies against the step of
// the lists' largest N and M (256 and 512: 32 · 512 · 256 samples each), or
// two against the step of the largest N and M any study takes (32767 and
// 2049). The worst journal within both (1998 generations of τ 100 and two
// such studies) replays in about 5 s on a 2-core development machine
// (README.md).
inline constexpr std::size_t ReplayCommandBound = 2000;
inline constexpr std::int64_t ReplayStudySampleBound = std::int64_t{1} << 32;
ReplayBounds MarkingReplayBounds();

// Why a journal of its start alone is refused (when it is opened or marked).
inline constexpr const char* NothingAfterTheStart = "nothing was done after the start";

// "NAME: line L: what differs (why it failed)", the why only where the
// replay knows one.
std::string ReplayMismatchText(const std::string& name, const ReplayMismatch& mismatch);

enum class Verdict {
    Within,           // every rule of the key holds
    Outside,          // a rule of the key fails
    OtherParameters,  // run with other parameters than the key's (or another kind of signal): not judged
    // Not given since each averaging is judged against the key of the signal
    // it ran on; kept for the readers of the reports' vocabulary.
    OtherSignal,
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
    // The key it was judged against: that of the signal it ran on
    // (AnswerKeyRowOfSignal), for an averaging judged.
    std::optional<AnswerKeyRow> key;
};

// How far a step of the marking profile was done.
enum class StepStatus {
    Done,     // done (an averaging: within the key of its signal)
    Outside,  // an averaging asked for was done, but none within the key
    Missing,  // not done
};

struct MarkedStep {
    std::string name;                // the profile's
    StepStatus status = StepStatus::Missing;
    std::vector<std::size_t> lines;  // the journal's lines that did it (an averaging step: every one asked for)
    double weight = 1;               // the profile's
};

struct MarkedFile {
    std::string name;            // the file as given
    bool read = false;           // whether the journal could be read
    std::optional<int> variant;  // the journal's, once it has been read
    // Why the journal is not trusted (it cannot be read, or its replay
    // parts from what it recorded or passes the bounds); empty when marked.
    std::string refused;
    std::vector<MarkedAveraging> averagings;  // every averaging that did not fail, in order
    // Each step of the marking profile, in its order; none for a journal
    // refused.
    std::vector<MarkedStep> steps;
    // The steps' share done, 0 to 1: each step done counts its weight, one
    // outside the key half its weight, over the profile's whole weight; 0
    // for a journal refused.
    double score = 0;
};

struct MarkReport {
    AnswerKeyParameters parameters;
    std::vector<MarkedFile> files;
};

// The key's line of a variant for the parameters marked (worked out once for
// each variant by the caller); throws as ComputeAnswerKeyRow.
using KeyOfVariant = std::function<const AnswerKeyRow&(int variant)>;

// How messages name a journal given as `name` (a path, or a file's name):
// JournalFileName of it.
std::string MarkedFileName(std::string_view name);

// The row of a journal that could not be read or marked: "NAME: why", NAME
// as MarkedFileName says it.
MarkedFile UnmarkedFile(std::string_view name, const std::string& why);

// What MarkJournal throws when the bench here cannot generate the
// start-up's signal: reason() names the journal, benchReason() is the
// bench's own why (empty when it said none).
class StartUpNotGenerated : public CommandFailed {
public:
    StartUpNotGenerated(std::string reason, std::string benchReason)
        : CommandFailed(Message::Generation, std::move(reason)), benchReason_(std::move(benchReason)) {}
    const std::string& benchReason() const { return benchReason_; }

private:
    std::string benchReason_;
};

// Reads the journal `bytes` of the file `name` (as the report lists it; its
// messages name it by MarkedFileName), replays it within
// MarkingReplayBounds and judges each of its averagings run with `p`
// against `keyOf` its variant. Throws StartUpNotGenerated when the bench
// here cannot generate the start-up's signal, so that no journal can
// replay.
MarkedFile MarkJournal(std::string_view name, std::string_view bytes, const AnswerKeyParameters& p,
                       const KeyOfVariant& keyOf, const std::filesystem::path& coefficientDir);
// The same with the steps of `profile` judged (the one above takes
// DefaultMarkingProfile()).
MarkedFile MarkJournal(std::string_view name, std::string_view bytes, const AnswerKeyParameters& p,
                       const KeyOfVariant& keyOf, const std::filesystem::path& coefficientDir,
                       const MarkingProfile& profile);

// A journal among those marked together (MarkJournals): its name as the
// report lists it, its bytes as `read` gives them, and whose it is when it
// came in a Moodle submissions download. `read` may throw: a JournalError
// is the row's refusal as it stands (the journal's reader names the file),
// any other std::exception the row "NAME: it could not be read: why".
struct JournalToMark {
    std::string name;
    std::optional<Submission> submission;
    std::function<std::string()> read;
};

// One journal's marking from its name and bytes. What it throws stops the
// marking of all the journals.
using MarkOne = std::function<MarkedFile(const std::string& name, const std::string& bytes)>;

// What stops the marking of every journal, thrown by JournalMarker's
// marker: a key that cannot be worked out (that of `variant`: the same for
// every journal of it), or a bench here that cannot generate the start-up's
// signal (no journal can replay).
struct MarkingStopped {
    enum class Cause { Key, Bench };
    Cause cause = Cause::Bench;
    int variant = 0;           // for Key
    std::string journal;       // the journal's name as given, where it stopped
    std::exception_ptr error;  // what ComputeAnswerKeyRow threw, or the bench's CommandFailed
    // For Bench: why the start-up generated no signal, in the bench's own
    // words (the error's reason says it of the journal, for the companion).
    std::string benchReason;
};

// The marker of every edition: MarkJournal with `profile`, each variant's
// key worked out once (safe to call from several threads at once); throws
// MarkingStopped, and gives anything else that stops a journal its row
// ("NAME: it could not be marked: why").
MarkOne JournalMarker(const AnswerKeyParameters& p, const std::filesystem::path& coefficientDir,
                      const MarkingProfile& profile);

// The rows of `journals` marked with `markOne`, `jobs` at a time (one after
// the other where there are no threads), in the journals' order whatever
// the order they finish in. Where markOne throws, the first journal (in
// their order) it threw for is `stoppedAt` and `stop` what it threw; `files`
// then holds the rows before it.
struct MarkedJournals {
    std::vector<MarkedFile> files;
    std::optional<std::size_t> stoppedAt;
    std::exception_ptr stop;
};
MarkedJournals MarkEachJournal(const std::vector<JournalToMark>& journals, const MarkOne& markOne, int jobs);

// MarkEachJournal with JournalMarker: the companion's and the page's
// marking; `stop` is then a MarkingStopped.
MarkedJournals MarkJournals(const std::vector<JournalToMark>& journals, const AnswerKeyParameters& p,
                            const std::filesystem::path& coefficientDir, const MarkingProfile& profile, int jobs);

// The worksheet filled from the marks (core/worksheet.h): each journal of
// `journals` named as a submission graded with its row of `files` (its
// score and MarkFeedback), in the journals' order.
struct WorksheetOfMarks {
    FilledWorksheet filled;
    std::vector<WorksheetMark> marks;
    std::vector<std::size_t> journalOfMark;   // the journal (index) of each mark
    std::vector<std::size_t> notSubmissions;  // the journals not named as submissions: not graded
    bool feedbackColumn = false;              // whether the worksheet has "Feedback comments"
};
// Throws WorksheetError for a worksheet that cannot be read.
WorksheetOfMarks FillWorksheetFromMarks(std::string_view worksheet, const std::vector<JournalToMark>& journals,
                                        const std::vector<MarkedFile>& files);

// The feedback for a student, in Russian: the score, the steps done, those
// done outside the key and those missing (or why the journal was refused).
std::string MarkFeedback(const MarkedFile& file);

// How a step's status is named in the JSON and in the CSV table.
const char* StepStatusName(StepStatus s);
const char* StepStatusTitle(StepStatus s);

}  // namespace estlab
