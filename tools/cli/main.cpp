// SPDX-License-Identifier: GPL-3.0-or-later
// estlab-cli: the computations of the bench run from the command line.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "core/answerkey.h"
#include "core/datadir.h"
#include "core/messages.h"
#include "core/session.h"
#include "tools/cli/experiment.h"
#include "tools/cli/options.h"
#include "tools/cli/output.h"
#include "core/errors.h"
#include "core/dsp/random.h"
#include "tools/cli/shown.h"
#include "tools/cli/signalfile.h"
#include "core/state.h"
#include "core/textfile.h"

namespace fs = std::filesystem;
using namespace estlab::cli;

namespace {

constexpr int ExitFailed = 2;   // an action ended with the program's message
constexpr int ExitUsage = 64;   // the command line or the signal file
constexpr int ExitOutput = 74;  // standard output could not be written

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

// "key": the answer key of the variants of --variants.
int runKey(const Options& o, const fs::path& coefficientDir, const std::vector<fs::path>& searched) {
    const estlab::AnswerKeyTexts texts{o.nText, o.mText, o.stepText, o.betaText, o.tauText};
    KeyReport key;
    try {
        key.parameters = estlab::ReadAnswerKeyParameters(texts);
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
                return usageError(std::string(n.option) + ": the program refuses '" + Shown(n.text) + "': " + e.what());
            }
        }
        return usageError(e.what());
    }
    // The averaging holds at most 2049 estimates: a key beyond them could
    // not be reproduced on the bench.
    if (key.parameters.M > static_cast<std::int32_t>(estlab::ShortBuffer)) {
        return usageError("--m: the program refuses '" + Shown(texts.MText) + "': M must be at most " +
                          std::to_string(estlab::ShortBuffer) + ", the estimates the averaging holds");
    }
    for (const int variant : o.keyVariants) {
        try {
            key.rows.push_back(estlab::ComputeAnswerKeyRow(variant, key.parameters, coefficientDir));
        } catch (const estlab::CommandFailed& e) {
            const std::string why = failureReason(e.what(), e.reason(), searched);
            std::cerr << e.what() << "\n"
                      << "estlab-cli: key of variant " << variant << " failed" << (why.empty() ? "" : " (" + why + ")")
                      << "\n";
            return ExitFailed;
        } catch (const std::exception& e) {
            std::cerr << "estlab-cli: key of variant " << variant << " failed (" << e.what() << ")\n";
            return ExitFailed;
        }
    }
    if (o.format == Format::Csv) {
        WriteKeyCsv(std::cout, key, std::string("estlab-cli ") + ESTLAB_VERSION);
    } else {
        WriteKeyJson(std::cout, key);
    }
    return written() ? 0 : ExitOutput;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::ios::sync_with_stdio(false);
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

    const std::uint64_t seed = o.seed      ? *o.seed
                               : o.variant ? estlab::VariantSeed(*o.variant)
                                           : estlab::UniformRandom::clockSeed();
    Report report;
    try {
        report = RunExperiment(o, seed, coefficientDir, o.signalFile ? &signal : nullptr);
    } catch (const ActionFailed& e) {
        const std::string why = failureReason(e.what(), e.reason(), searched);
        std::cerr << e.what() << "\n"
                  << "estlab-cli: " << e.step() << " failed" << (why.empty() ? "" : " (" + why + ")")
                  << "; the run used --seed " << seed << "\n";
        return ExitFailed;
    }

    if (o.format == Format::Csv) {
        WriteCsv(std::cout, report);
    } else {
        WriteJson(std::cout, report);
    }
    return written() ? 0 : ExitOutput;
}
