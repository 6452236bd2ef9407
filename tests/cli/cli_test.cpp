// SPDX-License-Identifier: GPL-3.0-or-later
// estlab-cli run as a process, its output checked against the core.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/averaging.h"
#include "core/generator.h"
#include "tests/cli/json.h"
#include "tests/reference/literal_spread.h"
#include "tools/cli/helptext.h"
#include "tools/cli/options.h"
#include "tests/cli/process.h"
#include "core/spectrum.h"
#include "core/session.h"
#include "core/state.h"

using namespace estlab;
using clitest::Json;
using clitest::Outcome;
using clitest::parseJson;
using clitest::runCli;

namespace {

// Comma-joined as one --dump value. A name whose action has not run is still accepted: its array
// is dumped empty, so runs with few actions can pass the whole list too.
const std::string AllDumps =
    "signal,averaged,estimates,running-means,process-histogram,estimate-histogram,running-variances,study,"
    "spectrum,averaged-spectrum";

// For runs that must succeed and print JSON, the format used when no --format is given. A nonzero
// exit throws with the tool's standard error in the text, which gtest reports as a failure of the
// calling test, so callers can use the result without checking a status.
Json runOk(const std::vector<std::string>& args) {
    const Outcome o = runCli(args);
    if (o.status != 0) throw std::runtime_error("exit status " + std::to_string(o.status) + ": " + o.err);
    return parseJson(o.out);
}

// The first list is taken by value and extended, so the caller's own list stays as it was and can
// serve several runs. The second list goes after the first, which matters where the first ends
// with an action: the tool takes options behind actions as well.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The start-up of the program's main window.
std::unique_ptr<ExperimentState> programStartUp(std::uint64_t seed, std::optional<float> trueMean) {
    // The state lives on the heap and outlives the Experiment, which is destroyed on return;
    // callers work on the bare state with the core's functions.
    auto s = std::make_unique<ExperimentState>();
    Experiment experiment(*s, ESTLAB_DATA_DIR);
    // The kind and the correlation time are those of the start-up whatever --kind and --tau a run
    // was given, because the tool makes this first signal before its actions too. An empty
    // trueMean stands for a run without --true-mean.
    experiment.startUp(seed, KindGaussianText, StartUpCorrelationTimeText, trueMean);
    return s;
}

// Fills the buffer from index 0 with a dumped array, each element converted to the buffer's type.
// Elements past the end of the dump keep what they held.
template <typename T, std::size_t N>
void load(CheckedBuffer<T, N>& buffer, const Json& values) {
    // CheckedBuffer is indexed with a signed 64-bit number, hence the cast from the unsigned
    // counter.
    for (std::size_t i = 0; i < values.size(); ++i) buffer[static_cast<std::int64_t>(i)] = values[i].as<T>();
}

// Compares for exact equality, floating-point values included, so it also demands that the printed
// text of a number reads back as the same number. The ASSERTs return from this helper alone: after
// a mismatch the calling test goes on with its next comparison.
template <typename T, std::size_t N>
void expectSame(const Json& dumped, const CheckedBuffer<T, N>& buffer, std::size_t count, const char* what) {
    // The size comes first, since the loop below indexes the dump up to count.
    ASSERT_EQ(dumped.size(), count) << what;
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(dumped[i].as<T>(), buffer[static_cast<std::int64_t>(i)]) << what << " [" << i << "]";
    }
}

// Writes a scratch file and returns its path, ready to hand to the tool.
std::filesystem::path writeFile(const std::string& stem, const std::string& text) {
    const auto path = clitest::scratchFile(stem);
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before a child process opens it. Binary mode keeps line endings such as CRLF
    // exactly as the test wrote them.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// ---- repeatability ----

TEST(CliRepeatability, SameSeedSameBytesOtherSeedOtherBytes) {
    // The order matters: averaged-spectrum needs an average of the present signal, so average runs
    // before it and generate, which makes a new signal, comes last.
    const std::vector<std::string> actions = {"--n", "8", "--m", "128", "average", "study-step", "study-n",
                                              "spectrum", "averaged-spectrum", "generate", "--dump", AllDumps};
    for (const char* format : {"json", "csv"}) {
        SCOPED_TRACE(format);
        const auto args = plus(actions, {"--format", format});
        const Outcome a = runCli(plus({"--seed", "77"}, args));
        const Outcome b = runCli(plus({"--seed", "77"}, args));
        const Outcome c = runCli(plus({"--seed", "78"}, args));
        ASSERT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(a.err, "");
        // Equality alone would also hold for two empty outputs. The signal by itself has 30720
        // values, so a real dump is well above four bytes for each of them.
        EXPECT_GT(a.out.size(), 30720u * 4);
        EXPECT_EQ(a.out, b.out);
        EXPECT_NE(a.out, c.out);
    }
}

// ESTLAB_SIMD moves every inner loop to another instruction set; the bytes
// stay those of the widest path. A path the processor lacks, or a name of
// none, is said on the standard error and the widest path taken.
TEST(CliRepeatability, EveryPathOfTheInnerLoopsPrintsTheSameBytes) {
    // The first two runs sit exactly on the size limit, 256 * 120 = 30720 samples. The second has
    // a step other than the default and the third runs the study against the step, so that
    // different inner loops are reached.
    const std::vector<std::vector<std::string>> runs = {
        {"--seed", "5", "--n", "256", "--m", "120", "average", "study-n", "averaged-spectrum", "--dump", AllDumps},
        {"--seed", "5", "--n", "256", "--m", "120", "--step", "12", "average", "--dump", AllDumps},
        {"--seed", "5", "--n", "256", "--m", "100", "study-step", "--dump", AllDumps}};
    for (const auto& args : runs) {
        // The reference run leaves ESTLAB_SIMD alone, so the tool picks the path itself.
        const Outcome widest = runCli(args);
        ASSERT_EQ(widest.status, 0) << widest.err;
        // The last entry is a name that no path has; it must fall back to the widest path with a
        // message and not fail.
        for (const char* path : {"baseline", "avx2", "avx512", "sse9"}) {
            // args is a reference into runs, so the pointer difference is its index; adding 1
            // numbers the runs from 1 in the failure text.
            SCOPED_TRACE(std::string("run ") + std::to_string(&args - runs.data() + 1) + " on " + path);
            clitest::Setting setting;
            setting.set = {{"ESTLAB_SIMD", path}};
            const Outcome o = clitest::runProgram(ESTLAB_CLI_PATH, args, 60, setting);
            ASSERT_EQ(o.status, 0) << o.err;
            // Compared inside EXPECT_TRUE so that a mismatch prints this sentence and not two
            // dumps of many thousand numbers.
            EXPECT_TRUE(o.out == widest.out) << "the output differs from the widest path's";
            const bool known = std::string(path) != "sse9";
            // Whether the processor has a known path depends on the machine, so silence is
            // accepted for those. If something is said, it must name the setting; for the unknown
            // name a message is required.
            if (!known || !o.err.empty()) {
                EXPECT_NE(o.err.find(std::string("ESTLAB_SIMD=") + path), std::string::npos) << o.err;
            }
            if (!known) {
                EXPECT_NE(o.err.find("names no path"), std::string::npos) << o.err;
            }
        }
    }
}

// The first run has no --seed, so the tool picks one. The seed it prints must be enough to get the
// same bytes again, the dumped arrays included.
TEST(CliRepeatability, PrintedSeedRepeatsARunWithoutOne) {
    const std::vector<std::string> args = {"average", "study-n", "--n", "6", "--dump", "estimates,study"};
    const Outcome first = runCli(args);
    ASSERT_EQ(first.status, 0) << first.err;
    // Taken as the text in the JSON and not as a number, so that a large 64-bit seed keeps all its
    // digits on the way back to the command line.
    const std::string seed = parseJson(first.out)["seed"].text;
    const Outcome again = runCli(plus({"--seed", seed}, args));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, first.out);
}

// ---- start-up ----

// A variant is the seed K, so a teacher's key for variant K is what the
// student's `estlab --variant K` shows; numbers outside 1..9999 and a seed
// beside it are refused.
TEST(CliStartUp, VariantIsTheSeedOfItsNumber) {
    const Outcome variant = runCli({"--variant", "17", "average", "--dump", "signal"});
    const Outcome seeded = runCli({"--seed", "17", "average", "--dump", "signal"});
    ASSERT_EQ(variant.status, 0) << variant.err;
    EXPECT_EQ(variant.out, seeded.out);
    // Guards the comparison above: a tool that ignored the number would pass it, but could not
    // give different output for 17 and 18.
    EXPECT_NE(runCli({"--variant", "18", "average"}).out, runCli({"--variant", "17", "average"}).out);
    // Zero and 10000 lie just outside the range on either side. The last entry is a valid variant
    // that is refused because of the seed beside it.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--variant", "0"}, {"--variant", "10000"}, {"--variant", "1x"}, {"--variant", "-1"},
             {"--variant", ""}, {"--variant", "17", "--seed", "17"}}) {
        SCOPED_TRACE(args[1]);
        const Outcome o = runCli(args);
        EXPECT_EQ(o.status, 64);
        // The text after the program's name must begin with an option, so the message points at
        // what was typed wrongly.
        EXPECT_TRUE(o.err.starts_with("estlab-cli: --")) << o.err;
        EXPECT_EQ(o.out, "");
    }
}

// Repeats the run in this process with the core alone: start-up with the same seed, then one
// averaging from texts. The tool is given no parameters, so this also pins its defaults to 16,
// 256, 1 and 0,8.
TEST(CliStartUp, AverageRightAfterStartIsTheStudentsFirstAveraging) {
    const Json j = runOk({"--seed", "5", "average", "--dump", "signal,estimates"});
    auto s = programStartUp(5, std::nullopt);
    // A start value that no draw has; the averaging overwrites it with the number it drew, which
    // the JSON must report as its only draw.
    float u = -1;
    ASSERT_EQ(AverageFromTexts(*s, AveragingInputs{"16", "256", "1", "0,8"}, &u), AveragingOutcome::Done);

    EXPECT_EQ(j["seed"].text, "5");
    EXPECT_EQ(j["true_mean"].as<float>(), s->TrueMean);
    ASSERT_EQ(j["random"].size(), 1u);
    EXPECT_EQ(j["random"][0]["action"].text, "average");
    ASSERT_EQ(j["random"][0]["draws"].size(), 1u);
    EXPECT_EQ(j["random"][0]["draws"][0].as<float>(), u);
    const Json& r = j["readouts"];
    EXPECT_EQ(r["grand_mean"].as<float>(), s->GrandMean);
    EXPECT_EQ(r["sko"].as<float>(), s->EstimateSko);
    // The same float product as in the tool, so exact equality is fair. Computing it in double
    // would round differently.
    EXPECT_EQ(r["half_width"].as<float>(), s->EstimateSko * s->ConfidenceFactor);
    EXPECT_EQ(r["variance_estimate"].as<double>(), s->VarianceEstimate);
    EXPECT_EQ(r["variance_of_variance"].as<double>(), s->VarianceOfVariance);
    const Json& p = j["parameters"];
    EXPECT_EQ(p["N"].as<int>(), 16);
    EXPECT_EQ(p["M"].as<int>(), 256);
    EXPECT_EQ(p["step"].as<int>(), 1);
    EXPECT_EQ(p["tau"].as<int>(), 10);
    // The text was "0,8" with a decimal comma; the number printed is the parsed one.
    EXPECT_EQ(p["beta"].as<float>(), 0.8f);
    EXPECT_EQ(p["confidence_factor"].as<float>(), 1.282f);
    // The signal is dumped in full, while the estimates are cut to the M = 256 that were computed.
    expectSame(j["signal"], s->SignalBuffer, SignalLength, "signal");
    expectSame(j["estimates"], s->MeanEstimates, 256, "estimates");
}

// With no action the tool still starts up and reports its parameters, but has no readouts and no
// draws. Arrays that nothing has computed come out with length 0 and not as zeros.
TEST(CliStartUp, NothingRunBeforeAnAction) {
    const Json j = runOk({"--seed", "5", "--n", "abc", "--beta", "0.95", "--dump", "averaged,estimates,study,spectrum"});
    EXPECT_TRUE(j["readouts"].isNull());
    EXPECT_EQ(j["random"].size(), 0u);
    // A bad N is no error here, since it is judged when an action uses it; until then it is shown
    // as null. The other parameters are parsed on their own and are not affected.
    EXPECT_TRUE(j["parameters"]["N"].isNull()) << "a text the program refuses";
    EXPECT_EQ(j["parameters"]["beta"].as<float>(), 0.95f);
    EXPECT_EQ(j["parameters"]["confidence_factor"].as<float>(), ConfidenceFactorFor(0.95f));
    for (const char* name : {"averaged", "estimates", "study", "spectrum"}) EXPECT_EQ(j[name].size(), 0u) << name;
}

// One kind of signal under its two names: option is the word the command line takes, listText the
// text the core's generator is given. trueMeanArgs and trueMean must state the same value, once as
// typed and once as parsed.
struct KindCase {
    const char* option;
    const char* listText;
    std::vector<std::string> trueMeanArgs;
    std::optional<float> trueMean;
};

TEST(CliStartUp, GenerateMakesTheNamedKindAfterTheProgramsStart) {
    // The true means also cover a decimal comma ("4,5" is 4.5) and blanks around the number ("
    // 3.25 ").
    const std::vector<KindCase> cases = {
        {"gauss", KindGaussianText, {}, std::nullopt},
        {"flicker", KindFlickerText, {"--true-mean", "4,5"}, 4.5f},
        {"zero-dc", KindZeroDcText, {}, std::nullopt},
        {"uniform", KindUniformText, {"--true-mean", " 3.25 "}, 3.25f},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.option);
        // The true mean is appended behind the action and yet holds for the start-up signal too:
        // options apply to the whole run, wherever they stand.
        const Json j = runOk(plus({"--seed", "31", "--kind", c.option, "generate", "--dump", "signal"}, c.trueMeanArgs));
        // The start-up must be repeated first although its signal is replaced. It draws from the
        // same seeded generator, so without it generate would start at another place in the
        // sequence and give other samples.
        auto s = programStartUp(31, c.trueMean);
        GenerateSignal(*s, GeneratorInputs{"10", c.listText, ESTLAB_DATA_DIR});
        EXPECT_EQ(j["true_mean"].as<float>(), s->TrueMean);
        expectSame(j["signal"], s->SignalBuffer, SignalLength, "signal");
    }
}

// ---- a signal from a file ----

TEST(CliSignal, DumpedSignalLoadsBackUnchanged) {
    // No action is needed: the signal dumped is the one made at start-up.
    const Json a = runOk({"--seed", "11", "--dump", "signal"});
    // Commas on every other line and some CRLF endings, as a spreadsheet in
    // a Russian locale may write them.
    std::string text;
    // Odd indices get a comma and multiples of 3 a CRLF, so the four combinations all occur: index
    // 0 has a point and CRLF, 1 a comma and LF, 2 a point and LF, 3 a comma and CRLF.
    for (std::size_t i = 0; i < a["signal"].size(); ++i) {
        std::string v = a["signal"][i].text;
        if (i % 2) {
            for (char& c : v) c = c == '.' ? ',' : c;
        }
        text += v + (i % 3 ? "\n" : "\r\n");
    }
    const auto file = writeFile("signal", text);

    // Another seed than the first run's, so the tool's own start-up signal cannot match the file
    // by chance.
    const Json b = runOk({"--seed", "99", "--signal", file.string(), "--dump", "signal"});
    const Json own = runOk({"--seed", "99", "--dump", "signal"});
    ASSERT_EQ(b["signal"].size(), 30720u);
    std::size_t differentFromOwn = 0;
    for (std::size_t i = 0; i < 30720; ++i) {
        // The texts are compared, not the numbers: reading a value and printing it again must give
        // the same characters.
        ASSERT_EQ(b["signal"][i].text, a["signal"][i].text) << i;
        // Counts the samples that differ from what seed 99 gives without a file. The bound below
        // leaves room for a few equal values among the 30720.
        differentFromOwn += b["signal"][i].text != own["signal"][i].text;
    }
    EXPECT_GT(differentFromOwn, 30000u) << "the file replaces the first generation";
}

// ---- recomputation from the output ----

TEST(CliAveraging, RecomputedFromTheDumpedSignalAndTheDrawnStart) {
    // The cases differ where the checks below do. M = 200 and M = 1000 are above 100 and have
    // running variances, M = 64 has none. Step 0 and N = 1 are the smallest values an averaging
    // takes.
    const std::vector<std::vector<std::string>> cases = {
        {"--seed", "21", "--n", "32", "--m", "200", "--step", "3", "--beta", "0,98", "average"},
        // The second averaging draws a second start; the dump is of it.
        {"--seed", "22", "--tau", "30", "--n", "2", "--m", "1000", "--step", "12", "--beta", "0.9", "generate",
         "average", "average"},
        {"--seed", "23", "--kind", "uniform", "--n", "1", "--m", "64", "--step", "0", "generate", "average"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1]);
        const Json j = runOk(plus(args, {"--dump", AllDumps}));
        const Json& p = j["parameters"];
        const int N = p["N"].as<int>();
        const int M = p["M"].as<int>();

        // A fresh state with no generator: what the averaging needs is taken from the JSON, which
        // shows that the output is enough to recompute every result compared here.
        auto s = std::make_unique<ExperimentState>();
        load(s->SignalBuffer, j["signal"]);
        // Not just a label: the variance estimate is taken about the true mean.
        s->TrueMean = j["true_mean"].as<float>();
        s->SampleCount = N;
        s->RealizationCount = M;
        s->SampleStep = p["step"].as<std::int16_t>();
        s->CorrelationTime = p["tau"].as<std::int16_t>();
        const Json& random = j["random"];
        // Keeps the index below from wrapping around when there is no record.
        ASSERT_GE(random.size(), 1u);
        // The last record belongs to the last averaging, which is the one whose arrays are dumped.
        // Its first draw is the start u, so no random number is needed here.
        RunAveragingFrom(*s, random[random.size() - 1]["draws"][0].as<float>());

        expectSame(j["averaged"], s->AveragedSignal, AveragedLength, "averaged");
        expectSame(j["estimates"], s->MeanEstimates, M, "estimates");
        // One running mean for each of the M * N samples. M is widened before the multiplication,
        // so the product is formed in std::size_t.
        expectSame(j["running-means"], s->RunningMeans, static_cast<std::size_t>(M) * N, "running-means");
        expectSame(j["process-histogram"], s->ProcessHistogram, 100, "process-histogram");
        expectSame(j["estimate-histogram"], s->EstimateHistogram, 64, "estimate-histogram");
        // Running variances are dumped for M above 100 alone: M = 200 gives 200 entries, M = 64
        // gives an empty array.
        expectSame(j["running-variances"], s->RunningVariances, M > 100 ? M : 0, "running-variances");
        const Json& r = j["readouts"];
        EXPECT_EQ(r["grand_mean"].as<float>(), s->GrandMean);
        EXPECT_EQ(r["sko"].as<float>(), s->EstimateSko);
        EXPECT_EQ(r["half_width"].as<float>(), s->EstimateSko * p["confidence_factor"].as<float>());
    }
}

// The spread of one study point by the literal rule, on the dumped signal.
double spreadFrom(const std::vector<float>& X, float u, int M, int n, int tau, int step) {
    // X.at throws when the rule asks for a sample outside the dumped signal, so a wrong position
    // fails the test and does not read past the vector. Note that M comes before n in this call.
    return reference::LiteralSpread([&](std::int64_t p) { return X.at(p); }, u, M, n, tau, step);
}

// Checks a whole curve point by point: each point has its own drawn start, and the spread from
// that start is worked out again by the reference rule on the dumped signal.
TEST(CliStudies, CurvesRecomputedFromTheDumpedSignalAndDraws) {
    for (const char* action : {"study-step", "study-n"}) {
        SCOPED_TRACE(action);
        const Json j = runOk({"--seed", "8", "--tau", "30", "--n", "24", "--m", "64", "--step", "4", "average",
                              action, "--dump", "signal,study"});
        const std::vector<float> X = j["signal"].numbers<float>();
        ASSERT_EQ(j["random"].size(), 2u);
        // Record 0 is the averaging that ran first, record 1 the study.
        const Json& record = j["random"][1];
        EXPECT_EQ(record["action"].text, action);
        const std::vector<float> draws = record["draws"].numbers<float>();
        const std::vector<double> study = j["study"].numbers<double>();
        const bool againstStep = std::string(action) == "study-step";
        // The study against the step has 32 points whatever N is; the study against N has one for
        // each N from 1 to the given 24.
        const std::size_t points = againstStep ? 32 : 24;
        ASSERT_EQ(draws.size(), points);
        ASSERT_EQ(study.size(), points);
        for (std::size_t k = 0; k < points; ++k) {
            // For k = 5 the study against the step used step 5 with N = 24, and the study against
            // N used N = 6 with step 4. Steps count from 0 and sample counts from 1, hence the i +
            // 1.
            const int i = static_cast<int>(k);
            const double expected =
                againstStep ? spreadFrom(X, draws[k], 64, 24, 30, i) : spreadFrom(X, draws[k], 64, i + 1, 30, 4);
            // Exact equality of doubles: the core may add up faster than the literal rule, but
            // must not arrive at another last bit.
            EXPECT_EQ(study[k], expected) << k;
        }
    }
}

// Both spectra must come from the same estimate with the same length of 512, one on the signal and
// one on its averaged copy. Both sources are loaded from the dump, so the tool's printed arrays
// are enough to check them.
TEST(CliSpectrum, BothSpectraMatchTheEstimateOnTheDumpedSignals) {
    const Json j = runOk({"--seed", "13", "--n", "32", "--m", "64", "average", "spectrum", "averaged-spectrum",
                          "--dump", "signal,averaged,spectrum,averaged-spectrum"});
    auto s = std::make_unique<ExperimentState>();
    load(s->SignalBuffer, j["signal"]);
    load(s->AveragedSignal, j["averaged"]);
    // Holds a reference, so the state must outlive the list; both buffers have the same type,
    // which lets one loop serve them.
    struct Case {
        const char* name;
        const CheckedBuffer<float, LongBuffer>& source;
    };
    for (const Case& c : {Case{"spectrum", s->SignalBuffer}, Case{"averaged-spectrum", s->AveragedSignal}}) {
        SCOPED_TRACE(c.name);
        const std::vector<float> density = SpectrumDensity(c.source, 512);
        // The density is a vector, while expectSame wants a CheckedBuffer. The copy goes to the
        // heap because the buffer is large, and the vector must not be longer than LongBuffer.
        auto bins = std::make_unique<CheckedBuffer<float, LongBuffer>>();
        std::copy(density.begin(), density.end(), bins->data());
        expectSame(j[c.name], *bins, SpectrumPoints, c.name);
    }
    // Without this, a tool that dumped one spectrum under both names could go unnoticed if the two
    // sources were equal.
    EXPECT_NE(j["spectrum"][1].text, j["averaged-spectrum"][1].text);
}

// ---- CSV ----

std::vector<std::string> split(const std::string& text, char sep) {
    // Empty parts are kept: "a,,b" gives three parts with an empty one in the middle, "x\n" split
    // at newlines gives "x" and "", and an empty text gives one empty part. The CSV checks depend
    // on that to see blank fields and the final newline.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Runs the same arguments once for each format. With one seed the values are equal, so the JSON
// can serve as the expected content of the table.
TEST(CliCsv, ColumnsHoldTheJsonValuesAndShortOnesEndBlank) {
    const std::vector<std::string> args = {"--seed", "17", "--n", "4", "--m", "8", "average", "study-step",
                                           "--dump", "estimates,study,process-histogram"};
    const Json j = runOk(args);
    const Outcome csv = runCli(plus(args, {"--format", "csv"}));
    ASSERT_EQ(csv.status, 0) << csv.err;

    std::vector<std::string> lines = split(csv.out, '\n');
    // Text that ends with a newline leaves an empty last part; it is removed so that the remaining
    // parts are the real lines.
    ASSERT_EQ(lines.back(), "") << "ends with a newline";
    lines.pop_back();
    // Two comment lines, one header and 100 rows. The longest column, the process histogram, sets
    // the number of rows.
    ASSERT_EQ(lines.size(), 3u + 100u);
    EXPECT_EQ(lines[0], "# seed: 17");
    EXPECT_EQ(lines[1], "# true_mean: " + j["true_mean"].text);
    EXPECT_EQ(lines[2], "estimates,study,process-histogram");
    const char* columns[] = {"estimates", "study", "process-histogram"};
    EXPECT_EQ(j["estimates"].size(), 8u);
    EXPECT_EQ(j["study"].size(), 32u);
    for (std::size_t row = 0; row < 100; ++row) {
        // A row has its three fields even where a column has ended. Row 8 starts with a blank
        // because there are 8 estimates, and from row 32 on the study is blank too.
        const std::vector<std::string> fields = split(lines[3 + row], ',');
        ASSERT_EQ(fields.size(), 3u) << row;
        for (std::size_t c = 0; c < 3; ++c) {
            const Json& column = j[columns[c]];
            EXPECT_EQ(fields[c], row < column.size() ? column[row].text : "") << columns[c] << " row " << row;
        }
    }
}

// A loaded signal repeating 1, 3, 0, 2, 5, 1 about the true mean 1, read as
// three realizations of two neighbouring samples: whatever the start, they
// cover one period, so D = (0 + 4 + 1 + 1 + 16 + 0) / 6 = 11/3. A start on an
// even index pairs (1, 3), (0, 2), (5, 1), with D_r = 2, 1, 8 and a spread
// of 43/3; an odd one pairs (3, 0), (2, 5), (1, 1), with D_r = 2.5, 8.5, 0
// and a spread of 229/12.
TEST(CliAveraging, VarianceReadOutsOfAHandMadeSignal) {
    const float pattern[] = {1, 3, 0, 2, 5, 1};
    std::string lines;
    // 30720 lines are 5120 full periods of 6, so the pattern has no broken period inside the
    // signal.
    for (int k = 0; k < SignalLength; ++k) lines += std::to_string(static_cast<int>(pattern[k % 6])) + "\n";
    const std::string file = writeFile("pattern", lines).string();
    for (const char* seed : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(seed);
        // Correlation time 0 with step 1 makes the three pairs follow each other without a gap,
        // which the hand calculation above needs.
        const Json j = runOk({"--seed", seed, "--signal", file, "--true-mean", "1", "--tau", "0", "--n", "2",
                              "--m", "3", "--step", "1", "average"});
        const float u = j["random"][0]["draws"][0].as<float>();
        // The averaging's rule from the draw to the first index, worked in double. For example u =
        // 0.5 gives 10240 + 1 = 10241, an odd start and so the spread 229/12.
        const int start = static_cast<int>(std::floor(20480.0 * u)) + 1;
        const Json& r = j["readouts"];
        EXPECT_DOUBLE_EQ(r["variance_estimate"].as<double>(), 11.0 / 3);
        // The spread divides by M - 1 = 2. For an even start, 2, 1 and 8 lie -5/3, -8/3 and 13/3
        // from their mean 11/3; the squares sum to 258/9, and half of that is 43/3. The comparison
        // allows for rounding, as thirds have no exact double.
        EXPECT_DOUBLE_EQ(r["variance_of_variance"].as<double>(), start % 2 == 0 ? 43.0 / 3 : 229.0 / 12) << start;
    }
}

// Block variances exist for the entries the block rule writes; with M = 300
// it skips 37, 149, 187 and 299, which the dump gives as null (empty in CSV).
TEST(CliAveraging, SkippedBlockVariancesAreNull) {
    const Json j = runOk({"--seed", "6", "--n", "8", "--m", "300", "average", "--dump", "running-variances"});
    const Json& v = j["running-variances"];
    ASSERT_EQ(v.size(), 300u);
    for (std::size_t t = 0; t < 300; ++t) {
        const bool skipped = t == 37 || t == 149 || t == 187 || t == 299;
        // Checked both ways: the four skipped entries are null and none of the others is.
        EXPECT_EQ(v[t].isNull(), skipped) << t;
        if (!skipped) {
            EXPECT_GT(v[t].as<float>(), 0.0f) << t;
        }
    }
    const Outcome csv =
        runCli({"--seed", "6", "--n", "8", "--m", "300", "average", "--dump", "running-variances", "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    // Two comment lines and the header come before entry 0.
    std::vector<std::string> rows = split(csv.out, '\n');
    // Two comment lines, the header and 300 entries make 303.
    ASSERT_GE(rows.size(), 303u);
    // With a single column a blank field is an empty line. The check of entry 36 beside it shows
    // that the gap is in its right place and no row has been dropped.
    EXPECT_EQ(rows[3 + 37], "");
    EXPECT_EQ(rows[3 + 36], v[36].text);
}

// ---- failures ----

struct Failure {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string inErr;
    std::string notInErr = {};
};

TEST(CliFailures, EachEndsWithItsStatusAndMessage) {
    // Printed with status 64, the answer to a wrong command line. The Russian texts below belong
    // to status 2, an action or start-up that failed.
    const std::string usage = "usage: estlab-cli";
    const std::string averaging = "Произошла ошибка при усреднении,измените параметры";
    const std::string tooLarge =
        "Слишком большое количество усреднений, измените параметры (произведение M*N не должно превышать 30720";
    const std::string generation = "Произошла ошибка при генерации сигнала, измените параметры";
    const std::string study = "Произошла ошибка при вычислении СКО,измените параметры";
    const std::string computeFirst = "Произведите вычисления";
    const std::string drawing = "Произошла ошибка при построении графика,измените параметры";

    std::string lines;
    for (int i = 1; i <= 30719; ++i) lines += i == 7 ? "abc\n" : "4,5\n";
    const std::string letters = writeFile("letters", lines).string();
    std::string shortText;
    // 30719 lines, one fewer than a signal needs, so the error names the first missing line,
    // 30720.
    for (int i = 1; i <= 30719; ++i) shortText += "4.5\n";
    const std::string shortFile = writeFile("short", shortText).string();
    // 30719 + 2 = 30721 lines: the error names the first line too many.
    const std::string longFile = writeFile("long", shortText + "1\n2\n").string();
    const std::string goodFile = writeFile("good", shortText + "1\n").string();
    const std::string missing = (clitest::scratchDir() / "no-such-file").string();
    // Serves twice: as a folder given in place of a signal file, and as a coefficient folder with
    // nothing in it.
    const auto emptyDir = clitest::scratchDir() / "empty";
    std::filesystem::create_directories(emptyDir);
    // Values whose sums over a run of 30720 could leave the float range.
    std::string hugeText;
    // 3e38 still fits a float, so it is refused by the bound of 1e34 and not as unreadable. At
    // that bound 30720 samples sum to about 3.07e38, just under the largest float of about 3.4e38.
    for (int i = 1; i <= 30720; ++i) hugeText += i == 5 ? "3e38\n" : "4,5\n";
    const std::string oneHuge = writeFile("one-huge", hugeText).string();
    std::string allHuge;
    for (int i = 1; i <= 30720; ++i) allHuge += "-3e38\n";
    const std::string everyHuge = writeFile("all-huge", allHuge).string();
    // Within that bound, yet the spectrum's squares and a study's spread
    // of samples of +-1e20 (period 4: bin 128) overflow.
    std::string spikes;
    // The signs run +, +, -, - and repeat, so over 512 points there are 512 / 4 = 128 periods.
    // 1e20 is below the bound for a sample, but its square, 1e40, is beyond a float.
    for (int i = 0; i < 30720; ++i) spikes += i % 4 < 2 ? "1e20\n" : "-1e20\n";
    const std::string spiky = writeFile("spiky", spikes).string();

    // Pairs lie close to the limits: 31 * 991 = 30721 is one above the size limit. Negative N and
    // M have a positive product, and even -200 * -200 = 40000 must give the averaging message and
    // not the one about size. The case with M = 1 followed by a study shows that the first failure
    // ends the run, as the study's message must not appear.
    const std::vector<Failure> cases = {
        {"unknown option", {"--frobnicate", "average"}, 64, "'--frobnicate'"},
        {"unknown action", {"--seed", "1", "frobnicate"}, 64, "'frobnicate'"},
        {"unknown kind", {"--kind", "pink", "generate"}, 64, "'pink'"},
        {"kind as the list names it", {"--kind", "Гауссов", "generate"}, 64, "--kind"},
        {"seed with letters", {"--seed", "12abc", "average"}, 64, "--seed"},
        {"negative seed", {"--seed", "-3", "average"}, 64, "--seed"},
        {"seed beyond 64 bits", {"--seed", "18446744073709551616"}, 64, "--seed"},
        {"option without its value", {"average", "--m"}, 64, "'--m' needs a value"},
        {"unknown array", {"--dump", "signal,noise"}, 64, "'noise'"},
        {"unknown format", {"--format", "xml"}, 64, "'xml'"},
        {"csv of nothing", {"--format", "csv", "average"}, 64, "--dump"},
        {"true mean not a number", {"--true-mean", "four"}, 64, "--true-mean"},
        {"coefficient folder missing", {"--coefficients", missing}, 64, "--coefficients"},
        {"signal file with letters at line 7", {"--signal", letters, "average"}, 64, "line 7:"},
        {"signal file one line short", {"--signal", shortFile}, 64, "line 30720:"},
        {"signal file one line long", {"--signal", longFile}, 64, "line 30721:"},
        {"signal file missing", {"--signal", missing}, 64, "cannot open"},
        {"signal file a folder", {"--signal", emptyDir.string()}, 64, "folder"},
        {"N not a number", {"--seed", "1", "--n", "abc", "average"}, 2, averaging},
        {"M*N above 30720", {"--n", "256", "--m", "128", "average"}, 2, tooLarge},
        {"M*N at 30721", {"--n", "31", "--m", "991", "average"}, 2, tooLarge},
        {"M = 1 stops the run", {"--m", "1", "average", "study-step"}, 2, averaging, study},
        {"correlation time without a file", {"--tau", "1", "generate"}, 2, generation},
        {"no coefficient files in the folder", {"--coefficients", emptyDir.string()}, 2, generation},
        {"loaded signal with a bad correlation time", {"--signal", goodFile, "--tau", "x"}, 2, generation},
        {"study with M not a number", {"--m", "x", "study-n"}, 2, study},
        {"study with a 16-bit overflow", {"--n", "40000", "study-step"}, 2, study},
        {"negative N", {"--n", "-4", "average"}, 2, averaging},
        {"negative M", {"--m", "-3", "average"}, 2, averaging},
        {"negative N and M within the size limit", {"--n", "-4", "--m", "-3", "average"}, 2, averaging, tooLarge},
        {"negative N and M beyond it", {"--n", "-200", "--m", "-200", "average"}, 2, averaging, tooLarge},
        {"N = 0", {"--n", "0", "average"}, 2, averaging},
        {"study against the step, negative N", {"--n", "-4", "study-step"}, 2, study},
        {"study against the step, negative M", {"--m", "-3", "study-step"}, 2, study},
        {"study against N, negative N", {"--n", "-4", "study-n"}, 2, study},
        {"study against N, N = 0", {"--n", "0", "study-n"}, 2, study},
        {"study against N, M = 0", {"--m", "0", "study-n"}, 2, study},
        {"true mean 3e38", {"--seed", "1", "--true-mean", "3e38", "average"}, 64, "--true-mean"},
        {"true mean -1,1e34", {"--seed", "1", "--true-mean", "-1,1e34", "average"}, 64, "1e34"},
        {"signal file with 3e38 on line 5", {"--signal", oneHuge, "average"}, 64, "line 5: \"3e38\" is beyond 1e34"},
        {"signal file of -3e38", {"--signal", everyHuge, "spectrum"}, 64, "line 1:"},
        {"spectrum whose squares overflow", {"--signal", spiky, "spectrum"}, 2, drawing},
        {"study against the step whose spread overflows", {"--signal", spiky, "--n", "1", "study-step"}, 2, study},
        {"study against N whose spread overflows", {"--signal", spiky, "--n", "1", "study-n"}, 2, study},
        {"half-width beyond the float range", {"--seed", "1", "--beta", "3e38", "average"}, 2, averaging},
        {"beta -1", {"--seed", "1", "--beta", "-1", "average"}, 2, averaging},
        {"beta 0", {"--seed", "1", "--beta", "0", "average"}, 2, averaging},
        {"beta -0,5 is the factor itself", {"--seed", "1", "--beta", "-0,5", "average"}, 2, averaging},
        {"averaged spectrum before an averaging", {"averaged-spectrum"}, 2, computeFirst},
        {"averaged spectrum of a new signal", {"--n", "4", "--m", "4", "average", "generate", "averaged-spectrum"},
         2, computeFirst},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = runCli(c.args);
        EXPECT_EQ(o.status, c.status);
        // Holds even where an earlier action of the run succeeded, as with the averaging before
        // the refused averaged spectrum: results are printed after the whole run or not at all.
        EXPECT_EQ(o.out, "") << "nothing on standard output";
        EXPECT_NE(o.err.find(c.inErr), std::string::npos) << o.err;
        if (!c.notInErr.empty()) {
            EXPECT_EQ(o.err.find(c.notInErr), std::string::npos) << o.err;
        }
        if (c.status == 64) {
            EXPECT_NE(o.err.find(usage), std::string::npos) << o.err;
        }
        // A failed action says how to repeat it.
        if (c.status == 2) {
            EXPECT_NE(o.err.find("--seed "), std::string::npos) << o.err;
        }
    }
}

// Large values that stay within the bound still work, and a typed beta
// above 1 stays the factor itself.
TEST(CliFailures, LargeValuesWithinTheBoundAndBetaAboveOneWork) {
    // Generating alone forms no sums over the samples, so the bound itself is accepted here; an
    // averaging of the same signal would overflow.
    const Json j = runOk({"--seed", "4", "--true-mean", "1e34", "--kind", "uniform", "generate"});
    EXPECT_EQ(j["true_mean"].as<float>(), 1e34f);
    const Json k = runOk({"--seed", "4", "--true-mean", "-1e6", "--beta", "2", "average", "study-step"});
    EXPECT_EQ(k["parameters"]["confidence_factor"].as<float>(), 2.0f);
    EXPECT_EQ(k["readouts"]["half_width"].as<float>(), k["readouts"]["sko"].as<float>() * 2.0f);
    // The samples scatter about the true mean and floats near 1e6 are 0.0625 apart, so the grand
    // mean is close to -1e6 but not equal to it.
    EXPECT_NEAR(k["readouts"]["grand_mean"].as<float>(), -1e6f, 10.0f);
}

// What stands in place of the signal file or a coefficient file and is no
// regular file, or is longer than any valid one, is refused at once and
// says why; nothing waits on a FIFO or reads a device to its end. Each run
// has a 10 s alarm.
TEST(CliFailures, NoRegularOrOverlongFilesAreRefusedAtOnce) {
    namespace fs = std::filesystem;
    const fs::path dir = clitest::scratchDir() / "unreadable";
    // Leftovers of an earlier run would make mkfifo and create_symlink fail because the names
    // exist.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = dir / "zero";
    // The device has no end and no line breaks, so a reader that did not look at the type first
    // would go on without stopping.
    fs::create_symlink("/dev/zero", zero);
    const fs::path folder = dir / "folder";
    fs::create_directories(folder);
    // One blank-padded number of 4097 characters among valid lines.
    std::string text;
    // 4096 blanks and the digit make 4097 characters, one above the limit. The value itself would
    // be a valid 1, so the length alone is the reason to refuse.
    for (int i = 1; i <= 30720; ++i) text += i == 3 ? std::string(4096, ' ') + "1\n" : "1\n";
    const fs::path longLine = writeFile("long-line", text);
    // Valid numbers, then more blank lines than the largest valid file holds.
    std::string numbers;
    for (int i = 1; i <= 30720; ++i) numbers += "1\n";
    // Creates the file empty to get its path; the content is written below in blocks.
    const fs::path oversized = writeFile("oversized", "");
    {
        std::ofstream out(oversized, std::ios::binary);
        out << numbers;
        const std::string blanks(1 << 20, '\n');
        // 121 blocks of 1048576 bytes are 126877696, above the limit of 125890563 by themselves.
        // With 120 blocks the file, its 61440 bytes of numbers included, would have 125890560
        // bytes and still be within it.
        for (int i = 0; i < 121; ++i) out << blanks;
    }

    // The same object is tried in both places. The reasons differ in the size limit, which is
    // smaller for a coefficient file, and in the line number expected for the signal.
    struct Case {
        const char* name;
        fs::path path;
        std::string signalReason;  // after "--signal: "
        std::string coefficientReason;
    };
    const std::vector<Case> cases = {
        {"a FIFO", fifo, "it is a FIFO, not a regular file", "it is a FIFO, not a regular file"},
        {"a link to /dev/zero", zero, "it is a device, not a regular file", "it is a device, not a regular file"},
        {"a folder", folder, "it is a folder", "it is a folder"},
        {"a line of 4097 characters", longLine, "line 3: a line longer than 4096 characters",
         "a line longer than 4096 characters"},
        {"more than the largest valid file", oversized, "more than the 125890563 of the longest valid file",
         "more than the 4110297 of the longest valid file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A steady clock, so that a change of the system time cannot upset the measurement.
        const auto started = std::chrono::steady_clock::now();
        const Outcome o = runCli({"--seed", "1", "--signal", c.path.string(), "average"}, 10);
        // Well below the alarm, so a run that hangs and is killed is told apart from one that
        // refuses at once.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 2.0);
        EXPECT_EQ(o.status, 64);
        EXPECT_NE(o.err.find("--signal: "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.signalReason), std::string::npos) << o.err;

        // The same in place of the coefficient file of the start-up.
        const fs::path coefficients = dir / "coefficients";
        // Built anew for each case, as the entry "10" is a folder, a file or a link in turn.
        fs::remove_all(coefficients);
        fs::create_directories(coefficients);
        // The file test uses symlink_status, which does not follow links, so the link to /dev/zero
        // counts as no regular file. It and the FIFO are linked to and not copied, since copying
        // would read them.
        if (fs::is_directory(c.path)) {
            fs::create_directories(coefficients / "10");
        } else if (fs::is_regular_file(fs::symlink_status(c.path))) {
            fs::copy_file(c.path, coefficients / "10");
        } else {
            fs::create_symlink(c.path, coefficients / "10");
        }
        const auto again = std::chrono::steady_clock::now();
        const Outcome g = runCli({"--seed", "1", "--coefficients", coefficients.string(), "average"}, 10);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count(), 2.0);
        // The signal file is judged with the command line and gives 64; a coefficient file is read
        // by the start-up, whose failure is status 2 with the generation message first.
        EXPECT_EQ(g.status, 2);
        EXPECT_NE(g.err.find("Произошла ошибка при генерации сигнала, измените параметры\n"
                             "estlab-cli: start-up failed ("),
                  std::string::npos)
            << g.err;
        EXPECT_NE(g.err.find("coefficient file '" + (coefficients / "10").string() + "': "), std::string::npos)
            << g.err;
        EXPECT_NE(g.err.find(c.coefficientReason), std::string::npos) << g.err;
    }
}

// A copy of the tool without its coefficient files names the folders it
// looked in.
TEST(CliFailures, MissingCoefficientFilesNameTheFoldersSearched) {
    namespace fs = std::filesystem;
    // The tool is copied to a folder that has no coefficient files next to it, nor in the data
    // folder relative to it.
    const fs::path dir = clitest::scratchDir() / "copied" / "bin";
    fs::create_directories(dir);
    const fs::path copy = dir / "estlab-cli";
    fs::copy_file(ESTLAB_CLI_PATH, copy, fs::copy_options::overwrite_existing);
    const fs::path installed = ESTLAB_INSTALLED_DATADIR;
    // The copy would find installed files and start normally, so there would be no message to
    // check.
    if (fs::exists(installed / "10")) GTEST_SKIP() << "coefficient files are installed in " << installed;

    // The child sends standard error to a file and standard output to /dev/null, then becomes the
    // copied tool. The alarm survives exec, so a hanging tool is ended by a signal and fails the
    // WIFEXITED check. If exec fails, the child leaves with 127 and not the expected 2.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const fs::path errPath = clitest::scratchFile("copied-err");
    if (child == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(err, 2);
        ::dup2(out, 1);
        ::alarm(10);
        ::execl(copy.c_str(), copy.c_str(), "--seed", "1", "average", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string err = clitest::readAll(errPath);
    // The second line and what follows. Without a newline, npos + 1 wraps to 0 and the whole text
    // is taken.
    const std::string second = err.substr(err.find('\n') + 1);
    EXPECT_TRUE(second.starts_with("estlab-cli: start-up failed (")) << err;
    // The folders are listed in the order searched: beside the tool, the data folder relative to
    // the parent of its folder, then the installed one.
    EXPECT_NE(second.find("no coefficient files in the folders searched: '" + dir.string() + "', '" +
                          (dir.parent_path() / ESTLAB_RELATIVE_DATADIR).string() + "', '" + installed.string() + "'"),
              std::string::npos)
        << err;
    EXPECT_NE(second.find("--seed 1\n"), std::string::npos) << err;
}

// Arguments echoed in messages are cut to 40 characters, and bytes that are
// no printable UTF-8 are written as \xNN; Russian text stays.
TEST(CliFailures, EchoedArgumentsAreShortAndPrintable) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string echoed;  // what the message quotes
    };
    // Long enough to flood a terminal if echoed whole, but still under the 128 KiB Linux allows
    // for a single argument.
    const std::string longAction(130000, 'x');
    std::string russian;  // 41 two-byte letters, shown as 40 and "..."
    for (int i = 0; i < 41; ++i) russian += "ж";
    // Each letter takes two bytes in UTF-8, so 40 letters are 80 bytes. The cut counts characters;
    // counting bytes would show 20 letters.
    const std::string shownRussian = russian.substr(0, 80) + "...";
    // The dashes of an option count towards the 40 characters, which leaves 38 for its name. Text
    // that is cut gets "..." inside the quotes, while a whole argument gets none.
    const std::vector<Case> cases = {
        {"a long unknown action", {longAction}, "'" + std::string(40, 'x') + "...'"},
        {"a long unknown option", {"--" + longAction}, "'--" + std::string(38, 'x') + "...'"},
        {"bytes of a binary file", {"--kind", std::string("ab\x9f\x01\x7f\xff\tc")}, "'ab\\x9f\\x01\\x7f\\xff\\x09c'"},
        {"UTF-8 cut in its middle", {"--format", "\xd0\xb0\xd0"}, "'а\\xd0'"},
        {"Russian text", {"выборка"}, "'выборка'"},
        {"41 Russian letters", {"--dump", russian}, "'" + shownRussian + "'"},
        {"a long seed", {"--seed", std::string(200, '7') + "x"}, "'" + std::string(40, '7') + "...'"},
        {"a long true mean", {"--true-mean", std::string(100, '9')}, "'" + std::string(40, '9') + "...'"},
        // Characters that print as nothing or as a space are named.
        {"a byte-order mark", {"--kind", "\xEF\xBB\xBFgauss"}, "'\\ufeffgauss'"},
        {"a no-break space", {"--format", "json\xC2\xA0"}, "'json\\u00a0'"},
        {"a zero-width space", {"--dump", "sig\xE2\x80\x8Bnal"}, "'sig\\u200bnal'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = runCli(c.args);
        EXPECT_EQ(o.status, 64);
        const std::string first = o.err.substr(0, o.err.find('\n'));
        // Much more than 40 shown characters with their escapes need, but far less than the
        // longest argument tried.
        EXPECT_LT(first.size(), 300u) << first;
        // Read as unsigned, so the bytes of Russian letters, 0x80 and above, pass. Control
        // characters and DEL do not, since they must have been written out as escapes.
        for (unsigned char ch : first) EXPECT_TRUE(ch >= 0x20 && ch != 0x7f) << first;
        EXPECT_NE(first.find(c.echoed), std::string::npos) << first;
    }
}

// The program's fixed message stays the first line of a refusal; the second
// names the option, the value and the rule.
TEST(CliFailures, TheSecondLineNamesTheOptionTheValueAndTheRule) {
    // message is the whole first line; reason is a part of the second.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
        std::string reason;
    };
    const std::string averaging = "Произошла ошибка при усреднении,измените параметры";
    const std::string study = "Произошла ошибка при вычислении СКО,измените параметры";
    // Other parameters are chosen so that just the rule in question is broken. M = 2050 comes with
    // N = 1, for instance, because with the default N = 16 the product of 32800 would break the
    // size limit as well.
    const std::vector<Case> cases = {
        {"M of 1", {"--m", "1", "average"}, averaging, "--m '1': M must be at least 2"},
        {"M above 2049", {"--n", "1", "--m", "2050", "average"}, averaging, "--m '2050': M must be at most 2049"},
        {"M*N above 30720",
         {"--n", "256", "--m", "128", "average"},
         "Слишком большое количество усреднений, измените параметры (произведение M*N не должно превышать 30720",
         "--n '256' and --m '128': M*N = 32768 is above 30720"},
        {"N of the study above 30721", {"--n", "30722", "--m", "2", "study-n"}, study,
         "--n '30722': the study against N holds at most 30721 points"},
        {"M of the study above 2049", {"--m", "2050", "study-step"}, study, "--m '2050': M must be at most 2049"},
        {"a true mean whose sums overflow", {"--true-mean", "1e34", "average"}, averaging,
         "--true-mean '1e34': a sum or square of the samples"},
        {"a negative step", {"--step", "-1", "average"}, averaging, "--step '-1': the step must not be negative"},
        {"beta of zero", {"--beta", "0", "average"}, averaging,
         "--beta '0': the confidence probability must be above 0"},
        {"N no number", {"--n", "abc", "average"}, averaging, "--n 'abc': not a whole number"},
        {"the averaged spectrum first", {"averaged-spectrum"}, "Произведите вычисления",
         "averaged-spectrum needs an average of the signal now generated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = runCli(plus({"--seed", "1"}, c.args));
        EXPECT_EQ(o.status, 2);
        ASSERT_EQ(o.err.substr(0, o.err.find('\n')), c.message) << o.err;
        const std::string second = o.err.substr(o.err.find('\n') + 1);
        EXPECT_TRUE(second.starts_with("estlab-cli: ")) << o.err;
        // Searched in the second line alone, so a reason printed further down does not count.
        EXPECT_NE(second.substr(0, second.find('\n')).find(c.reason), std::string::npos) << o.err;
    }
}

// Whole messages of what the command line got wrong: a flag given a value,
// a correlation time that is no number, a folder for a journal. Each names
// the option, its text or the file.
TEST(CliFailures, MessagesNameTheOptionTheTextOrTheFile) {
    // A valid signal, so that the correlation time is the one thing left to fail in the run that
    // loads it.
    std::string text;
    for (int i = 0; i < 30720; ++i) text += "4,5\n";
    const std::string signal = writeFile("tau-signal", text).string();
    const std::string generation = "Произошла ошибка при генерации сигнала, измените параметры\n";
    const std::string notTau = "--tau 'abc': not a whole number from -32768 to 32767";
    // Taken from the tool's own source, so a change of the usage line needs no change here.
    const std::string usage = "\n" + cli::UsageLine() + "\n";
    const std::string folder = clitest::scratchDir().string() + "/";
    // err is compared from the start of standard error. Where the run has no --seed the expected
    // text stops before the seed, which differs from run to run.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // all of standard error, but the clock's seed
    };
    const std::vector<Case> cases = {
        {{"--help=1"}, 64, "estlab-cli: option '--help' takes no value" + usage},
        {{"--help="}, 64, "estlab-cli: option '--help' takes no value" + usage},
        {{"-h=1"}, 64, "estlab-cli: option '-h' takes no value" + usage},
        {{"--version=2"}, 64, "estlab-cli: option '--version' takes no value" + usage},
        {{"--helpme"}, 64, "estlab-cli: unknown option '--helpme'" + usage},
        {{"--signal", signal, "--tau", "abc", "average"}, 2, generation + "estlab-cli: start-up failed (" + notTau + ")"},
        {{"--seed", "1", "--tau", "abc", "generate"}, 2,
         generation + "estlab-cli: generate failed (" + notTau + "); the run used --seed 1\n"},
        {{"--open", "/"}, 64, "estlab-cli: --open: /: it is a folder" + usage},
        {{"--open", folder}, 64, "estlab-cli: --open: " + folder + ": it is a folder" + usage},
        {{"--open", folder + "."}, 64, "estlab-cli: --open: " + folder + ".: it is a folder" + usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const Outcome o = runCli(c.args);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err.substr(0, c.err.size()), c.err) << o.err;
        // A refused command line starts no run, so there is no seed in the message and the whole
        // text can be compared.
        if (c.status == 64) {
            EXPECT_EQ(o.err, c.err);
        }
    }
}

// The actions' studies read at most what a replay of their journal reads,
// unless --unbounded is given: beyond it the run is refused before anything
// runs, naming the samples, the bound, the time and the option.
TEST(CliStudies, StudiesBeyondTheReplaysBoundAskForUnbounded) {
    const std::string usage = "\n" + cli::UsageLine() + "\n";
    const std::string beyond = " a run's studies read unless --unbounded is given; that takes about ";
    const std::string saved = (clitest::scratchDir() / "beyond.estlab").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // all of standard error
    };
    // The bound is 2^32 = 4294967296 samples. A study against N reads M * (1 + 2 + ... + N), so N
    // = 2048 gives 2049 * 2098176 = 4299162624, just beyond. A study against the step reads 32 * M
    // * N, here 2148466656; two in one run add up to 4296933312, which is why the count is kept
    // over all studies and not for each alone.
    const std::vector<Case> cases = {
        // 2049 * (2047 * 2048 / 2) = 4294966272, 1024 below the bound.
        {{"--n", "2047", "--m", "2049", "study-n"}, 0, ""},
        {{"--n", "2048", "--m", "2049", "study-n", "--save", saved}, 64,
         "estlab-cli: study-n with --n '2048' and --m '2049' reads 4299162624 samples, more than the 4294967296" +
             beyond + "1 s (under 1 s where the sums run on AVX-512): give --unbounded to run it" + usage},
        {{"--n", "30000", "--m", "2049", "study-n"}, 64,
         "estlab-cli: study-n with --n '30000' and --m '2049' reads 922080735000 samples, more than the 4294967296" +
             beyond + "5 min (37 s where the sums run on AVX-512): give --unbounded to run it" + usage},
        // 32 passes of 2049 * 32767 each: one such study is within, two are not.
        {{"--n", "32767", "--m", "2049", "study-step"}, 0, ""},
        {{"--n", "32767", "--m", "2049", "study-step", "average", "study-step"}, 64,
         "estlab-cli: study-step with --n '32767' and --m '2049' read 4296933312 samples in all, more than the "
         "4294967296" +
             beyond + "1 s (under 1 s where the sums run on AVX-512): give --unbounded to run it" + usage},
        {{"--n", "2048", "--m", "2049", "study-n", "--unbounded"}, 0, ""},
        // A study its texts fail reads nothing: it fails with its message.
        {{"--n", "30722", "--m", "2049", "study-n"}, 2,
         "Произошла ошибка при вычислении СКО,измените параметры\nestlab-cli: study-n failed (--n '30722': the study "
         "against N holds at most 30721 points); the run used --seed 1\n"},
        {{"--unbounded=yes", "study-n"}, 64, "estlab-cli: option '--unbounded' takes no value" + usage},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        const auto started = std::chrono::steady_clock::now();
        // Runs near the bound do read their samples in full, so they get a longer limit than the
        // refusals, which are timed below.
        const Outcome o = runCli(plus({"--seed", "1"}, c.args), 120);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(o.err, c.err);
        if (c.status != 0) {
            EXPECT_EQ(o.out, "");
            // Refused before anything ran.
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 2.0);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(saved)) << "a refused run saves no journal";
    // The key command takes its own set of options, so an option that is valid for a run is still
    // refused there, with the reason.
    const Outcome key = runCli({"key", "--variants", "1", "--unbounded"});
    EXPECT_EQ(key.status, 64);
    EXPECT_EQ(key.err,
              "estlab-cli: --unbounded is not for key: the key is of the variants of --variants, each starting as "
              "`estlab --variant K` does" + usage);
}

// A study against N of more points than its results hold is refused before
// its first pass, not after all of them.
TEST(CliFailures, AStudyBeyondItsResultsIsRefusedAtOnce) {
    const auto started = std::chrono::steady_clock::now();
    // Carried out, this study would read about 1.1e12 samples. It ends with 2 and not with the 64
    // of the bound on samples, because the rule on the number of points is checked first.
    const Outcome o = runCli({"--seed", "1", "--n", "32767", "--m", "2049", "study-n"}, 30);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 2.0);
    EXPECT_EQ(o.status, 2) << o.err;
    // 30721 points are still held.
    const Json j = runOk({"--seed", "1", "--n", "30721", "--m", "1", "study-n"});
    EXPECT_EQ(j["random"][0]["draws"].size(), 30721u);
}

// A read error inside a file is a bad file, named, not a crash.
TEST(CliFailures, AReadErrorNamesTheFile) {
    namespace fs = std::filesystem;
    // On Linux this path opens like a regular file, but reading at its start fails, as nothing is
    // mapped at address 0. The error thus comes from the read and not from the open.
    const Outcome o = runCli({"--seed", "1", "--signal", "/proc/self/mem", "average"}, 10);
    EXPECT_EQ(o.status, 64) << o.err;
    EXPECT_NE(o.err.find("--signal: '/proc/self/mem': line 1: the file could not be read"), std::string::npos)
        << o.err;

    const fs::path dir = clitest::scratchDir() / "unreadable-coefficients";
    fs::create_directories(dir);
    // Removes a link left by an earlier run, the link itself and not what it points to; otherwise
    // create_symlink would fail.
    fs::remove(dir / "10");
    fs::create_symlink("/proc/self/mem", dir / "10");
    const Outcome g = runCli({"--seed", "1", "--coefficients", dir.string(), "average"}, 10);
    EXPECT_EQ(g.status, 2) << g.err;
    EXPECT_NE(g.err.find("coefficient file '" + (dir / "10").string() + "': line 1: the file could not be read"),
              std::string::npos)
        << g.err;
}

// Every action runs on a 128 KB stack: large buffers live on the heap.
TEST(CliStudies, EveryActionRunsOnASmallStack) {
    clitest::Setting small;
    // A large buffer placed on the stack would overflow it and end the process by a signal, which
    // shows as a status other than 0.
    small.stackBytes = 128 * 1024;
    const Outcome o = clitest::runProgram(ESTLAB_CLI_PATH,
                                          {"--seed", "1", "--n", "64", "--m", "64", "generate", "average",
                                           "study-step", "study-n", "spectrum", "averaged-spectrum"},
                                          60, small);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NO_THROW(parseJson(o.out));
}

// The key refuses exactly what the averaging on the bench refuses, so
// every key printed can be reproduced.
TEST(CliKeyAndBench, TheKeyRefusesWhatTheAveragingRefuses) {
    // Values on both sides of each limit: M = 2049 and 2050, N * M = 15 * 2048 = 256 * 120 = 30720
    // and 256 * 121 = 30976, M = 1 and 2, step -1 and 0, beta 0 and a tiny distance below 1.
    const std::vector<std::vector<std::string>> cases = {
        {"--n", "1", "--m", "2049"}, {"--n", "1", "--m", "2050"}, {"--n", "15", "--m", "2048"},
        {"--m", "1"},                {"--m", "2"},                {"--n", "0"},
        {"--n", "256", "--m", "120"}, {"--n", "256", "--m", "121"}, {"--step", "-1"},
        {"--step", "0"},             {"--beta", "0"},             {"--beta", "-0,5"},
        {"--beta", "2"},             {"--beta", "0,99999999"},
    };
    for (const auto& params : cases) {
        std::string name;
        for (const std::string& p : params) name += p + " ";
        SCOPED_TRACE(name);
        const Outcome bench = runCli(plus(plus({"--variant", "1"}, params), {"average"}));
        const Outcome key = runCli(plus({"key", "--variants", "1"}, params));
        // Any other status would mean that the averaging was not judged at all, and the comparison
        // below would prove nothing.
        ASSERT_TRUE(bench.status == 0 || bench.status == 2) << bench.err;
        // The two commands report the same refusal differently: a failed averaging ends with 2,
        // while for the key the parameters are part of a wrong command line, 64.
        EXPECT_EQ(key.status, bench.status == 0 ? 0 : 64) << key.err << bench.err;
    }
}

// A typed probability just below 1 gets its quantile, though it rounds to
// 1 as a float; the fixed values stay.
TEST(CliAveraging, ABetaJustBelowOneGetsItsQuantile) {
    // Floats just below 1 are about 6e-8 apart, so 0.99999999 becomes 1.0f, and a typed 1 gives
    // the factor 1. The quantile must therefore come from the value before rounding: about 5.73
    // for a two-sided probability of 1 - 1e-8. Where lo equals hi the factor is pinned exactly.
    const struct {
        const char* beta;
        float lo, hi;
    } cases[] = {{"0,99999999", 5.7f, 5.75f}, {"0.99999999", 5.7f, 5.75f}, {"0,8", 1.282f, 1.282f},
                 {"0,9", 1.643f, 1.643f},     {"0,98", 2.325f, 2.325f},     {"1", 1.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beta);
        const Json j = runOk({"--seed", "1", "--beta", c.beta, "average"});
        const float factor = j["parameters"]["confidence_factor"].as<float>();
        EXPECT_GE(factor, c.lo);
        EXPECT_LE(factor, c.hi);
        EXPECT_EQ(j["readouts"]["half_width"].as<float>(), j["readouts"]["sko"].as<float>() * factor);
    }
}

TEST(CliFailures, ExactlyTheLimitIsAccepted) {
    // 256 * 120 = 30720, the largest product allowed; the cases with 30721 above are refused.
    const Json j = runOk({"--seed", "3", "--n", "256", "--m", "120", "average"});
    EXPECT_FALSE(j["readouts"].isNull());
}

// ---- help ----

TEST(CliHelp, ExplainsEveryOptionActionAndArrayWithAnExample) {
    const Outcome o = runCli({"--help"});
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    // "--n " and "--m " carry a blank so that a longer option beginning with the same letter
    // cannot stand in for them.
    for (const char* option : {"--seed", "--kind", "--tau", "--n ", "--m ", "--step", "--beta", "--true-mean",
                               "--signal", "--coefficients", "--dump", "--format", "--unbounded", "--help", "--version"}) {
        EXPECT_NE(o.out.find(option), std::string::npos) << option;
    }
    for (cli::Action a : cli::AllActions()) {
        // The line start, the indent and the blank after the name make this match an entry of the
        // list. "average" is thus not found by way of "averaged-spectrum" or a sentence that
        // mentions it.
        EXPECT_NE(o.out.find("\n  " + std::string(cli::ActionName(a)) + " "), std::string::npos) << cli::ActionName(a);
    }
    for (cli::Dump d : cli::AllDumps()) EXPECT_NE(o.out.find(cli::DumpName(d)), std::string::npos) << cli::DumpName(d);

    // The example runs as shown.
    const std::string intro = "Example:\n  estlab-cli ";
    const std::size_t at = o.out.find(intro);
    ASSERT_NE(at, std::string::npos);
    const std::size_t start = at + intro.size();
    // Takes the rest of that line and splits it at single blanks, with no shell quoting, so the
    // example in the help must do without quotes and double blanks.
    const std::vector<std::string> args = split(o.out.substr(start, o.out.find('\n', start) - start), ' ');
    const Outcome example = runCli(args);
    EXPECT_EQ(example.status, 0) << example.err;
    EXPECT_NO_THROW(parseJson(example.out));
}

// The manual page is written by hand after the help: every option the help
// names (and every action) must be on it too. The page's roff escapes
// ("\-", "\fB") are read as the text they stand for.
TEST(CliHelp, TheManualPageNamesEveryOptionTheHelpNames) {
    std::ifstream in(ESTLAB_CLI_MANUAL_PAGE, std::ios::binary);
    ASSERT_TRUE(in) << ESTLAB_CLI_MANUAL_PAGE;
    // The extra parentheses keep this from being parsed as the declaration of a function.
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\\' && i + 1 < page.size() && page[i + 1] == '-') {
            text += '-';
            ++i;
        } else if (page[i] == '\\' && i + 2 < page.size() && page[i + 1] == 'f') {
            // Skips "f" and the font letter; the loop's own step passes the backslash.
            // "\fB--seed\fR" thus becomes "--seed".
            i += 2;
        } else {
            text += page[i];
        }
    }
    // The cast is needed because std::isalnum is undefined for negative values, which bytes above
    // 0x7f have where char is signed.
    auto isNamePart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
    // Each "-x" or "--name" of a text, as a whole word.
    auto optionsIn = [&](const std::string& t) {
        std::set<std::string> found;
        for (std::size_t i = 0; i < t.size(); ++i) {
            // A dash that follows a letter, digit or dash is inside a word, as in "running-means",
            // and begins no option.
            if (t[i] != '-' || (i > 0 && isNamePart(t[i - 1]))) continue;
            std::size_t j = i + 1;
            if (j < t.size() && t[j] == '-') ++j;
            // A lower-case letter must follow the dashes, which leaves out negative numbers such
            // as "-1" and dashes standing alone.
            if (j >= t.size() || !std::islower(static_cast<unsigned char>(t[j]))) continue;
            while (j < t.size() && isNamePart(t[j])) ++j;
            found.insert(t.substr(i, j - i));
            // j is at the first character that is no part of a name, so it is no dash either; the
            // loop's step may pass it without missing an option.
            i = j;
        }
        return found;
    };
    const std::set<std::string> helpOptions = optionsIn(cli::HelpText());
    const std::set<std::string> pageOptions = optionsIn(text);
    // The help names its options; a few of them at least, or the reading is wrong.
    for (const char* known : {"--seed", "--open", "--variants", "--unbounded", "-h"}) {
        EXPECT_TRUE(helpOptions.count(known)) << known;
    }
    // Checked in one direction: the page may name more than the help does.
    for (const std::string& option : helpOptions) EXPECT_TRUE(pageOptions.count(option)) << option << " is not on the manual page";
    for (cli::Action a : cli::AllActions()) {
        EXPECT_NE(text.find(std::string(cli::ActionName(a))), std::string::npos) << cli::ActionName(a);
    }
}

// The defaults are the bench's start-up texts (core/benchlists.h), in the
// options and in the help that names them.
TEST(CliHelp, NamesTheDefaultsTheOptionsTake) {
    // Parsed in this process with a lone action, so the parameter texts hold nothing but their
    // defaults.
    const cli::Options o = cli::ParseOptions({"average"});
    EXPECT_EQ(o.nText, DefaultNText);
    EXPECT_EQ(o.mText, DefaultMText);
    EXPECT_EQ(o.stepText, DefaultStepText);
    EXPECT_EQ(o.betaText, DefaultBetaText);
    EXPECT_EQ(o.tauText, DefaultTauText);
    EXPECT_EQ(o.kindText, DefaultKindText);
    EXPECT_EQ(cli::ParseOptions({"--kind", "gauss", "generate"}).kindText, DefaultKindText) << "gauss (default)";

    const std::string help = cli::HelpText();
    // The texts are matched with their column spacing and line breaks, so a new layout of the help
    // has to be repeated here. The last entry is wrapped in std::string because the elements of
    // the list must share one type.
    for (const std::string& named :
         {"--tau T            correlation time, default " + std::string(DefaultTauText) + " (",
          "--n N              samples per realization, default " + std::string(DefaultNText) + ":",
          "--m M              number of realizations, default " + std::string(DefaultMText) + ":",
          "--step S           step between samples, default " + std::string(DefaultStepText) + ":",
          "--beta B           confidence probability, default " + std::string(DefaultBetaText) + ":",
          "signal is made with " + std::string(StartUpCorrelationTimeText) + ", as the program opens",
          "(defaults " + std::string(DefaultNText) + ", " + DefaultMText + ", " + DefaultStepText + ", " +
              DefaultBetaText + ";\n--tau " + DefaultTauText + ").",
          "when --tau is " + std::string(StartUpCorrelationTimeText) + " (the bench\n                       opens with " +
              StartUpCorrelationTimeText + ");",
          std::string("gauss (default)")}) {
        EXPECT_NE(help.find(named), std::string::npos) << named;
    }
    // The help is made from a text with placeholders for the defaults; one left over would mean
    // that its name was not replaced.
    EXPECT_EQ(help.find("{default-"), std::string::npos);
    EXPECT_EQ(help.find("{start-up-"), std::string::npos);
}

}  // namespace
