// SPDX-License-Identifier: GPL-3.0-or-later
// estlab-cli: the computations of the bench run from the command line.

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/answerkey.h"
#include "core/datadir.h"
#include "core/messages.h"
#include "core/session.h"
#include "tools/cli/experiment.h"
#include "tools/cli/helptext.h"
#include "tools/cli/options.h"
#include "core/teacherreport.h"
#include "tools/cli/output.h"
#include "core/errors.h"
#include "core/dsp/random.h"
#include "core/dsp/simdpath.h"
#include "core/journalfile.h"
#include "core/markingprofile.h"
#include "tools/cli/mark.h"
#include "core/savefile.h"
#include "tools/cli/shown.h"
#include "tools/cli/signalfile.h"
#include "tools/cli/submissions.h"
#include "core/worksheet.h"
#include "core/state.h"
#include "core/textfile.h"

namespace fs = std::filesystem;
using namespace estlab::cli;

namespace {

constexpr int ExitFailed = 2;    // an action ended with the program's message
constexpr int ExitUsage = 64;    // the command line, the signal file or the journal opened
constexpr int ExitRefused = 65;  // mark: a journal could not be read or did not replay as recorded
constexpr int ExitOutput = 74;   // standard output or the journal saved could not be written

int usageError(const std::string& message) {
    std::cerr << "estlab-cli: " << message << "\n" << UsageLine() << "\n";
    return ExitUsage;
}

std::string quotedPath(const fs::path& p) { return "'" + Shown(p.string()) + "'"; }

// What a failure with the program's message `message` adds to `reason`:
// the folders searched, when a generation found no coefficient files there.
std::string failureReason(const std::string& message, std::string reason, const std::vector<fs::path>& searched) {
    if (!searched.empty() && message == estlab::MessageText(estlab::Message::Generation)) {
        reason += reason.empty() ? "" : "; ";
        reason += "no coefficient files in the folders searched:";
        for (std::size_t i = 0; i < searched.size(); ++i) {
            reason += (i ? ", '" : " '") + searched[i].lexically_normal().string() + "'";
        }
    }
    return reason;
}

bool written() {
    if (std::cout.flush()) return true;
    std::cerr << "estlab-cli: standard output could not be written\n";
    return false;
}

// The parameters of the key (key, mark), or the usage's exit status when
// the program would refuse them.
std::optional<estlab::AnswerKeyParameters> keyParameters(const Options& o, int& status) {
    const estlab::AnswerKeyTexts texts{o.nText, o.mText, o.stepText, o.betaText, o.tauText};
    estlab::AnswerKeyParameters parameters;
    try {
        parameters = estlab::ReadAnswerKeyParameters(texts);
    } catch (const estlab::KeyParameterRefused& e) {
        struct Named {
            estlab::KeyParameter parameter;
            const char* option;
            const std::string& text;
        };
        const Named names[] = {{estlab::KeyParameter::N, "--n", texts.NText},
                               {estlab::KeyParameter::M, "--m", texts.MText},
                               {estlab::KeyParameter::Step, "--step", texts.StepText},
                               {estlab::KeyParameter::Beta, "--beta", texts.BetaText},
                               {estlab::KeyParameter::Tau, "--tau", texts.TauText}};
        for (const Named& n : names) {
            if (n.parameter == e.parameter()) {
                status = usageError(std::string(n.option) + ": the program refuses '" + Shown(n.text) + "': " + e.what());
                return std::nullopt;
            }
        }
        status = usageError(e.what());
        return std::nullopt;
    }
    // The averaging holds at most 2049 estimates: a key beyond them could
    // not be reproduced on the bench.
    if (parameters.M > static_cast<std::int32_t>(estlab::ShortBuffer)) {
        status = usageError("--m: the program refuses '" + Shown(texts.MText) + "': M must be at most " +
                            std::to_string(estlab::ShortBuffer) + ", the estimates the averaging holds");
        return std::nullopt;
    }
    return parameters;
}

// A key of a variant that could not be worked out: the program's message
// and what failed, as a failed action says it.
int keyFailed(int variant, const std::exception& e, const std::vector<fs::path>& searched) {
    if (const auto* failed = dynamic_cast<const estlab::CommandFailed*>(&e)) {
        const std::string why = failureReason(failed->what(), failed->reason(), searched);
        std::cerr << failed->what() << "\n"
                  << "estlab-cli: key of variant " << variant << " failed" << (why.empty() ? "" : " (" + why + ")")
                  << "\n";
    } else {
        std::cerr << "estlab-cli: key of variant " << variant << " failed (" << e.what() << ")\n";
    }
    return ExitFailed;
}

// "key": the answer key of the variants of --variants.
int runKey(const Options& o, const fs::path& coefficientDir, const std::vector<fs::path>& searched) {
    estlab::KeyReport key;
    int status = 0;
    const auto parameters = keyParameters(o, status);
    if (!parameters) return status;
    key.parameters = *parameters;
    for (const int variant : o.keyVariants) {
        try {
            key.rows.push_back(estlab::ComputeAnswerKeyRow(variant, key.parameters, coefficientDir));
        } catch (const std::exception& e) {
            return keyFailed(variant, e, searched);
        }
    }
    if (o.format == Format::Csv) {
        WriteKeyCsv(std::cout, key, std::string("estlab-cli ") + ESTLAB_VERSION);
    } else {
        WriteKeyJson(std::cout, key);
    }
    return written() ? 0 : ExitOutput;
}

// A file's name as the marking lists it: the path as given, in UTF-8.
std::string givenName(const fs::path& path) {
    const std::u8string given = path.u8string();
    return std::string(given.begin(), given.end());
}

// A marking stopped for every journal: the key that could not be worked out,
// or the bench that could not generate the start-up's signal, named as
// `journal` (quoted).
int markingStopped(const estlab::MarkingStopped& stopped, const std::string& journal,
                   const std::vector<fs::path>& searched) {
    try {
        std::rethrow_exception(stopped.error);
    } catch (const estlab::CommandFailed& e) {
        if (stopped.cause == estlab::MarkingStopped::Cause::Key) return keyFailed(stopped.variant, e, searched);
        const std::string why = failureReason(e.what(), e.reason(), searched);
        std::cerr << e.what() << "\n"
                  << "estlab-cli: mark of " << journal << " failed" << (why.empty() ? "" : " (" + why + ")") << "\n";
    } catch (const std::exception& e) {
        return keyFailed(stopped.variant, e, searched);
    }
    return ExitFailed;
}

// The profile of --profile, or the exit status after saying why it cannot
// be read.
std::optional<estlab::MarkingProfile> markingProfile(const Options& o, int& status) {
    if (!o.profileFile) return estlab::DefaultMarkingProfile();
    const std::string name = estlab::JournalFileName(*o.profileFile);
    try {
        std::string text;
        try {
            std::ifstream in = estlab::OpenRegularFile(*o.profileFile, estlab::MaxProfileBytes);
            text.assign(std::istreambuf_iterator<char>(in), {});
            if (in.bad()) throw estlab::ProcError("it cannot be read");
        } catch (const estlab::ProcError& e) {
            throw estlab::ProfileError(name, 0, e.what());
        }
        return estlab::ReadMarkingProfile(text, name);
    } catch (const estlab::ProfileError& e) {
        status = usageError(std::string("--profile: ") + e.what());
        return std::nullopt;
    }
}

// "mark --worksheet": the journals of a Moodle submissions download marked
// and the grading worksheet printed filled from the marks.
int runWorksheet(const Options& o, const estlab::AnswerKeyParameters& parameters, const estlab::MarkingProfile& profile,
                 const fs::path& coefficientDir, const std::vector<fs::path>& searched) {
    std::string worksheet;
    try {
        std::ifstream in = estlab::OpenRegularFile(*o.worksheetFile, estlab::MaxWorksheetBytes);
        worksheet.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) throw estlab::ProcError("it could not be read");
    } catch (const estlab::ProcError& e) {
        return usageError("--worksheet: cannot open " + quotedPath(*o.worksheetFile) + ": " + e.what());
    }
    try {
        (void)estlab::ReadWorksheet(worksheet);
    } catch (const estlab::WorksheetError& e) {
        return usageError("--worksheet: " + quotedPath(*o.worksheetFile) + ": " + e.what());
    }
    Submissions submissions;
    try {
        submissions = FindSubmissions(o.markFiles);
    } catch (const SubmissionsRefused& e) {
        return usageError(std::string("mark: ") + e.what());
    }
    bool trusted = true;
    try {
        trusted = MarkIntoWorksheet(submissions, worksheet, estlab::JournalMarker(parameters, coefficientDir, profile),
                                    o.jobs.value_or(MarkJobsOfMachine()), std::cout, std::cerr);
    } catch (const estlab::MarkingStopped& stopped) {
        return markingStopped(stopped, "'" + ShownWhole(stopped.journal) + "'", searched);
    }
    if (!written()) return ExitOutput;
    return trusted ? 0 : ExitRefused;
}

// "mark": each journal replayed, its averagings judged against the key of
// the signal each ran on and the steps of the profile found.
int runMark(const Options& o, const fs::path& coefficientDir, const std::vector<fs::path>& searched) {
    estlab::MarkReport report;
    int status = 0;
    const auto parameters = keyParameters(o, status);
    if (!parameters) return status;
    const auto profile = markingProfile(o, status);
    if (!profile) return status;
    report.parameters = *parameters;
    if (o.worksheetFile) return runWorksheet(o, report.parameters, *profile, coefficientDir, searched);
    std::vector<estlab::JournalToMark> journals;
    for (const fs::path& file : o.markFiles) {
        journals.push_back({givenName(file), std::nullopt, [file] { return estlab::ReadJournalFileBytes(file); }});
    }
    estlab::MarkedJournals marked = estlab::MarkJournals(journals, report.parameters, coefficientDir, *profile,
                                                         o.jobs.value_or(MarkJobsOfMachine()));
    if (marked.stop) {
        try {
            std::rethrow_exception(marked.stop);
        } catch (const estlab::MarkingStopped& stopped) {
            return markingStopped(stopped, quotedPath(o.markFiles[*marked.stoppedAt]), searched);
        }
    }
    report.files = std::move(marked.files);
    const bool refused = std::any_of(report.files.begin(), report.files.end(),
                                     [](const estlab::MarkedFile& f) { return !f.refused.empty(); });
    if (o.format == Format::Csv) {
        WriteMarkCsv(std::cout, report, std::string("estlab-cli ") + ESTLAB_VERSION);
    } else {
        WriteMarkJson(std::cout, report);
    }
    if (!written()) return ExitOutput;
    return refused ? ExitRefused : 0;
}

// The file name as the journal's reader names it.
std::string journalName(const fs::path& path) { return estlab::JournalFileName(path); }

// Writes the run's journal to --save's file; the exit status when it could
// not, after saying why.
std::optional<int> saveJournal(const Options& o, const estlab::Journal& journal) {
    if (!o.saveFile) return std::nullopt;
    estlab::Journal kept = journal;
    kept.start.program = std::string("estlab-cli ") + ESTLAB_VERSION;
    std::string bytes;
    try {
        bytes = estlab::WriteJournal(kept);
    } catch (const estlab::JournalError& e) {
        // Beyond what a journal may hold (a text too long, not UTF-8): the
        // command line's doing.
        std::cerr << "estlab-cli: --save: the journal cannot hold this run: " << e.what() << "\n";
        return ExitUsage;
    }
    try {
        estlab::SaveWhole(*o.saveFile, bytes);
    } catch (const estlab::SaveError& e) {
        std::cerr << "estlab-cli: --save: " << quotedPath(*o.saveFile) << " could not be written: " << e.what()
                  << "\n";
        return ExitOutput;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::ios::sync_with_stdio(false);
    // A wrong ESTLAB_SIMD is said at once, also by a build whose loops have
    // only the baseline path and so never ask for one.
    estlab::ActiveSimdPath();
    Options o;
    try {
        o = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        return usageError(e.what());
    }
    if (o.help) {
        std::cout << HelpText();
        return std::cout.flush() ? 0 : ExitOutput;
    }
    if (o.version) {
        std::cout << "estlab-cli " << ESTLAB_VERSION << "\n";
        return std::cout.flush() ? 0 : ExitOutput;
    }

    fs::path coefficientDir;
    std::vector<fs::path> searched;  // the default folders, when none held a file
    if (o.coefficientDir) {
        std::error_code ec;
        if (!fs::is_directory(*o.coefficientDir, ec)) {
            return usageError("--coefficients: " + quotedPath(*o.coefficientDir) + " is not a folder");
        }
        coefficientDir = *o.coefficientDir;
    } else {
        coefficientDir = estlab::FindCoefficientDir(estlab::ExecutableDir(argv[0]), &searched);
    }

    if (o.key) return runKey(o, coefficientDir, searched);
    if (o.mark) return runMark(o, coefficientDir, searched);

    std::vector<float> signal;
    if (o.signalFile) {
        const std::string name = quotedPath(*o.signalFile);
        // A FIFO, a device or a file larger than any signal is refused
        // before it is opened or read.
        std::ifstream file;
        try {
            file = estlab::OpenRegularFile(*o.signalFile, estlab::MaxFileBytes(estlab::SignalLength));
        } catch (const estlab::ProcError& e) {
            return usageError("--signal: cannot open " + name + ": " + e.what());
        }
        try {
            signal = ReadSignal(file, estlab::SignalLength);
        } catch (const SignalFileError& e) {
            return usageError("--signal: " + name + ": " + e.what());
        }
    }

    estlab::Journal opened;
    if (o.openFile) {
        try {
            opened = estlab::ReadJournalFile(*o.openFile);
        } catch (const estlab::JournalError& e) {
            return usageError(std::string("--open: ") + e.what());
        }
        // A journal of no action holds no experiment to go on with or to
        // mark: say so, rather than run on as from a bench just started.
        if (opened.entries.empty()) {
            return usageError("--open: " + journalName(*o.openFile) + ": line 1: " + estlab::NothingAfterTheStart);
        }
    }
    const std::uint64_t seed = o.openFile  ? opened.start.seed
                               : o.seed    ? *o.seed
                               : o.variant ? estlab::VariantSeed(*o.variant)
                                           : estlab::UniformRandom::clockSeed();
    Bench bench(o, coefficientDir);
    // How to repeat the run, after what failed.
    const std::string repeat = o.openFile ? "the run opened " + quotedPath(*o.openFile) + " (seed " +
                                                std::to_string(seed) + ")"
                                          : "the run used --seed " + std::to_string(seed);
    try {
        if (o.openFile) {
            if (const auto mismatch = bench.open(opened)) {
                // Without its coefficient files the bench cannot replay
                // anything: that is what to say.
                if (!bench.hasSignal()) {
                    throw ActionFailed("start-up", std::string(estlab::MessageText(estlab::Message::Generation)),
                                       mismatch->reason);
                }
                return usageError("--open: " + estlab::ReplayMismatchText(journalName(*o.openFile), *mismatch));
            }
        } else {
            bench.startUp(seed, o.signalFile ? &signal : nullptr);
        }
        bench.setTexts();
        // With the texts the actions take (an opened journal's, where the
        // command line gave none).
        if (const std::string why = StudyBoundRefusal(bench.options()); !why.empty()) return usageError(why);
        for (Action a : o.actions) bench.run(a);
    } catch (const ActionFailed& e) {
        const std::string why = failureReason(e.what(), e.reason(), searched);
        std::cerr << e.what() << "\n"
                  << "estlab-cli: " << e.step() << " failed" << (why.empty() ? "" : " (" + why + ")") << "; "
                  << repeat << "\n";
        // The journal up to the failed action, which it records as failed.
        if (o.openFile && !bench.opened()) return ExitFailed;
        if (const auto status = saveJournal(o, bench.journal())) return *status;
        return ExitFailed;
    }
    if (const auto status = saveJournal(o, bench.journal())) return *status;
    const Report report = bench.report();

    if (o.format == Format::Csv) {
        WriteCsv(std::cout, report);
    } else {
        WriteJson(std::cout, report);
    }
    return written() ? 0 : ExitOutput;
}
