// SPDX-License-Identifier: GPL-3.0-or-later
// estlab-cli's journals run as a process: --save and --open (a saved run
// opened again prints what the run printed), the journals it refuses, and
// mark judging students' journals against the key.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/benchmodel.h"
#include "core/journalfile.h"
#include "core/markingprofile.h"
#include "core/replay.h"
#include "tests/core/labjournal.h"
#include "tests/cli/json.h"
#include "tests/cli/process.h"

using namespace estlab;
using clitest::Json;
using clitest::Outcome;
using clitest::parseJson;
using clitest::runCli;
namespace fs = std::filesystem;

namespace {

const std::string AllDumps =
    "signal,averaged,estimates,running-means,process-histogram,estimate-histogram,running-variances,study,"
    "spectrum,averaged-spectrum";

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += a + " ";
    return text;
}

fs::path writeFile(const std::string& stem, const std::string& text) {
    const fs::path path = clitest::scratchFile(stem);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A journal saved by a run of `args` (the run must succeed).
fs::path saved(const std::string& stem, const std::vector<std::string>& args) {
    const fs::path path = clitest::scratchFile(stem + ".estlab");
    const Outcome o = runCli(plus(args, {"--save", path.string()}));
    if (o.status != 0) throw std::runtime_error(joined(args) + ": exit " + std::to_string(o.status) + ": " + o.err);
    return path;
}

std::vector<std::string> lines(const std::string& text, char end = '\n') {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t at = text.find(end, start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

// ---- --save and --open ----

// What a run prints, its journal opened again prints byte for byte: the
// seed and true mean of its start, every averaging's and study's draws,
// the last read-outs, and the arrays (the spectra as each display drew them).
TEST(CliJournal, ASavedRunOpenedAgainPrintsWhatTheRunPrinted) {
    const std::vector<std::vector<std::string>> runs = {
        {"--seed", "5", "average"},
        {"--variant", "7", "--n", "8", "--m", "128", "average", "study-step", "spectrum", "averaged-spectrum",
         "generate", "average", "study-n"},
        {"--seed", "31", "--kind", "uniform", "--tau", "30", "generate", "average", "average"},
        // The spectrum of the first signal, though a later generation
        // replaced it.
        {"--seed", "12", "--n", "4", "--m", "64", "--step", "3", "--beta", "0,98", "spectrum", "generate",
         "average", "averaged-spectrum", "study-n"},
        {"--seed", "2024", "--tau", "100", "--kind", "flicker", "generate", "study-step"},
        {"--seed", "8"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(joined(run));
        for (const auto& output : std::vector<std::vector<std::string>>{{}, {"--dump", AllDumps},
                                                                         {"--dump", "study,estimates", "--format", "csv"}}) {
            const Outcome direct = runCli(plus(run, output));
            ASSERT_EQ(direct.status, 0) << direct.err;
            const fs::path journal = saved("run", plus(run, output));
            const Outcome opened = runCli(plus({"--open", journal.string()}, output));
            ASSERT_EQ(opened.status, 0) << opened.err;
            EXPECT_EQ(opened.err, "");
            EXPECT_EQ(opened.out, direct.out) << joined(output);
        }
    }
}

// The journal holds what the bench did, as the program writes it, and
// replays on the core's own bench.
TEST(CliJournal, TheSavedJournalIsTheBenchsOwn) {
    const fs::path path = saved("own", {"--variant", "9", "--m", "64", "--beta", "0,98", "average", "study-n"});
    const Journal journal = ReadJournalFile(path);
    EXPECT_EQ(journal.start.seed, 9u);
    EXPECT_EQ(journal.start.variant, std::optional<int>(9));
    EXPECT_EQ(journal.start.program.rfind("estlab-cli ", 0), 0u) << journal.start.program;

    auto state = std::make_unique<ExperimentState>();
    BenchModel bench(*state, ESTLAB_DATA_DIR);
    bench.startUp(9, 9);
    bench.setText(BenchListId::N, "16");
    bench.setText(BenchListId::M, "64");
    bench.setText(BenchListId::Step, "1");
    bench.setText(BenchListId::Beta, "0,98");
    bench.average();
    bench.chooseTask(TaskSkoVsN);
    bench.study();
    EXPECT_EQ(journal.entries, bench.journal().entries);

    auto again = std::make_unique<ExperimentState>();
    BenchModel replayed(*again, ESTLAB_DATA_DIR);
    EXPECT_FALSE(Replay(replayed, journal));
}

// Texts given with --open are set before the actions; the others stay as
// the replayed bench shows them. The continued journal (--save) opens to
// the same output.
TEST(CliJournal, OpenedJournalsGoOnWithTheBenchsTexts) {
    const fs::path first = saved("first", {"--seed", "9", "--m", "128", "--step", "4", "average"});
    const fs::path continued = clitest::scratchFile("continued.estlab");
    const Outcome o = runCli({"--open", first.string(), "--n", "32", "average", "--save", continued.string()});
    ASSERT_EQ(o.status, 0) << o.err;
    const Json j = parseJson(o.out);
    EXPECT_EQ(j["parameters"]["N"].as<int>(), 32);
    EXPECT_EQ(j["parameters"]["M"].as<int>(), 128) << "kept from the journal";
    EXPECT_EQ(j["parameters"]["step"].as<int>(), 4) << "kept from the journal";
    ASSERT_EQ(j["random"].size(), 2u);

    // The same presses on the core's bench.
    auto state = std::make_unique<ExperimentState>();
    BenchModel bench(*state, ESTLAB_DATA_DIR);
    bench.startUp(9);
    bench.setText(BenchListId::M, "128");
    bench.setText(BenchListId::Step, "4");
    bench.average();
    bench.setText(BenchListId::N, "32");
    bench.average();
    EXPECT_EQ(j["random"][1]["draws"][0].as<float>(), bench.journal().entries.back().draws[0]);
    EXPECT_EQ(j["readouts"]["grand_mean"].as<float>(), state->GrandMean);
    EXPECT_EQ(j["readouts"]["sko"].as<float>(), state->EstimateSko);

    const Journal a = ReadJournalFile(first);
    const Journal b = ReadJournalFile(continued);
    ASSERT_GT(b.entries.size(), a.entries.size());
    EXPECT_TRUE(std::equal(a.entries.begin(), a.entries.end(), b.entries.begin()));
    const Outcome reopened = runCli({"--open", continued.string()});
    ASSERT_EQ(reopened.status, 0) << reopened.err;
    EXPECT_EQ(reopened.out, o.out);
}

// The example of README.md ("Journals"), typed by hand: variant 5, 0,98
// chosen, an averaging, the intervals' display. It opens to what the
// companion prints for the same presses, also as an editor may keep it
// (a byte-order mark, CR LF, blanks, keys in another order, a trailing
// empty line).
TEST(CliJournal, TheReadmesExampleOpensAsTheSamePresses) {
    const std::string example =
        "{\"estlab\":\"journal\",\"format\":1,\"program\":\"estlab 3.2.0\",\"seed\":5,\"variant\":5,"
        "\"trueMean\":3.6287117}\n"
        "{\"do\":\"choose\",\"list\":\"ComBeta\",\"text\":\"0,98\"}\n"
        "{\"do\":\"average\",\"draws\":[0.12249261],\"readouts\":{\"mean\":4.3083744,\"sko\":7.9740367,"
        "\"halfWidth\":18.539637,\"variance\":100.31556829484458,\"varianceOfVariance\":7386.8201614060745}}\n"
        "{\"do\":\"display\",\"display\":\"OptTrust\"}\n";
    const std::string edited =
        "\xEF\xBB\xBF{ \"trueMean\": 3.6287117, \"estlab\": \"journal\", \"format\": 1, \"seed\": 5, \"variant\": 5, "
        "\"program\": \"estlab 3.2.0\" }\r\n"
        "{\"text\":\"0,98\",\"do\":\"choose\",\"list\":\"ComBeta\"}\r\n"
        "{\"do\":\"average\",\"readouts\":{\"varianceOfVariance\":7386.8201614060745,\"mean\":4.3083744,"
        "\"sko\":7.9740367,\"halfWidth\":18.539637,\"variance\":100.31556829484458},\"draws\":[ 0.12249261 ]}\r\n"
        "{\"do\":\"display\",\"display\":\"OptTrust\"}\r\n\r\n";
    const Outcome direct = runCli({"--variant", "5", "--beta", "0,98", "average"});
    ASSERT_EQ(direct.status, 0) << direct.err;
    for (const std::string& text : {example, edited}) {
        const Outcome o = runCli({"--open", writeFile("readme", text).string()});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, direct.out);
    }
    const Json j = parseJson(direct.out);
    EXPECT_EQ(j["true_mean"].text, "3.6287117");
    EXPECT_EQ(j["readouts"]["half_width"].as<float>(), 18.539637f);
}

// A journal that cannot be read, or replays differently, is refused with
// the usage status, its file and line, and nothing on standard output.
TEST(CliJournal, DamagedJournalsAreRefusedNamingTheFileAndLine) {
    const std::string good = clitest::readAll(saved("good", {"--variant", "5", "--beta", "0,98", "average"}));
    const std::vector<std::string> goodLines = lines(good);
    ASSERT_EQ(goodLines.size(), 5u);  // the start, N, step, β, the averaging
    auto with = [&](std::size_t line, const std::string& text) {
        std::vector<std::string> l = goodLines;
        l[line - 1] = text;
        std::string out;
        for (const std::string& s : l) out += s + "\n";
        return out;
    };
    auto replaced = [&](std::size_t line, const std::string& from, const std::string& to) {
        std::string text = goodLines[line - 1];
        const std::size_t at = text.find(from);
        if (at == std::string::npos) throw std::runtime_error("no " + from + " in " + text);
        return with(line, text.replace(at, from.size(), to));
    };
    std::string manyGenerations = goodLines[0] + "\n";
    for (int i = 0; i < 2001; ++i) manyGenerations += "{\"do\":\"generate\"}\n";
    const std::string during = goodLines[0] + "\n{\"do\":\"generate\",\"nesting\":1,\"beforePass\":1}\n";

    struct Case {
        const char* name;
        std::string text;
        std::string says;  // after "FILE: "
    };
    const std::vector<Case> cases = {
        {"a newer format", replaced(1, "\"format\":1", "\"format\":2"), "line 1: written by a newer estlab"},
        {"no journal", "hello\n", "line 1: "},
        {"an unknown action", with(3, "{\"do\":\"jump\"}"), "line 3: unknown action"},
        {"a line cut short", good.substr(0, good.size() - 20), "line 5: "},
        {"an empty line between entries", with(3, ""), "line 3: "},
        {"an edited read-out", replaced(5, "\"sko\":7.9740367", "\"sko\":7.974037"), "line 5: average: the read-outs differ"},
        {"an edited draw", replaced(5, "0.12249261", "0.1224926"), "line 5: average: the random numbers drawn differ"},
        {"a failure hidden", replaced(5, "\"do\":\"average\"", "\"do\":\"average\",\"failed\":true"),
         "line 5: average was recorded as failed but succeeds"},
        {"another true mean", replaced(1, "3.6287117", "3.6288"), "line 1: the true mean differs"},
        {"another seed", replaced(1, "\"seed\":5", "\"seed\":6"), "line 1: the true mean differs"},
        {"an action during no study", during, "line 2: an action during a study that is not running"},
        {"beyond the replay's bounds", manyGenerations, "line 2002: more than 2000 generations"},
        {"another variant", replaced(1, "\"variant\":5", "\"variant\":8"),
         "line 1: the seed 5 is not the seed of variant 8"},
        {"nothing after the start", goodLines[0] + "\n", "line 1: nothing was done after the start"},
        {"a text twice", with(3, goodLines[1] + "\n" + goodLines[1]),
         "line 3: text: the bench does not record it as the journal does"},
        {"keystrokes the bench merges", with(2, "{\"do\":\"text\",\"list\":\"ComM\",\"text\":\"25\"}\n"
                                                "{\"do\":\"type\",\"list\":\"ComM\",\"text\":\"25\"}"),
         "line 3: type: the bench does not record it as the journal does"},
        {"a cursor that stays", with(2, "{\"do\":\"cursor\",\"step\":\"home\"}"),
         "line 2: cursor: the bench does not record it as the journal does"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = writeFile("damaged", c.text);
        const auto started = std::chrono::steady_clock::now();
        const Outcome o = runCli({"--open", path.string(), "average"}, 20);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 5.0);
        EXPECT_EQ(o.status, 64) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("estlab-cli: --open: " + path.filename().string() + ": " + c.says), std::string::npos)
            << o.err;
    }
    for (const fs::path& path : {clitest::scratchDir() / "no-such.estlab", clitest::scratchDir()}) {
        const Outcome o = runCli({"--open", path.string()});
        EXPECT_EQ(o.status, 64) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("--open: " + path.filename().string() + ": "), std::string::npos) << o.err;
    }
    // A path that names no file is named as given.
    for (const std::string& path : {std::string("/"), clitest::scratchDir().string() + "/", std::string("..")}) {
        const Outcome o = runCli({"--open", path});
        EXPECT_EQ(o.status, 64) << o.err;
        EXPECT_TRUE(o.err.starts_with("estlab-cli: --open: " + path + ": it is a folder\n")) << o.err;
    }
}

// What the journal holds cannot be given again; what a journal cannot
// replay is not saved into one.
TEST(CliJournal, RefusedCommandLines) {
    const std::string journal = saved("refusals", {"--seed", "1"}).string();
    const std::string signal = writeFile("signal", [] {
        std::string text;
        for (int i = 0; i < SignalLength; ++i) text += "1\n";
        return text;
    }()).string();
    const std::string save = (clitest::scratchDir() / "never.estlab").string();
    struct Case {
        std::vector<std::string> args;
        std::string says;
        std::string secondLine = {};
    };
    const std::vector<Case> cases = {
        {{"--open", journal, "--seed", "1"}, "--seed is not for --open"},
        {{"--open", journal, "--variant", "1"}, "--variant is not for --open"},
        {{"--open", journal, "--true-mean", "1"}, "--true-mean is not for --open"},
        {{"--open", journal, "--signal", signal}, "--signal is not for --open"},
        {{"--open", ""}, "--open wants a file name"},
        {{"--save", save, "--signal", signal, "average"}, "--save is not for a run with --signal",
         "estlab-cli: a journal replays the bench from its seed alone"},
        {{"--save", save, "--true-mean", "3", "average"}, "--save is not for a run with --true-mean",
         "estlab-cli: a journal replays the bench from its seed alone"},
        {{"key", "--variants", "1", "--save", save}, "--save is not for key"},
        {{"key", "--variants", "1", "--open", journal}, "--open is not for key"},
        {{"mark"}, "mark needs the journals"},
        {{"mark", "--seed", "1", journal}, "--seed is not for mark"},
        {{"mark", "--dump", "signal", journal}, "--dump is not for mark"},
        {{"mark", "--variants", "1", journal}, "--variants is not for mark"},
        {{"mark", "--n", "0", journal}, "--n: the program refuses '0'"},
        {{"average", "mark", journal}, "unknown action 'mark'"},
        {{"--profile", journal, "average"}, "--profile is for mark"},
        {{"mark", "--jobs", "0", journal}, "--jobs wants a whole number from 1 to 256, not '0'"},
        {{"mark", "--jobs", "2x", journal}, "--jobs wants a whole number from 1 to 256, not '2x'"},
        {{"mark", "--profile", journal, journal}, "--profile: " + fs::path(journal).filename().string() +
                                                      ": line 1: a step needs its name after '|'"},
        {{"mark", "--profile", "", journal}, "--profile wants a file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const Outcome o = runCli(c.args);
        EXPECT_EQ(o.status, 64);
        EXPECT_EQ(o.out, "");
        const std::vector<std::string> err = lines(o.err);
        ASSERT_GE(err.size(), 2u) << o.err;
        EXPECT_NE(err[0].find(c.says), std::string::npos) << o.err;
        if (!c.secondLine.empty()) {
            EXPECT_TRUE(err[1].starts_with(c.secondLine)) << o.err;
        }
    }
    EXPECT_FALSE(fs::exists(save));
}

// A failed action still leaves its journal: up to the failure, which it
// records; a journal that cannot be written leaves the file as it was, and
// no temporary file behind.
TEST(CliJournal, TheJournalIsSavedWholeAlsoAfterAFailure) {
    const fs::path dir = clitest::scratchDir() / "saving";
    fs::create_directories(dir);
    const fs::path path = dir / "failed.estlab";
    const Outcome failed = runCli({"--seed", "4", "average", "--m", "1", "average", "study-n", "--save", path.string()});
    EXPECT_EQ(failed.status, 2) << failed.err;
    EXPECT_EQ(failed.out, "");
    const Journal journal = ReadJournalFile(path);
    ASSERT_FALSE(journal.entries.empty());
    EXPECT_EQ(journal.entries.back().action, JournalAction::Average);
    EXPECT_TRUE(journal.entries.back().failed);
    const Outcome opened = runCli({"--open", path.string()});
    ASSERT_EQ(opened.status, 0) << opened.err;
    EXPECT_TRUE(parseJson(opened.out)["readouts"].isNull());

    // Written over, whole.
    std::ofstream(path, std::ios::binary) << "an earlier file\n";
    ASSERT_EQ(runCli({"--seed", "4", "average", "--save", path.string()}).status, 0);
    EXPECT_EQ(ReadJournalFile(path).entries.back().action, JournalAction::Average);

    // A folder that is not there: the run prints nothing and says why.
    const fs::path nowhere = dir / "no-folder" / "run.estlab";
    const Outcome o = runCli({"--seed", "4", "average", "--save", nowhere.string()});
    EXPECT_EQ(o.status, 74);
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(o.err.starts_with("estlab-cli: --save: '")) << o.err;
    EXPECT_NE(o.err.find("' could not be written: "), std::string::npos) << o.err;
    // Over a folder: the folder stays.
    const fs::path folder = dir / "a-folder";
    fs::create_directories(folder);
    EXPECT_EQ(runCli({"--seed", "4", "--save", folder.string()}).status, 74);
    EXPECT_TRUE(fs::is_directory(folder));
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"failed.estlab", "a-folder"}));
}

// --save over whatever the name already is: only a regular file is
// replaced (a link written through), with its mode; anything else is
// refused and stays what it was. No save, refused or failed, leaves a file
// beside it.
TEST(CliJournal, ASaveReplacesOnlyARegularFileAndLeavesNothingBehind) {
    const fs::path root = clitest::scratchDir() / "targets";
    const std::vector<std::string> run = {"--seed", "4", "average", "generate", "average", "--save"};
    const std::string earlier = "an earlier file\n";
    struct Case {
        const char* what;
        // Makes the target in its own folder and returns the name to save to.
        std::function<fs::path(const fs::path& folder)> make;
        std::string refusal;  // what the message says after the name; empty: saved
        // What must be on disk after.
        std::function<void(const fs::path& folder, const fs::path& target)> check;
        clitest::Setting setting;
    };
    // The journal of the run, saved to a new file.
    const std::string journal =
        clitest::readAll(saved("reference", {"--seed", "4", "average", "generate", "average"}));
    const auto journalIn = [&](const fs::path& file) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
        EXPECT_EQ(clitest::readAll(file), journal) << file;
    };
    const auto modeOf = [](const fs::path& file) {
        struct stat st {};
        EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
        return st.st_mode & 07777;
    };
    const auto regular = [&](const fs::path& folder, const std::string& name, mode_t mode) {
        std::ofstream(folder / name, std::ios::binary) << earlier;
        EXPECT_EQ(::chmod((folder / name).c_str(), mode), 0);
        return folder / name;
    };
    // Root passes every permission check: the read-only folder is tried as
    // an ordinary user, and so is the device, which a save that failed to
    // refuse it would replace for the whole machine.
    clitest::Setting unprivileged;
    if (::geteuid() == 0) unprivileged.user = 65534;
    clitest::Setting limited;
    limited.fileBytes = 256;

    const std::vector<Case> cases = {
        {"a regular file of mode 600",
         [&](const fs::path& f) { return regular(f, "own.estlab", 0600); }, "",
         [&](const fs::path&, const fs::path& t) {
             journalIn(t);
             EXPECT_EQ(modeOf(t), 0600u);
         },
         {}},
        {"a symbolic link to a regular file",
         [&](const fs::path& f) {
             fs::create_directory(f / "kept");
             regular(f / "kept", "real.estlab", 0640);
             fs::create_symlink("kept/real.estlab", f / "link.estlab");
             return f / "link.estlab";
         },
         "",
         [&](const fs::path& f, const fs::path& t) {
             ASSERT_TRUE(fs::is_symlink(t));
             EXPECT_EQ(fs::read_symlink(t), "kept/real.estlab");
             journalIn(f / "kept" / "real.estlab");
             EXPECT_EQ(modeOf(f / "kept" / "real.estlab"), 0640u);
             EXPECT_EQ(std::distance(fs::directory_iterator(f / "kept"), fs::directory_iterator()), 1);
         },
         {}},
        {"a symbolic link to nothing",
         [&](const fs::path& f) {
             fs::create_symlink("nothing.estlab", f / "dangling.estlab");
             return f / "dangling.estlab";
         },
         "it is a symbolic link to a file that does not exist",
         [&](const fs::path& f, const fs::path& t) {
             EXPECT_TRUE(fs::is_symlink(t));
             EXPECT_FALSE(fs::exists(fs::symlink_status(f / "nothing.estlab")));
         },
         {}},
        {"a folder",
         [&](const fs::path& f) {
             fs::create_directory(f / "folder.estlab");
             return f / "folder.estlab";
         },
         "it is a folder",
         [&](const fs::path&, const fs::path& t) {
             EXPECT_TRUE(fs::is_directory(fs::symlink_status(t)));
             EXPECT_TRUE(fs::is_empty(t));
         },
         {}},
        {"a FIFO",
         [&](const fs::path& f) {
             EXPECT_EQ(::mkfifo((f / "fifo.estlab").c_str(), 0644), 0);
             return f / "fifo.estlab";
         },
         "it is a FIFO, not a regular file",
         [&](const fs::path&, const fs::path& t) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(t))); },
         {}},
        {"a UNIX socket",
         [&](const fs::path& f) {
             const fs::path p = f / "socket.estlab";
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
             EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << p;
             ::close(fd);
             return p;
         },
         "it is a socket, not a regular file",
         [&](const fs::path&, const fs::path& t) { EXPECT_TRUE(fs::is_socket(fs::symlink_status(t))); },
         {}},
        {"a device", [](const fs::path&) { return fs::path("/dev/null"); }, "it is a device, not a regular file",
         [&](const fs::path&, const fs::path& t) {
             EXPECT_TRUE(fs::is_character_file(fs::symlink_status(t)));
             EXPECT_EQ(modeOf(t), 0666u);
         },
         unprivileged},
        {"a symbolic link to a device",
         [&](const fs::path& f) {
             fs::create_symlink("/dev/null", f / "null.estlab");
             return f / "null.estlab";
         },
         "it is a symbolic link to a device, not a regular file",
         [&](const fs::path&, const fs::path& t) {
             EXPECT_TRUE(fs::is_symlink(t));
             EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
         },
         unprivileged},
        {"a name of 247 characters", [](const fs::path& f) { return f / (std::string(240, 'a') + ".estlab"); }, "",
         [&](const fs::path&, const fs::path& t) { journalIn(t); },
         {}},
        {"a read-only folder",
         [&](const fs::path& f) {
             fs::create_directory(f / "read-only");
             EXPECT_EQ(::chmod((f / "read-only").c_str(), 0555), 0);
             return f / "read-only" / "run.estlab";
         },
         "no file can be made in its folder (permission denied)",
         [&](const fs::path& f, const fs::path&) { EXPECT_TRUE(fs::is_empty(f / "read-only")); }, unprivileged},
        {"a file size limit",
         [&](const fs::path& f) { return regular(f, "limited.estlab", 0644); },
         "it would be larger than a file may be here",
         [&](const fs::path&, const fs::path& t) {
             EXPECT_EQ(clitest::readAll(t), earlier);
             EXPECT_GT(journal.size(), *limited.fileBytes);
         },
         limited},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const fs::path folder = root / std::to_string(i);
        fs::create_directories(folder);
        // The unprivileged user's refusal must be the folder's, not the tree's.
        fs::permissions(folder, fs::perms::all);
        const fs::path target = c.make(folder);
        std::set<std::string> before;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) before.insert(entry.path().string());

        const clitest::Outcome o = clitest::runProgram(ESTLAB_CLI_PATH, plus(run, {target.string()}), 60, c.setting);
        if (c.refusal.empty()) {
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.err, "");
            before.insert(target.string());
        } else {
            EXPECT_EQ(o.status, 74);
            EXPECT_EQ(o.out, "");
            // The name as the companion shows names (a long one shortened).
            EXPECT_TRUE(o.err.starts_with("estlab-cli: --save: '" + target.string().substr(0, 40))) << o.err;
            EXPECT_TRUE(o.err.ends_with("' could not be written: " + c.refusal + "\n")) << o.err;
        }
        c.check(folder, target);
        std::set<std::string> after;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) after.insert(entry.path().string());
        EXPECT_EQ(after, before);
    }
}

// Without its coefficient files the bench replays no journal: that is what
// --open and mark say (the program's message, status 2), not that the
// student's journal parts from its replay.
TEST(CliJournal, WithoutCoefficientFilesNoJournalReplays) {
    const fs::path journal = saved("no-files", {"--variant", "2", "average"});
    const fs::path empty = clitest::scratchDir() / "no-coefficients";
    fs::create_directories(empty);
    // What the start-up could not read is said, as for a run.
    const std::string why = "cannot open coefficient file '" + (empty / "10").string() + "': no such file";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--open", journal.string(), "--coefficients", empty.string()},
             {"mark", "--coefficients", empty.string(), journal.string()}}) {
        SCOPED_TRACE(args[0]);
        const Outcome o = runCli(args);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_TRUE(o.err.starts_with("Произошла ошибка при генерации сигнала, измените параметры\n")) << o.err;
        EXPECT_NE(o.err.find(why), std::string::npos) << o.err;
    }

    // A broken file of a later generation's correlation time: the journal
    // parts there, with what was wrong with the file.
    const fs::path later = saved("later-tau", {"--variant", "2", "--tau", "30", "generate", "average"});
    const fs::path broken = clitest::scratchDir() / "broken-30";
    fs::create_directories(broken);
    for (const char* tau : {"5", "10", "50", "100"}) {
        // The build's own, beside the program.
        fs::copy_file(fs::path(ESTLAB_CLI_PATH).parent_path() / tau, broken / tau,
                      fs::copy_options::overwrite_existing);
    }
    std::ofstream(broken / "30") << "x\n";
    const std::string parts = later.filename().string() + ": line 5: generate was recorded as done but fails (" +
                              "файл коэффициентов не прочитан: coefficient file '" + (broken / "30").string() +
                              "': line 1: ";
    const Outcome o = runCli({"--open", later.string(), "--coefficients", broken.string()});
    EXPECT_EQ(o.status, 64) << o.err;
    EXPECT_TRUE(o.err.starts_with("estlab-cli: --open: " + parts)) << o.err;
    const Outcome m = runCli({"mark", "--coefficients", broken.string(), later.string()});
    EXPECT_EQ(m.status, 65) << m.err;
    const Json marked = parseJson(m.out);
    ASSERT_EQ(marked["files"].size(), 1u);
    EXPECT_TRUE(marked["files"][0]["refused"].text.starts_with(parts)) << marked["files"][0]["refused"].text;
}

// ---- mark ----

struct Marked {
    int status = -1;
    Json json;
    std::string err;
};

Marked mark(const std::vector<std::string>& args) {
    const Outcome o = runCli(plus({"mark"}, args), 60);
    Marked m;
    m.status = o.status;
    m.err = o.err;
    if (!o.out.empty()) m.json = parseJson(o.out);
    return m;
}

// One student each: within the key's limits and then with an N of his own
// and on a new signal (judged against the key of that signal), outside them
// (by the grand mean, by the SKO), another variant (its start-up's Gaussian
// signal, then a flicker signal), no variant, one number
// edited, a file that is not there. README.md's example
// names variant 7's limits: a grand mean from 3,69 to 6,91 and an SKO from
// 6,55 to 8,43; its first averaging (4,469728, 7,993186) passes. Variant
// 125's first averaging has a grand mean of 7,46 for a true mean of 5,55
// and a grand_mean_sko of 0,62 (3 of them: 1,87); variant 357's an SKO of
// 9,71 for a key's 8,56 with a spread of 0,0417 (limit 9,64).
TEST(CliMark, EachStudentsAveragingsGetTheirVerdict) {
    // The key's averaging, then one of N 32 on the same bench, then one
    // with the key's N on a new signal.
    const fs::path keyFirst = saved("first", {"--variant", "7", "average"});
    const fs::path ofN32 = clitest::scratchFile("n32.estlab");
    ASSERT_EQ(runCli({"--open", keyFirst.string(), "--n", "32", "average", "--save", ofN32.string()}).status, 0);
    const fs::path within = clitest::scratchFile("within.estlab");
    ASSERT_EQ(runCli({"--open", ofN32.string(), "--n", "16", "generate", "average", "--save", within.string()}).status,
              0);
    const fs::path meanOutside = saved("mean-outside", {"--variant", "125", "average"});
    const fs::path skoOutside = saved("sko-outside", {"--variant", "357", "average"});
    const fs::path otherVariant = saved("other-variant", {"--variant", "18", "--kind", "flicker", "average",
                                                          "generate", "average"});
    const fs::path noVariant = saved("no-variant", {"--seed", "7", "average"});
    std::string text = clitest::readAll(saved("edited", {"--variant", "7", "average"}));
    text.replace(text.find("\"sko\":7.9931855"), 15, "\"sko\":7.9931865");
    const fs::path edited = writeFile("edited", text);
    const fs::path missing = clitest::scratchDir() / "missing.estlab";

    const Marked m = mark({"--n", "16", "--m", "256", "--step", "1", "--beta", "0,8", within.string(),
                           meanOutside.string(), skoOutside.string(), otherVariant.string(), noVariant.string(),
                           edited.string(), missing.string()});
    EXPECT_EQ(m.status, 65) << m.err;
    const Json& files = m.json["files"];
    ASSERT_EQ(files.size(), 7u);

    struct Expected {
        const char* variant;  // as JSON writes it
        std::vector<std::string> verdicts;
        std::string refused = {};
    };
    const std::vector<Expected> expected = {
        {"7", {"within", "other parameters", "within"}},
        {"125", {"outside"}},
        {"357", {"outside"}},
        {"18", {"within", "other parameters"}},
        {"null", {"no variant"}},
        {"7", {}, ": line 4: average: the read-outs differ"},
        {"null", {}, "missing.estlab: "},
    };
    for (std::size_t f = 0; f < expected.size(); ++f) {
        SCOPED_TRACE(f);
        const Json& file = files[f];
        EXPECT_EQ(file["variant"].isNull() ? "null" : file["variant"].text, expected[f].variant);
        const Json& averagings = file["averagings"];
        ASSERT_EQ(averagings.size(), expected[f].verdicts.size());
        for (std::size_t i = 0; i < averagings.size(); ++i) {
            EXPECT_EQ(averagings[i]["verdict"].text, expected[f].verdicts[i]) << i;
        }
        if (expected[f].refused.empty()) {
            EXPECT_TRUE(file["refused"].isNull()) << file["refused"].text;
        } else {
            EXPECT_NE(file["refused"].text.find(expected[f].refused), std::string::npos) << file["refused"].text;
        }
    }
    // Which rule failed, and what the averagings read.
    const Json& first = files[0]["averagings"][0];
    EXPECT_EQ(first["line"].as<int>(), 4);
    EXPECT_NEAR(first["grand_mean"].as<float>(), 4.469728, 5e-7);
    EXPECT_NEAR(first["sko"].as<float>(), 7.993186, 5e-7);
    EXPECT_EQ(files[0]["averagings"][1]["N"].as<int>(), 32);
    EXPECT_TRUE(files[0]["averagings"][1]["grand_mean_within"].isNull());
    const Json& mean = files[1]["averagings"][0];
    EXPECT_FALSE(mean["grand_mean_within"].flag);
    EXPECT_TRUE(mean["sko_within"].flag);
    const Json& sko = files[2]["averagings"][0];
    EXPECT_TRUE(sko["grand_mean_within"].flag);
    EXPECT_FALSE(sko["sko_within"].flag);
    EXPECT_FALSE(sko["half_width_within"].flag);
    EXPECT_EQ(files[3]["averagings"][0]["signal"].text, "Гауссов") << "the signal of the start-up";
    EXPECT_EQ(files[3]["averagings"][1]["signal"].text, "'Фликкер'");

    // Without the refused files every file is marked.
    const Marked good = mark({within.string(), meanOutside.string()});
    EXPECT_EQ(good.status, 0) << good.err;
}

// No journal stops or silences the others: each gets its row, with why it
// is refused, and the journals around it are marked. Texts a list already
// shows (keystrokes back to where they began) replay and are marked.
TEST(CliMark, EveryJournalGetsItsRow) {
    const fs::path good = saved("good", {"--variant", "7", "average"});
    const std::string start = lines(clitest::readAll(good))[0];
    auto journal = [&](const std::string& stem, const std::string& after) {
        return writeFile(stem + ".estlab", start + "\n" + after);
    };
    const std::string averaging = lines(clitest::readAll(good))[3] + "\n";
    struct Case {
        fs::path file;
        std::string refused;  // after "FILE: "; empty: marked
        std::size_t averagings = 0;
    };
    const std::vector<Case> cases = {
        {good, "", 1},
        {journal("shown-m", "{\"do\":\"text\",\"list\":\"ComM\",\"text\":\"256\"}\n" + averaging), "", 1},
        {journal("shown-beta", "{\"do\":\"text\",\"list\":\"ComBeta\",\"text\":\"0,8\"}\n"), ""},
        {journal("twice", "{\"do\":\"text\",\"list\":\"ComN\",\"text\":\"20\"}\n"
                          "{\"do\":\"text\",\"list\":\"ComN\",\"text\":\"20\"}\n" +
                              averaging),
         "line 3: text: the bench does not record it as the journal does"},
        {journal("empty", ""), "line 1: nothing was done after the start"},
        {writeFile("variant8.estlab", clitest::readAll(good).replace(start.find("\"variant\":7"), 11, "\"variant\":8")),
         "line 1: the seed 7 is not the seed of variant 8"},
        {clitest::scratchDir(), "it is a folder"},
        {good, "", 1},
    };
    std::vector<std::string> args;
    for (const Case& c : cases) args.push_back(c.file.string());
    const Marked m = mark(args);
    EXPECT_EQ(m.status, 65) << m.err;
    const Json& files = m.json["files"];
    ASSERT_EQ(files.size(), cases.size());
    for (std::size_t f = 0; f < cases.size(); ++f) {
        SCOPED_TRACE(cases[f].file.string());
        if (cases[f].refused.empty()) {
            EXPECT_TRUE(files[f]["refused"].isNull()) << files[f]["refused"].text;
        } else {
            const std::string says = cases[f].file.filename().string() + ": " + cases[f].refused;
            EXPECT_EQ(files[f]["refused"].text.rfind(says, 0), 0u) << files[f]["refused"].text;
        }
        EXPECT_EQ(files[f]["averagings"].size(), cases[f].averagings);
    }
}

// The verdicts follow the key: each judged rule is the key's limit worked
// out from `key`'s own numbers.
TEST(CliMark, TheRulesAreTheKeysLimits) {
    std::vector<std::string> files;
    for (const char* variant : {"7", "125", "357", "561", "2172"}) {
        files.push_back(saved("key", {"--variant", variant, "--n", "16", "--m", "256", "average"}).string());
    }
    const Marked m = mark(files);
    ASSERT_EQ(m.status, 0) << m.err;
    const Outcome keyRun = runCli({"key", "--variants", "7,125,357,561,2172"});
    ASSERT_EQ(keyRun.status, 0) << keyRun.err;
    const Json key = parseJson(keyRun.out);
    for (std::size_t f = 0; f < files.size(); ++f) {
        const Json& k = key["variants"][f];
        const Json& a = m.json["files"][f]["averagings"][0];
        const double spread = 3 * k["sko_relative_spread"].as<double>();
        const bool mean = std::fabs(a["grand_mean"].as<float>() - k["true_mean"].as<float>()) <=
                          3 * k["grand_mean_sko"].as<double>();
        const bool sko = std::fabs(a["sko"].as<float>() - k["sko"].as<double>()) <= spread * k["sko"].as<double>();
        const bool halfWidth = std::fabs(a["half_width"].as<float>() - k["half_width"].as<double>()) <=
                               spread * k["half_width"].as<double>();
        EXPECT_EQ(a["grand_mean_within"].flag, mean) << f;
        EXPECT_EQ(a["sko_within"].flag, sko) << f;
        EXPECT_EQ(a["half_width_within"].flag, halfWidth) << f;
        EXPECT_EQ(a["verdict"].text, mean && sko && halfWidth ? "within" : "outside") << f;
    }
}

// An averaging with the key's parameters is judged against the key of the
// signal it ran on, whenever that was generated: the true mean of the
// variant, the spread of that signal. One on a signal of another
// correlation time is not judged.
TEST(CliMark, AnAveragingOnALaterSignalIsJudgedAgainstItsOwnKey) {
    const fs::path right = saved("tau30", {"--variant", "40", "--tau", "30", "generate", "average"});
    const fs::path late = saved("tau30-late", {"--variant", "40", "--tau", "30", "average", "generate", "average"});
    const Marked m = mark({"--tau", "30", right.string(), late.string()});
    ASSERT_EQ(m.status, 0) << m.err;
    const Outcome key = runCli({"key", "--variants", "40", "--tau", "30"});
    ASSERT_EQ(key.status, 0) << key.err;
    const Json keys = parseJson(key.out);
    const Json& variantKey = keys["variants"][0];

    const Json& onTheKeys = m.json["files"][0]["averagings"][0];
    EXPECT_TRUE(onTheKeys["verdict"].text == "within" || onTheKeys["verdict"].text == "outside");
    for (const char* field : {"true_mean", "signal_variance", "sko", "half_width", "grand_mean_sko",
                              "sko_relative_spread"}) {
        EXPECT_EQ(onTheKeys["key"][field].text, variantKey[field].text) << field;
    }
    const Json& averagings = m.json["files"][1]["averagings"];
    ASSERT_EQ(averagings.size(), 2u);
    EXPECT_EQ(averagings[0]["verdict"].text, "other parameters");
    EXPECT_EQ(averagings[0]["signal_tau"].as<int>(), 10);
    EXPECT_TRUE(averagings[0]["key"].isNull());
    const Json& later = averagings[1];
    EXPECT_TRUE(later["verdict"].text == "within" || later["verdict"].text == "outside") << later["verdict"].text;
    EXPECT_FALSE(later["sko_within"].isNull());
    EXPECT_EQ(later["key"]["true_mean"].text, variantKey["true_mean"].text);
    EXPECT_NE(later["key"]["signal_variance"].text, variantKey["signal_variance"].text);
    // The same theory, scaled by the spread of that signal.
    const auto shape = [](const Json& k) {
        return k["sko"].as<double>() / std::sqrt(k["signal_variance"].as<double>());
    };
    EXPECT_NEAR(shape(later["key"]), shape(variantKey), 1e-12);
}

// An averaging is judged with the β it ran with, not one chosen after it.
TEST(CliMark, AnAveragingKeepsTheBetaItRanWith) {
    std::string text = clitest::readAll(saved("beta", {"--variant", "7", "average"}));
    text += "{\"do\":\"choose\",\"list\":\"ComBeta\",\"text\":\"0,98\"}\n";
    const fs::path path = writeFile("beta-chosen-after", text);
    EXPECT_EQ(mark({path.string()}).json["files"][0]["averagings"][0]["verdict"].text, "within");
    EXPECT_EQ(mark({"--beta", "0,98", path.string()}).json["files"][0]["averagings"][0]["verdict"].text,
              "other parameters");
}

// A journal whose replay would compute more than the bounds allow is
// refused where it passes them, in a fraction of the time its studies
// would take: here a study against N of 30721 points in 2049 realizations
// (some 10^12 samples, minutes even in a Release build; the bound's 4·10^9
// take half a second there, some ten under the sanitizers).
TEST(CliMark, ACostlyJournalIsRefusedAtTheBounds) {
    const std::string start = lines(clitest::readAll(saved("costly", {"--variant", "3"})))[0];
    const std::string study = start + "\n" + "{\"do\":\"text\",\"list\":\"ComN\",\"text\":\"30721\"}\n" +
                              "{\"do\":\"text\",\"list\":\"ComM\",\"text\":\"2049\"}\n" +
                              "{\"do\":\"task\",\"task\":\"menyC_K_O_n\"}\n" +
                              "{\"do\":\"study\",\"end\":\"done\",\"passes\":1,\"draws\":[0.5]}\n";
    const fs::path path = writeFile("costly", study);
    const auto started = std::chrono::steady_clock::now();
    const Marked m = mark({path.string()});
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 30.0);
    EXPECT_EQ(m.status, 65);
    EXPECT_NE(m.json["files"][0]["refused"].text.find("line 5: study: the studies would read more than 4294967296"),
              std::string::npos)
        << m.json["files"][0]["refused"].text;
}

// The table for a spreadsheet: as the key's, one row per averaging, then one
// per step of the profile and one of the score; one for a refused file.
TEST(CliMark, CsvIsTheTableForARussianSpreadsheet) {
    const fs::path student = saved("ivanov", {"--variant", "7", "average"});
    const fs::path broken = writeFile("broken", "not a journal\n");
    const fs::path profile = writeFile("two.profile", "average tau=10 N=16 M=256 step=1 beta=0,8 | усреднение\n"
                                                      "display option=OptSignal weight=3 | «Исходного»; сигнал\n");
    const Outcome o =
        runCli({"mark", "--format", "csv", "--profile", profile.string(), student.string(), broken.string()});
    EXPECT_EQ(o.status, 65) << o.err;
    ASSERT_TRUE(o.out.starts_with("\xEF\xBB\xBF")) << "a byte-order mark";
    const std::vector<std::string> rows = lines(o.out.substr(3));
    ASSERT_GE(rows.size(), 3u);
    for (const std::string& row : rows) EXPECT_TRUE(row.ends_with("\r")) << row;
    std::size_t header = 0;
    while (header < rows.size() && rows[header].starts_with("#")) ++header;
    EXPECT_EQ(rows[0], "# Программа: estlab-cli " ESTLAB_TEST_VERSION "\r");
    EXPECT_EQ(rows[header - 1], "# Поля разделены знаком ';', десятичный знак ',', кодировка UTF-8\r");
    ASSERT_EQ(rows.size(), header + 6);
    EXPECT_EQ(rows[header],
              "Файл;Вариант;Строка;Сигнал;Время корреляции;N;M;Шаг;Доверительная вероятность;Оценка среднего;"
              "С.К.О. оценки;Доверит.интервал I;Среднее в пределах;С.К.О. в пределах;Интервал в пределах;Вывод;"
              "Причина;Этап работы;Балл\r");
    EXPECT_EQ(rows[header + 1], student.string() +
                                    ";7;4;Гауссов;10;16;256;1;0,8;4,469728;7,993186;10,24726;да;да;да;в пределах;;;\r");
    EXPECT_EQ(rows[header + 2], student.string() + ";7;4;;;;;;;;;;;;;выполнено;;усреднение;\r");
    EXPECT_EQ(rows[header + 3], student.string() + ";7;;;;;;;;;;;;;;не выполнено;;\"«Исходного»; сигнал\";\r");
    EXPECT_EQ(rows[header + 4], student.string() + ";7;;;;;;;;;;;;;;итог;;;0,25\r");
    EXPECT_EQ(rows[header + 5], broken.string() + ";;;;;;;;;;;;;;;не принят;" + broken.filename().string() +
                                    ": line 1: not an estlab journal;;0\r");
}

// Marking on several threads gives the bytes of one, the files in the order
// given, whatever each file is.
TEST(CliMark, ThreadsGiveTheBytesOfOne) {
    std::vector<std::string> files;
    for (int variant = 1; variant <= 6; ++variant) {
        files.push_back(writeFile("lab" + std::to_string(variant) + ".estlab",
                                  labjournal::WholeLabJournal(variant, ESTLAB_DATA_DIR, variant == 3 ? "N 64" : ""))
                            .string());
    }
    files.insert(files.begin() + 2, writeFile("broken", "not a journal\n").string());
    files.insert(files.begin() + 5, (clitest::scratchDir() / "missing.estlab").string());
    files.push_back(saved("short", {"--variant", "9", "average"}).string());
    for (const char* format : {"json", "csv"}) {
        SCOPED_TRACE(format);
        const Outcome one = runCli(plus({"mark", "--format", format, "--jobs", "1"}, files), 60);
        EXPECT_EQ(one.status, 65) << one.err;
        for (const char* jobs : {"3", "16"}) {
            const Outcome many = runCli(plus({"mark", "--format", format, "--jobs", jobs}, files), 60);
            EXPECT_EQ(many.status, one.status);
            EXPECT_EQ(many.out, one.out) << jobs;
            EXPECT_EQ(many.err, one.err) << jobs;
        }
        const Outcome machine = runCli(plus({"mark", "--format", format}, files), 60);
        EXPECT_EQ(machine.out, one.out);
    }
    const Json marked = parseJson(runCli(plus({"mark", "--jobs", "4"}, files), 60).out);
    ASSERT_EQ(marked["files"].size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(marked["files"][i]["file"].text, files[i]);
    EXPECT_EQ(marked["files"][0]["score"].as<double>(), 1);
    EXPECT_NEAR(marked["files"][3]["score"].as<double>(), 23.0 / 24, 1e-15) << "variant 3 without N 64";
}

// The default profile README.md shows is the one mark takes.
TEST(CliMark, TheReadmeShowsTheDefaultProfile) {
    const std::string readme = clitest::readAll(fs::path(ESTLAB_SOURCE_DIR) / "README.md");
    const std::string first(DefaultMarkingProfileText().substr(0, DefaultMarkingProfileText().find('\n') + 1));
    const std::size_t at = readme.find("```\n" + first);
    ASSERT_NE(at, std::string::npos) << "README.md has no block starting: " << first;
    const std::size_t end = readme.find("```\n", at + 4);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(readme.substr(at + 4, end - at - 4), DefaultMarkingProfileText());
}

TEST(CliMark, HelpDocumentsJournalsMarkAndTheBounds) {
    const Outcome o = runCli({"--help"});
    ASSERT_EQ(o.status, 0);
    for (const char* text : {"--save FILE", "--open FILE", "estlab-cli mark ", "\"other parameters\"",
                             "at most 2000 generations", "4294967296 samples", "65 mark"}) {
        EXPECT_NE(o.out.find(text), std::string::npos) << text;
    }
}

}  // namespace
