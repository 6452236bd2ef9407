// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of estlab-cli on the bench's model (core/benchmodel.h): the
// program's start-up or a journal replayed, then the actions in order, and
// what the output reports of it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/benchmodel.h"
#include "core/journal.h"
#include "core/marking.h"
#include "core/replay.h"
#include "core/state.h"
#include "tools/cli/options.h"

namespace estlab::cli {

// The read-outs the averaging fills, as its journal entry keeps them.
using Readouts = JournalReadouts;

// The option texts as the program converts them; empty where it refuses.
struct Parameters {
    std::optional<std::int16_t> N, M, step, tau;
    std::optional<float> beta, confidenceFactor;
};

// The uniform numbers one action drew for its random starts.
struct Draws {
    Action action;
    std::vector<float> values;
};

using ColumnValues = std::variant<std::vector<float>, std::vector<double>, std::vector<std::int16_t>>;

struct Column {
    Dump name;
    ColumnValues values;
};

struct Report {
    std::uint64_t seed = 0;
    float trueMean = 0;
    Parameters parameters;
    std::optional<Readouts> readouts;
    std::vector<Draws> random;
    std::vector<Column> columns;  // in the order of --dump
};

// An action (or the start-up) that ended with one of the program's messages.
class ActionFailed : public std::runtime_error {
public:
    ActionFailed(std::string step, const std::string& message, std::string reason = {})
        : std::runtime_error(message), step_(std::move(step)), reason_(std::move(reason)) {}
    // "start-up" or the action's name.
    const std::string& step() const { return step_; }
    // What went wrong, for the user who cannot see inside (a coefficient
    // file that could not be read); empty where the message says enough.
    const std::string& reason() const { return reason_; }

private:
    std::string step_;
    std::string reason_;
};

Parameters ConvertParameters(const Options& o);

// What estlab-cli lets a journal's replay compute (--open, mark):
// MarkingReplayBounds of core/marking.h.
ReplayBounds CliReplayBounds();

// The samples a second the studies read, for the time a run beyond the bound
// would take: 2.5e10 summed with AVX-512, 3.4e9 without (a study against N
// of N 6000 and M 2049 on a development machine, 1,5 s and 10,9 s).
inline constexpr double StudySamplesPerSecondWide = 2.5e10;
inline constexpr double StudySamplesPerSecond = 3.4e9;

// The samples the studies among `o`'s actions read in all, for its texts
// (a study whose texts it refuses reads none: it fails at once).
std::int64_t StudySamples(const Options& o);

// Why the run of `o` is refused before it starts: its studies would read
// more than ReplayStudySampleBound without --unbounded (the studies, their
// samples, the time and the option); empty otherwise.
std::string StudyBoundRefusal(const Options& o);

// The bench of one run: the model on its own state, and what the report
// needs beyond the state (the spectra drawn, the study whose points the
// results hold).
class Bench {
public:
    Bench(const Options& o, const std::filesystem::path& coefficientDir);
    ~Bench();

    // The program's start-up (`signal`, when given, in place of the first
    // generation); throws ActionFailed when it fails.
    void startUp(std::uint64_t seed, const std::vector<float>* signal);
    // The journal replayed within `bounds`; where it parts from
    // what it recorded, if it does. The texts the command line did not give
    // are then taken from what the bench shows.
    std::optional<ReplayMismatch> open(const Journal& journal, const ReplayBounds& bounds = CliReplayBounds());
    // The command line's texts put into the bench's lists.
    void setTexts();
    // One action; throws ActionFailed when it fails.
    void run(Action a);

    Report report() const;
    const Journal& journal() const;
    // Whether the bench holds a signal (a generation succeeded since its
    // start), and whether a journal has been opened on it without a mismatch.
    bool hasSignal() const;
    bool opened() const { return opened_; }
    const Options& options() const { return o_; }

private:
    struct Impl;
    Options o_;
    bool opened_ = false;
    std::unique_ptr<Impl> impl_;
};

}  // namespace estlab::cli
