// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of estlab-cli: options, actions and their texts.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/benchlists.h"
#include "core/journal.h"
#include "core/state.h"

namespace estlab::cli {

// Buttons of the program, pressed in the order given.
enum class Action { Generate, Average, StudyStep, StudyN, Spectrum, AveragedSpectrum };

// Arrays that --dump can add to the output.
enum class Dump {
    Signal,
    Averaged,
    Estimates,
    RunningMeans,
    ProcessHistogram,
    EstimateHistogram,
    RunningVariances,
    Study,
    Spectrum,
    AveragedSpectrum,
};

enum class Format { Json, Csv };

struct Options {
    std::optional<std::uint64_t> seed;  // none: from the clock (or the variant)
    std::optional<int> variant;         // the lab's variant, which seeds the run
    std::string kindText = DefaultKindText;  // the text of the kind list
    // Texts of the parameter lists, converted only where the program does.
    std::string tauText = DefaultTauText;
    std::string nText = DefaultNText;
    std::string mText = DefaultMText;
    std::string stepText = DefaultStepText;
    std::string betaText = DefaultBetaText;
    // Which of the six texts (kind, --tau, --n, --m, --step, --beta) the
    // command line gave, by BenchListId: a journal opened keeps the others
    // as its bench shows them.
    std::array<bool, BenchListCount> textGiven{};
    std::optional<float> trueMean;
    std::string trueMeanText;  // as typed, for messages
    std::optional<std::filesystem::path> signalFile;
    std::optional<std::filesystem::path> coefficientDir;
    std::vector<Dump> dumps;  // in the order asked, each once
    Format format = Format::Json;
    std::vector<Action> actions;
    // The run's journal written to this file (--save); a journal replayed
    // before the actions (--open).
    std::optional<std::filesystem::path> saveFile;
    std::optional<std::filesystem::path> openFile;
    // The sub-command "key": the answer key of the variants listed (each
    // once, in the order given) instead of a run.
    bool key = false;
    std::vector<int> keyVariants;
    // The sub-command "mark": the students' journals marked against the
    // answer key of the parameters, instead of a run.
    bool mark = false;
    std::vector<std::filesystem::path> markFiles;
    // mark's profile of the lab's steps (--profile; the manual's procedure
    // without it) and how many journals it marks at once (--jobs; every
    // processor without it).
    std::optional<std::filesystem::path> profileFile;
    std::optional<int> jobs;
    // mark --worksheet: Moodle's grading worksheet, filled from the marks of
    // the submissions download (markFiles: its zip archive, folder or files).
    std::optional<std::filesystem::path> worksheetFile;
    // The actions' studies may read more samples than a replay computes
    // (--unbounded).
    bool unbounded = false;
    bool help = false;
    bool version = false;
};

// The most journals mark works on at once (--jobs).
inline constexpr int MaxMarkJobs = 256;

// A command line that cannot be run.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Options ParseOptions(const std::vector<std::string>& args);

// The variants of --variants: comma-separated ranges "A-B" and single
// variants "K", each number MinVariant … MaxVariant as ParseVariant reads it
// and A <= B; a variant listed again is kept once, where it first came.
// Throws UsageError for anything else.
std::vector<int> ParseVariantList(std::string_view text);

std::string_view ActionName(Action a);
std::string_view DumpName(Dump d);

// Every action and dump name, in the order of the help text.
const std::vector<Action>& AllActions();
const std::vector<Dump>& AllDumps();

std::string UsageLine();

}  // namespace estlab::cli
