// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "core/numeric.h"
#include "core/numtext.h"
#include "core/session.h"
#include "core/variantlist.h"
#include "tools/cli/experiment.h"
#include "tools/cli/shown.h"
#include "tools/cli/signalfile.h"

namespace estlab::cli {

namespace {

// Turns the words of the command line into an Options value, or throws UsageError with a message
// for the user. ParseOptions walks the words once, hands values to the small helpers here, and
// judges combinations only after the walk, since a command word may come after the options it
// rules out. The action and dump tables serve both directions: names are looked up in them while
// parsing, and ActionName, DumpName, AllActions and AllDumps read them back. The parameter texts
// (--tau, --n, --m, --step, --beta) are stored as typed, so a bad number in them is not noticed
// here. The only shared state is the function-local tables, which stay unchanged once built.
struct KindName {
    std::string_view option;
    const char* listText;
};

// Pairs the word typed after --kind with the text of the kind list that Options::kindText holds.
// The names are also spelled out in kindFromName's error message, so a new row needs a change
// there too.
constexpr KindName Kinds[] = {
    {"gauss", KindGaussianText},
    {"flicker", KindFlickerText},
    {"zero-dc", KindZeroDcText},
    {"uniform", KindUniformText},
};

// Built on first call and kept for the life of the program, so references to it stay valid. An
// action left out of this table could not be typed, and ActionName would give "?" for it. The row
// order is the order of AllActions and of the "known:" list in errors.
const std::vector<std::pair<Action, std::string_view>>& actionNames() {
    static const std::vector<std::pair<Action, std::string_view>> names = {
        {Action::Generate, "generate"},   {Action::Average, "average"},   {Action::StudyStep, "study-step"},
        {Action::StudyN, "study-n"},      {Action::Spectrum, "spectrum"}, {Action::AveragedSpectrum, "averaged-spectrum"},
    };
    return names;
}

const std::vector<std::pair<Dump, std::string_view>>& dumpNames() {
    static const std::vector<std::pair<Dump, std::string_view>> names = {
        {Dump::Signal, "signal"},
        {Dump::Averaged, "averaged"},
        {Dump::Estimates, "estimates"},
        {Dump::RunningMeans, "running-means"},
        {Dump::ProcessHistogram, "process-histogram"},
        {Dump::EstimateHistogram, "estimate-histogram"},
        {Dump::RunningVariances, "running-variances"},
        {Dump::Study, "study"},
        {Dump::Spectrum, "spectrum"},
        {Dump::AveragedSpectrum, "averaged-spectrum"},
    };
    return names;
}

// The separator goes in front of each name but the first, which is recognised by out still being
// empty: "generate", then "generate, average".
template <typename T>
std::string joined(const std::vector<std::pair<T, std::string_view>>& names) {
    std::string out;
    for (const auto& [value, name] : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

// Accepts decimal digits only, and the whole text must be consumed. 18446744073709551615 is the
// largest 64-bit value; one more makes from_chars report out of range, which ends in the same
// error as "", "-1" or "12x".
std::uint64_t parseSeed(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        ec != std::errc() || ptr != end) {
        throw UsageError("--seed wants a whole number from 0 to 18446744073709551615, not '" + Shown(text) + "'");
    }
    return value;
}

std::string kindFromName(const std::string& name) {
    for (const KindName& k : Kinds) {
        if (k.option == name) return k.listText;
    }
    throw UsageError("--kind wants gauss, flicker, zero-dc or uniform, not '" + Shown(name) + "'");
}

// Appends to dumps, so several --dump options add up. For "signal,study" the first round takes the
// 6 characters before the comma and moves start to 7; the second finds no comma, takes the rest
// and stops. An empty piece, as in "signal,", matches no name and is refused.
void addDumps(const std::string& list, std::vector<Dump>& dumps) {
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto& names = dumpNames();
        auto it = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.second == name; });
        if (it == names.end()) {
            throw UsageError("--dump: unknown array '" + Shown(name) + "' (known: " + joined(names) + ")");
        }
        // A repeated name is dropped here, which keeps the first place asked for and each array
        // once.
        if (std::find(dumps.begin(), dumps.end(), it->first) == dumps.end()) dumps.push_back(it->first);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

// Marks the text as given even when it equals the default, which comparing the texts could not
// tell. The enum value is the index into textGiven.
void given(Options& o, BenchListId list) { o.textGiven[static_cast<std::size_t>(list)] = true; }

std::string variantListError(std::string_view list, const std::string& why = {}) {
    return "--variants wants variants from " + std::to_string(MinVariant) + " to " + std::to_string(MaxVariant) +
           " as ranges A-B or single numbers, separated by commas (1-30, 1-5,8,10-12), not '" + Shown(list) + "'" +
           why;
}

}  // namespace

std::vector<int> ParseVariantList(std::string_view text) {
    try {
        // The qualification matters: a plain ParseVariantList here would find this very function
        // and recurse without end.
        return estlab::ParseVariantList(text);
    } catch (const VariantListRefused& e) {
        // An empty range in the exception leaves only the general message; otherwise the range
        // that runs backwards is named after it.
        if (e.range().empty()) throw UsageError(variantListError(text));
        throw UsageError(variantListError(text, ": the range '" + Shown(e.range()) + "' ends before it starts"));
    }
}

std::string_view ActionName(Action a) {
    for (const auto& [value, name] : actionNames()) {
        if (value == a) return name;
    }
    return "?";
}

std::string_view DumpName(Dump d) {
    for (const auto& [value, name] : dumpNames()) {
        if (value == d) return name;
    }
    return "?";
}

// Derived from the name table once, on the first call, so the list cannot fall out of step with
// the names that the parser accepts.
const std::vector<Action>& AllActions() {
    static const std::vector<Action> all = [] {
        std::vector<Action> v;
        for (const auto& entry : actionNames()) v.push_back(entry.first);
        return v;
    }();
    return all;
}

const std::vector<Dump>& AllDumps() {
    static const std::vector<Dump> all = [] {
        std::vector<Dump> v;
        for (const auto& entry : dumpNames()) v.push_back(entry.first);
        return v;
    }();
    return all;
}

// Works in two stages: the loop fills Options and refuses malformed words, then the checks below
// it refuse combinations. When an option with a single value is repeated, the last one wins,
// though the earlier ones must be valid too.
Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    bool optionsEnded = false;
    // Options that have no meaning for the key, when given.
    std::vector<std::string> notForKey;
    bool variantsGiven = false;
    // Needed beside o.format, because "--format json" leaves the same value there as no --format
    // at all.
    bool formatGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only the first "--" is a marker. After it every word is an operand, so "mark -- -a"
        // names the file "-a", and a second "--" is taken as a name as well.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The empty test must come before arg[0] is looked at. An empty word counts as an operand
        // and is then refused as a file name or an action; a lone "-" goes on to the options and
        // is refused there.
        if (optionsEnded || arg.empty() || arg[0] != '-') {
            // After "mark" every name is a journal's file.
            if (o.mark) {
                if (arg.empty()) throw UsageError("mark wants the names of journal files, not ''");
                o.markFiles.emplace_back(arg);
                continue;
            }
            if (arg == "key") {
                o.key = true;
                continue;
            }
            // "mark" is a command only while no action and no key came before it. In "generate
            // mark" it falls through to the action table and is refused as unknown.
            if (arg == "mark" && !o.key && o.actions.empty()) {
                o.mark = true;
                continue;
            }
            const auto& names = actionNames();
            auto it = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.second == arg; });
            if (it == names.end()) {
                throw UsageError("unknown action '" + Shown(arg) + "' (known: " + joined(names) + ")");
            }
            // Repeats are kept, since each one is another press of the button.
            o.actions.push_back(it->first);
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            // Returns at once, so later words are not read and the combination checks are skipped:
            // "mark --help" does not complain that files are missing.
            return o;
        }
        if (arg == "--version") {
            o.version = true;
            return o;
        }
        if (arg == "--unbounded") {
            o.unbounded = true;
            // Recorded here because the continue below skips the shared list that the options with
            // values go through.
            notForKey.push_back(arg);
            continue;
        }
        // "--help=1": a flag given a value is no unknown option.
        for (const std::string_view flag : {"-h", "--help", "--version", "--unbounded"}) {
            // The character after the flag must be '=': "--help=1" is caught, while "--helper=1"
            // is not and ends as an unknown option.
            if (arg.starts_with(flag) && arg.size() > flag.size() && arg[flag.size()] == '=') {
                throw UsageError("option '" + std::string(flag) + "' takes no value");
            }
        }

        // "--name value" or "--name=value"; every other option takes a value,
        // so the value may itself begin with '-' ("--step -1").
        std::string name = arg;
        std::string value;
        // Splits at the first '=', so "--signal=a=b" gives the value "a=b". "--save=" gives an
        // empty value, which is why the file and folder options test for one.
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        } else {
            static const std::string_view valued[] = {"--seed", "--variant", "--kind",  "--tau",     "--n",
                                                      "--m",    "--step",      "--beta",    "--true-mean",
                                                      "--signal", "--coefficients", "--dump", "--format",
                                                      "--variants", "--save", "--open", "--profile", "--jobs",
                                                      "--worksheet"};
            // Checked before the next word is taken, so an unknown option is reported as such even
            // at the end of the line. A new option must stand both in this list and in the chain
            // below: without the list only its "--name=value" form works.
            if (std::find(std::begin(valued), std::end(valued), arg) == std::end(valued)) {
                throw UsageError("unknown option '" + Shown(arg) + "'");
            }
            if (i + 1 >= args.size()) throw UsageError("option '" + Shown(arg) + "' needs a value");
            // Steps the loop's own index, so the value is not read again as an option or action.
            value = args[++i];
        }

        if (name == "--seed" || name == "--variant" || name == "--kind" || name == "--true-mean" ||
            name == "--signal" || name == "--dump" || name == "--save" || name == "--open") {
            // Collected for mark as well as key. Refusal waits until the loop is over, as the
            // command may follow: "--seed 5 key". The errors name the front entry, the first one
            // typed.
            notForKey.push_back(name);
        }
        if (name == "--variants") {
            o.keyVariants = ParseVariantList(value);
            variantsGiven = true;
        } else if (name == "--seed") {
            o.seed = parseSeed(value);
        } else if (name == "--variant") {
            o.variant = ParseVariant(value);
            if (!o.variant) {
                throw UsageError("--variant wants a whole number from " + std::to_string(MinVariant) + " to " +
                                 std::to_string(MaxVariant) + ", not '" + Shown(value) + "'");
            }
        } else if (name == "--kind") {
            o.kindText = kindFromName(value);
            given(o, BenchListId::Kind);
        } else if (name == "--tau") {
            o.tauText = value;
            given(o, BenchListId::CorrelationTime);
        } else if (name == "--n") {
            o.nText = value;
            given(o, BenchListId::N);
        } else if (name == "--m") {
            o.mText = value;
            given(o, BenchListId::M);
        } else if (name == "--step") {
            o.stepText = value;
            given(o, BenchListId::Step);
        } else if (name == "--beta") {
            o.betaText = value;
            given(o, BenchListId::Beta);
        } else if (name == "--save") {
            if (value.empty()) throw UsageError("--save wants a file name");
            o.saveFile = value;
        } else if (name == "--open") {
            if (value.empty()) throw UsageError("--open wants a file name");
            o.openFile = value;
        } else if (name == "--true-mean") {
            float mean = 0;
            try {
                mean = textToFloat(value);
            } catch (const std::exception&) {
                throw UsageError("--true-mean wants a number, not '" + Shown(value) + "'");
            }
            // The signal is the true mean plus samples: sums of it must stay
            // floats, as for a loaded signal.
            if (std::fabs(mean) > MaxInputMagnitude) {
                throw UsageError(std::string("--true-mean wants a number from -") + MaxInputMagnitudeText + " to " +
                                 MaxInputMagnitudeText + ", not '" + Shown(value) + "'");
            }
            o.trueMean = mean;
            o.trueMeanText = value;
        } else if (name == "--signal") {
            if (value.empty()) throw UsageError("--signal wants a file name");
            o.signalFile = value;
        } else if (name == "--coefficients") {
            if (value.empty()) throw UsageError("--coefficients wants a folder");
            o.coefficientDir = value;
        } else if (name == "--profile") {
            if (value.empty()) throw UsageError("--profile wants a file name");
            o.profileFile = value;
        } else if (name == "--jobs") {
            int jobs = 0;
            // from_chars stops at the first character that does not fit, so "8x" converts to 8 and
            // is refused only because end falls short of the text's end. "-1" converts too and
            // fails the lower bound.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), jobs);
            if (ec != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > MaxMarkJobs) {
                throw UsageError("--jobs wants a whole number from 1 to " + std::to_string(MaxMarkJobs) + ", not '" +
                                 Shown(value) + "'");
            }
            o.jobs = jobs;
        } else if (name == "--dump") {
            addDumps(value, o.dumps);
        } else if (name == "--worksheet") {
            if (value.empty()) throw UsageError("--worksheet wants a file name");
            o.worksheetFile = value;
        } else if (name == "--format") {
            formatGiven = true;
            if (value == "json") {
                o.format = Format::Json;
            } else if (value == "csv") {
                o.format = Format::Csv;
            } else {
                throw UsageError("--format wants json or csv, not '" + Shown(value) + "'");
            }
        } else {
            throw UsageError("unknown option '" + Shown(name) + "'");
        }
    }
    // Stands before the branches for the commands, so it covers key and plain runs alike. When
    // both options are given, --profile is the one named.
    if (!o.mark && (o.profileFile || o.jobs)) {
        throw UsageError(std::string(o.profileFile ? "--profile" : "--jobs") + " is for mark");
    }
    if (o.mark) {
        if (o.key) throw UsageError("mark and key are two commands: give one of them");
        if (!notForKey.empty()) {
            throw UsageError(notForKey.front() + " is not for mark: each journal holds its own start and actions");
        }
        if (variantsGiven) throw UsageError("--variants is not for mark: each journal names its variant");
        if (o.markFiles.empty()) throw UsageError("mark needs the journals to mark: estlab-cli mark [OPTIONS] FILE...");
        if (o.worksheetFile && formatGiven) {
            throw UsageError("--format is not for --worksheet: mark prints the filled worksheet");
        }
        // Leaves before the checks for key and for runs. So "--format csv" without --dump, refused
        // for a run below, passes for mark.
        return o;
    }
    // mark has already returned, so a worksheet name seen here belongs to a key or a run.
    if (o.worksheetFile) {
        throw UsageError("--worksheet belongs to mark: estlab-cli mark --worksheet GRADES.csv SUBMISSIONS...");
    }
    if (o.key) {
        if (!o.actions.empty()) {
            throw UsageError("key is not run with actions ('" + std::string(ActionName(o.actions.front())) +
                             "'): it starts each variant afresh");
        }
        if (!notForKey.empty()) {
            throw UsageError(notForKey.front() + " is not for key: the key is of the variants of --variants, each "
                                                 "starting as `estlab --variant K` does");
        }
        if (!variantsGiven) throw UsageError("key needs --variants (1-30, 1-5,8,10-12)");
        return o;
    }
    if (variantsGiven) throw UsageError("--variants belongs to key: estlab-cli key --variants LIST");
    // Only plain runs get this far, as key returned above; the CSV output of a run consists of the
    // dumped arrays alone.
    if (o.format == Format::Csv && o.dumps.empty()) {
        throw UsageError("--format csv writes the dumped arrays: name them with --dump");
    }
    if (o.seed && o.variant) throw UsageError("--seed and --variant both choose the seed: give one of them");
    if (o.openFile) {
        // The journal holds the bench's start; what would start it otherwise
        // has no place.
        for (const auto& [set, option] : {std::pair{o.seed.has_value(), "--seed"},
                                          std::pair{o.variant.has_value(), "--variant"},
                                          std::pair{o.trueMean.has_value(), "--true-mean"},
                                          std::pair{o.signalFile.has_value(), "--signal"}}) {
            // Only the first option set is reported, in the order of the list above and not in the
            // order typed.
            if (set) {
                throw UsageError(std::string(option) +
                                 " is not for --open: the journal holds the bench's start (its seed, variant and "
                                 "true mean) and replays its signals");
            }
        }
    }
    if (o.saveFile && (o.signalFile || o.trueMean)) {
        throw UsageError(std::string("--save is not for a run with ") + (o.signalFile ? "--signal" : "--true-mean") +
                         "\nestlab-cli: a journal replays the bench from its seed alone, which draws the true mean "
                         "and generates the first signal; a loaded signal or a given true mean would not replay");
    }
    // An empty action list is not refused here, so callers can receive Options with no actions.
    return o;
}

std::string UsageLine() {
    return "usage: estlab-cli [OPTIONS] ACTION...   or   estlab-cli key --variants LIST [OPTIONS]\n"
           "       or   estlab-cli mark [OPTIONS] FILE...   (estlab-cli --help explains them)";
}

}  // namespace estlab::cli
