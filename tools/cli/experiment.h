// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of estlab-cli: the program's start-up, then the actions in order
// on one experiment state, and what the output reports of it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "tools/cli/options.h"

namespace estlab::cli {

// The read-outs the averaging fills.
struct Readouts {
    float grandMean = 0;
    float sko = 0;
    float halfWidth = 0;
    double varianceEstimate = 0;
    double varianceOfVariance = 0;
};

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

// Runs start-up and the actions. `signal`, when given, replaces the first
// generation (30720 values). Throws ActionFailed at the first failure.
Report RunExperiment(const Options& o, std::uint64_t seed, const std::filesystem::path& coefficientDir,
                     const std::vector<float>* signal);

}  // namespace estlab::cli
