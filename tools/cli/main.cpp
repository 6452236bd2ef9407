// SPDX-License-Identifier: GPL-3.0-or-later
// estlab-cli: the computations of the bench run from the command line.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "core/datadir.h"
#include "core/messages.h"
#include "core/session.h"
#include "tools/cli/experiment.h"
#include "tools/cli/options.h"
#include "tools/cli/output.h"
#include "core/errors.h"
#include "platform/random.h"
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
        std::string why = e.reason();
        if (!searched.empty() && e.what() == estlab::MessageText(estlab::Message::Generation)) {
            why += why.empty() ? "" : "; ";
            why += "no coefficient files in the folders searched:";
            for (std::size_t i = 0; i < searched.size(); ++i) {
                why += (i ? ", '" : " '") + searched[i].lexically_normal().string() + "'";
            }
        }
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
    if (!std::cout.flush()) {
        std::cerr << "estlab-cli: standard output could not be written\n";
        return ExitOutput;
    }
    return 0;
}
