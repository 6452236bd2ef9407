// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "core/errors.h"
#include "core/generator.h"
#include "core/state.h"

using namespace estlab;
namespace fs = std::filesystem;

namespace {

const fs::path DataDir = ESTLAB_DATA_DIR;

// Fixed default seed and true mean, so a test draws the same numbers on every run and any failure
// repeats.
std::unique_ptr<ExperimentState> freshState(std::uint64_t seed = 42, float trueMean = 4.25f) {
    auto s = std::make_unique<ExperimentState>();
    s->Random.reseed(seed);
    s->TrueMean = trueMean;
    return s;
}

// Measures from the true mean stored in the state, not from the average of the samples, because
// the generator scales the noise to its peak first and adds the true mean afterwards.
float peakAboutMean(const ExperimentState& s) {
    float p = 0;
    for (int i = 0; i < SignalLength; ++i) p = std::max(p, std::fabs(s.SignalBuffer[i] - s.TrueMean));
    return p;
}

// A folder of coefficient files written by the test.
class CoefficientDir : public ::testing::Test {
protected:
    // The test's own name is part of the folder name, so two tests of this fixture never write
    // into the same folder. Whatever an earlier, interrupted run left there is removed first.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("estlab-coeff-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps line ends and odd bytes exactly as the test spells them. The name may hold
    // a subfolder, which must already exist.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // One tap per line, falling by one each time: taps(3) gives 1000, 999, 998. The default start
    // passes through zero at the 1001st tap, while a start of 100000 keeps 1001 taps nonzero.
    static std::string taps(int count, int value = 1000) {
        std::string t;
        for (int i = 0; i < count; ++i) t += std::to_string(value - i) + "\n";
        return t;
    }

    fs::path dir_;
};

TEST(GenerateSignal, DefaultGaussianReachesPeak44AroundTheTrueMean) {
    auto s = freshState();
    GenerateSignal(*s, {"10", KindGaussianText, DataDir});
    EXPECT_EQ(s->CorrelationTime, 10);
    // The tolerance is about 9.3e-6: 8.8e-6 for scaling to 44 and 0.5e-6 for adding the mean, both
    // in single precision.
    EXPECT_NEAR(peakAboutMean(*s), 44.0f, 44.0f * 2e-7f + 4.25f * 1.2e-7f);
    double mean = 0;
    for (int i = 0; i < SignalLength; ++i) mean += s->SignalBuffer[i];
    mean /= SignalLength;
    // Neighbouring samples are correlated, so their average settles slowly and is held only
    // loosely. The peak is the exact requirement.
    EXPECT_NEAR(mean, 4.25, 3.0);
    EXPECT_EQ(s->SignalBuffer[SignalLength], 0.0f) << "nothing is written past sample 30719";
}

TEST(GenerateSignal, EveryListedCorrelationTimeHasAFileAndItsFactor) {
    // The factors are compared for equality, so the entry for 30 must stay 0.033f; 1/30 is a
    // different float.
    const std::pair<int, float> table[] = {{5, 0.2f}, {10, 0.1f}, {30, 0.033f}, {50, 0.02f}, {100, 0.01f}};
    for (auto [tau, factor] : table) {
        std::string name;
        // A factor of -1 is in no table row, so a lookup that returns true without setting it
        // would show.
        float f = -1;
        ASSERT_TRUE(CoefficientFileFor(static_cast<std::int16_t>(tau), name, f));
        EXPECT_EQ(name, std::to_string(tau));
        EXPECT_EQ(f, factor);
        auto s = freshState(tau);
        GenerateSignal(*s, {std::to_string(tau), KindGaussianText, DataDir});
        EXPECT_NEAR(peakAboutMean(*s), 44.0f, 1e-4f) << tau;
    }
    std::string name;
    float f = -1;
    EXPECT_FALSE(CoefficientFileFor(1, name, f));
    EXPECT_FALSE(CoefficientFileFor(20, name, f));
}

TEST(GenerateSignal, UniformKindReplaysTheGeneratorExactly) {
    auto s = freshState(7, 3.5f);
    // A copy of the generator taken before the signal is made. Both then yield the same sequence,
    // so the test can work out each sample for itself; copying after the call would compare
    // against later draws.
    UniformRandom replay = s->Random;
    GenerateSignal(*s, {"10", KindUniformText, {}});
    for (int i = 0; i < SignalLength; ++i) {
        float u = replay.next();
        // Draws are multiples of 2^-24 in [0, 1). Zero gives -32, and the largest, 1 - 2^-24,
        // gives 32 - 2^-18, so 32 itself is never reached.
        float x = static_cast<float>(64.0 * (u - 0.5));
        ASSERT_GE(x, -32.0f);
        ASSERT_LT(x, 32.0f);
        // Exact equality holds only if the draw is narrowed to float before the mean is added.
        // This kind gets no scaling to a peak.
        ASSERT_EQ(s->SignalBuffer[i], x + 3.5f) << i;
    }
}

TEST(GenerateSignal, FlickerStartsAtTheTrueMeanAndPeaksAt32) {
    auto s = freshState(11, 5.0f);
    UniformRandom before = s->Random;
    GenerateSignal(*s, {"10", KindFlickerText, {}});
    // The recursion starts from zero, and zero stays zero under scaling, so the first sample is
    // the true mean exactly.
    EXPECT_EQ(s->SignalBuffer[0], 5.0f);
    EXPECT_NEAR(peakAboutMean(*s), 32.0f, 1e-5f);
    // Twelve draws per sample after the first.
    for (int i = 0; i < 12 * (SignalLength - 1); ++i) before.next();
    // Equal next numbers show that both generators stand at the same place, 12 * 30719 = 368628
    // draws on. One draw more or less would put everything generated afterwards out of step.
    EXPECT_EQ(before.next(), s->Random.next());
}

TEST(GenerateSignal, FlickerSamplesFollowTheRecursion) {
    // With a true mean of zero the output is the scaled recursion alone, with no rounding from an
    // added offset.
    auto s = freshState(12, 0.0f);
    UniformRandom replay = s->Random;
    GenerateSignal(*s, {"10", KindFlickerText, {}});
    // Rebuild the unscaled sequence; the output is it times 32 / peak.
    std::vector<double> raw(SignalLength, 0.0);
    double peak = 0;
    for (int i = 1; i < SignalLength; ++i) {
        double c = 0;
        // The running sum is rounded to a whole number after every draw, not once at the end: 3
        // plus a draw of 10.7 becomes 14 before the next draw is added. Rounding only the final
        // sum would give another sequence.
        for (int k = 0; k < 12; ++k) c = std::nearbyint(c + float(64.0 * (replay.next() - 0.5)));
        // Each value carries 0.949 of the one before it, so the narrowing to float feeds into
        // later samples and has to happen at the same points as in the generator.
        raw[i] = float(float(c / 12.0) + 0.949 * raw[i - 1]);
        peak = std::max(peak, std::fabs(raw[i]));
    }
    // The stride of 97 still spreads 317 checks over the whole signal.
    for (int i = 0; i < SignalLength; i += 97) {
        EXPECT_NEAR(s->SignalBuffer[i], raw[i] / peak * 32.0, 1e-4) << i;
    }
}

TEST(GenerateSignal, ZeroDcSubtractsTheRoundedPreviousIncrement) {
    auto s = freshState(13, 4.0f);
    UniformRandom replay = s->Random;
    GenerateSignal(*s, {"10", KindZeroDcText, {}});
    EXPECT_NEAR(peakAboutMean(*s), 32.0f, 1e-5f);
    std::vector<double> raw(SignalLength);
    double peak = 0, previous = 0;
    for (int i = 0; i < SignalLength; ++i) {
        float r = float(64.0 * (replay.next() - 0.5));
        raw[i] = float(r - 0.999 * previous);
        // What the next sample loses is the rounded draw. With draws 10.6 and then -3.2, the
        // second value is -3.2 - 0.999 * 11 = -14.189; keeping 10.6 unrounded would give -13.7894.
        previous = std::nearbyint(r);
        peak = std::max(peak, std::fabs(raw[i]));
    }
    // The first sample has nothing subtracted: r0 * 32 / P + TrueMean.
    EXPECT_NEAR(s->SignalBuffer[0], raw[0] * 32.0 / peak + 4.0, 2e-6);
    for (int i = 1; i < SignalLength; i += 101) {
        EXPECT_NEAR(s->SignalBuffer[i], raw[i] * 32.0 / peak + 4.0, 1e-5) << i;
    }
    // Nearly no power at zero frequency: the sum of increments nearly cancels.
    double sum = 0;
    // Each draw enters one sample and is taken off the next at 0.999 of its rounded value, so only
    // thousandths and rounding remainders add up.
    for (int i = 0; i < SignalLength; ++i) sum += s->SignalBuffer[i] - 4.0;
    EXPECT_LT(std::fabs(sum / SignalLength), 0.05);
}

TEST_F(CoefficientDir, ReadsTheCountSkipsLineTwoAndIgnoresTheRest) {
    // The count of 3 covers " 5 ", "-7" and "2,5": blanks around a number are dropped and a comma
    // is the decimal sign. The two lines after them are no numbers, so reading even one tap too
    // many would throw.
    write("10", "3\nanything at all ###\n 5 \n-7\n2,5\nnot read\nxyz\n");
    std::ifstream in(dir_ / "10");
    Coefficients c = ReadCoefficients(in);
    EXPECT_EQ(c.K, 3);
    EXPECT_EQ(c.values[0], 5);
    EXPECT_EQ(c.values[1], -7);
    EXPECT_EQ(c.values[2], 2);  // halves go to the even neighbour
    EXPECT_EQ(c.values[3], 0);

    // With CRLF line ends the carriage return must not count as part of a number.
    std::istringstream crlf("2\r\nx\r\n10\r\n20\r\n");
    Coefficients d = ReadCoefficients(crlf);
    EXPECT_EQ(d.values[1], 20);
}

TEST_F(CoefficientDir, ACountOf1001IsReadWhole) {
    // 1001 is the largest count allowed; the failing cases below start at 1002.
    write("10", "1001\n\n" + taps(1001, 100000));
    auto s = freshState();
    GenerateSignal(*s, {"10", KindGaussianText, dir_});
    EXPECT_NEAR(peakAboutMean(*s), 44.0f, 1e-4f);
}

// Every broken file fails the generation and keeps the previous signal whole.
TEST_F(CoefficientDir, BrokenFilesFailAndKeepThePreviousSignal) {
    struct Case {
        const char* name;
        std::string tauText;
        std::string file;  // written as "10" unless empty
    };
    const Case cases[] = {
        {"missing file", "10", ""},
        {"no file for correlation time 1", "1", "3\n\n1\n2\n3\n"},
        {"correlation time no number", "abc", "3\n\n1\n2\n3\n"},
        {"correlation time out of range", "40000", "3\n\n1\n2\n3\n"},
        {"empty file", "10", std::string("\0", 0)},
        {"count only", "10", "3\n"},
        {"shorter than its count", "10", "5\n\n1\n2\n3\n"},
        {"count of letters", "10", "abc\n\n1\n"},
        {"a line of letters", "10", "3\n\n1\nzwei\n3\n"},
        {"cut in the middle of a number", "10", "3\n\n1\n2\n3"},  // still valid: last line without newline
        {"count above 1001", "10", "1002\n\n" + taps(1002)},
        {"count of 5000", "10", "5000\n\n" + taps(1200)},
        {"count of zero", "10", "0\n\n1\n2\n"},
        {"negative count", "10", "-4\n\n1\n2\n"},
        {"all taps zero", "10", "3\n\n0\n0\n0\n"},
        {"a number beyond 32 bits", "10", "2\n\n1\n99999999999\n"},
        // Blanks around a number are allowed, but no line runs past 4096
        // characters, and no file past the longest valid one.
        {"a line of 4097 characters", "10", "3\n\n1\n" + std::string(4096, ' ') + "2\n3\n"},
        {"the ignored line of 5000 characters", "10", "3\n" + std::string(5000, '#') + "\n1\n2\n3\n"},
        {"larger than the longest valid file", "10",
         "3\n\n1\n2\n3\n" + std::string(MaxCoefficientFileBytes, '\n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "10");
        // The missing and the empty file both have empty text here, so the case's name tells them
        // apart. Renaming that case would turn it into a second missing file.
        if (!c.file.empty() || std::string(c.name) == "empty file") write("10", c.file);

        auto s = freshState();
        // Puts a known signal in the buffer first, without any coefficient file, so that a failed
        // generation has something to damage.
        GenerateSignal(*s, {"10", KindUniformText, {}});
        auto before = std::make_unique<CheckedBuffer<float, LongBuffer>>(s->SignalBuffer);
        // 77 is no listed correlation time, so finding it afterwards proves the field was not
        // written.
        s->CorrelationTime = 77;
        // The one case expected to succeed is also picked by name, which must match the table
        // entry letter for letter.
        bool valid = std::string(c.name) == "cut in the middle of a number";
        if (valid) {
            EXPECT_NO_THROW(GenerateSignal(*s, {c.tauText, KindGaussianText, dir_}));
            continue;
        }
        EXPECT_THROW(GenerateSignal(*s, {c.tauText, KindGaussianText, dir_}), ProcError);
        EXPECT_TRUE(s->SignalBuffer == *before) << "previous signal changed";
        // The correlation time keeps the value read, or its old one when
        // the text did not convert.
        const int expectedTau = c.tauText == "10" ? 10 : c.tauText == "1" ? 1 : 77;
        // "40000" exceeds 32767, the largest 16-bit value, and so leaves 77 just as "abc" does.
        // "1" converts and is stored before the lookup finds no file for it.
        EXPECT_EQ(s->CorrelationTime, expectedTau);
    }
}

// The longest lines and the largest file still read.
TEST_F(CoefficientDir, LinesOf4096CharactersAndTheLargestFileAreRead) {
    // 4095 blanks and the digit make 4096 characters, exactly the limit; the carriage return after
    // them is not counted.
    const std::string padded = std::string(4095, ' ') + "7\r";
    std::string text = "1001\r\n" + std::string(4096, '#') + "\r\n";
    for (int i = 0; i < 1001; ++i) text += padded + "\n";
    text.insert(0, "\xEF\xBB\xBF");  // counted in the bound
    text.erase(0, 3);
    // Blank lines after the last tap are never parsed, so they can fill the file up to the exact
    // size limit.
    text += std::string(MaxCoefficientFileBytes - text.size(), '\n');
    ASSERT_EQ(text.size(), MaxCoefficientFileBytes);
    std::istringstream in(text);
    const Coefficients c = ReadCoefficients(in);
    EXPECT_EQ(c.K, 1001);
    EXPECT_EQ(c.values[1000], 7);
    write("10", text);
    auto s = freshState();
    EXPECT_NO_THROW(GenerateSignal(*s, {"10", KindGaussianText, dir_}));
}

// What is no regular file in place of a coefficient file fails at once: the
// generation never waits on a FIFO without a writer nor reads a device to
// the end of memory. Each case runs in a child process that a 10 s alarm
// ends, so a blocked read fails the test instead of hanging it.
TEST_F(CoefficientDir, NoRegularFileFailsAtOnce) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "WebAssembly under Node has no FIFOs and no child processes";
#endif
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a link to a FIFO",
         [](const fs::path& p) {
             // The FIFO sits beside the link under its own name, so the loop has to remove it as
             // well: mkfifo fails on a name that exists.
             ASSERT_EQ(::mkfifo((p.string() + "-fifo").c_str(), 0600), 0);
             fs::create_symlink(p.string() + "-fifo", p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a link itself and not what it points to, so /dev/zero is left alone.
        fs::remove_all(dir_ / "10");
        fs::remove_all(dir_ / "10-fifo");
        c.make(dir_ / "10");
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child reports through its exit status, 0 for the expected ProcError and 1 for a
        // generated signal. It leaves by _exit, so it neither runs the fixture's TearDown, which
        // would delete the folder under the parent, nor flushes output buffered before the fork.
        if (child == 0) {
            ::alarm(10);
            auto s = freshState();
            try {
                GenerateSignal(*s, {"10", KindGaussianText, dir_});
            } catch (const ProcError&) {
                ::_exit(0);
            }
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // A child ended by the alarm did not exit normally. This has to be checked first, as the
        // exit status means something only after a normal exit.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "generated a signal";
        // Well under the 10 s alarm, so a read that stalls for a while and then fails is caught
        // too.
        EXPECT_LT(seconds, 2.0);
    }
}

// A file that reads yet makes no signal names its file and the line at
// fault; a byte-order mark before the count is read as in signal files.
TEST_F(CoefficientDir, FaultsNameTheFileAndTheLine) {
    const struct {
        const char* name;
        std::string file;
        std::string why;  // after "coefficient file 'DIR/10': "
    } cases[] = {
        {"count of zero", "0\n\n1\n2\n", "line 1: a count of 0 coefficients; a file holds 1 to 1001"},
        {"negative count", "-4\n\n1\n2\n", "line 1: a count of -4 coefficients"},
        {"count above 1001", "1002\n\n" + taps(1002), "line 1: a count of 1002 coefficients"},
        {"all taps zero", "3\n\n0\n0\n0\n", "lines 3 to 5: every coefficient is zero"},
        {"taps that round to zero", "2\n\n0,4\n-0,5\n", "lines 3 to 4: every coefficient is zero"},
        {"a line of letters", "3\n\n1\nzwei\n3\n", "line 4: not a number"},
        {"shorter than its count", "5\n\n1\n2\n3\n", "line 6: input past end of file"},
        {"a mark before the second line", "3\n\xEF\xBB\xBFx\n\xEF\xBB\xBF" "1\n2\n3\n", "line 3: not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("10", c.file);
        try {
            LoadCoefficients(dir_, 10);
            ADD_FAILURE() << "read";
        } catch (const ProcError& e) {
            EXPECT_EQ(std::string(e.what()).find("coefficient file '" + (dir_ / "10").string() + "': " + c.why), 0u)
                << e.what();
        }
    }
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and the 2 would become part of it.
    write("10", "\xEF\xBB\xBF" "2\r\n\r\n5\r\n-7\r\n");
    const Coefficients c = LoadCoefficients(dir_, 10);
    EXPECT_EQ(c.K, 2);
    EXPECT_EQ(c.values[1], -7);
}

// "no such file" only for a file that is not there; what else keeps the
// file from being reached says so.
TEST_F(CoefficientDir, OnlyAMissingFileIsNoSuchFile) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "WebAssembly's C library words system errors its own way";
#endif
    const fs::path loop = dir_ / "10";
    // A link that points to itself can never be resolved, so the file exists as a name but cannot
    // be opened.
    fs::create_symlink(loop, loop);
    // 300 characters are more than the 255 that common file systems allow for one name.
    const std::string longName(300, 'x');
    const struct {
        fs::path path;
        std::string why;
    } cases[] = {
        {dir_ / "5", "no such file"},
        {loop, "too many levels of symbolic links"},
        {dir_ / longName, "file name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        try {
            OpenRegularFile(c.path, 100);
            ADD_FAILURE() << "opened";
        } catch (const ProcError& e) {
            EXPECT_EQ(std::string(e.what()), c.why);
        }
    }
    if (::geteuid() == 0) return;  // search permission binds no superuser
    fs::create_directories(dir_ / "closed");
    write("closed/10", "1\n\n1\n");
    // Read permission alone lets the folder be listed but not entered, so the file inside cannot
    // be reached although it exists.
    fs::permissions(dir_ / "closed", fs::perms::owner_read);
    try {
        OpenRegularFile(dir_ / "closed" / "10", 100);
        ADD_FAILURE() << "opened";
    } catch (const ProcError& e) {
        EXPECT_EQ(std::string(e.what()), "permission denied");
    }
    // Without its permissions back, the folder could not be emptied by TearDown.
    fs::permissions(dir_ / "closed", fs::perms::owner_all);
}

TEST_F(CoefficientDir, ADirectoryInPlaceOfTheFileFails) {
    fs::create_directories(dir_ / "10");
    auto s = freshState();
    EXPECT_THROW(GenerateSignal(*s, {"10", KindGaussianText, dir_}), ProcError);
}

TEST(GenerateSignal, AnUnknownKindFailsAndChangesNothing) {
    auto s = freshState();
    GenerateSignal(*s, {"10", KindUniformText, {}});
    float first = s->SignalBuffer[0];
    EXPECT_THROW(GenerateSignal(*s, {"10", "гауссов", {}}), ProcError);
    // A second generation would have gone on to later draws, so an unchanged first sample shows
    // that the buffer was not refilled.
    EXPECT_EQ(s->SignalBuffer[0], first);
}

TEST(StartUp, TrueMeanIsUniformOnThreeToSix) {
    double lo = 10, hi = 0;
    for (std::uint64_t seed = 0; seed < 4000; ++seed) {
        ExperimentState* s = new ExperimentState;
        BeginStartUp(*s, seed);
        EXPECT_EQ(s->TaskMode, TaskAveraging);
        EXPECT_EQ(s->MultiCurve, 0);
        // Copied between the two calls: BeginStartUp has seeded the generator by then, and
        // DrawTrueMean has not drawn from it yet.
        UniformRandom replay = s->Random;
        DrawTrueMean(*s);
        ASSERT_GE(s->TrueMean, 3.0f);
        // The largest draw gives 6 - 3.6e-7, which rounds to the float just below 6, so the upper
        // end stays excluded.
        ASSERT_LT(s->TrueMean, 6.0f);
        // Draws below 3 are thrown away and the next one is taken.
        float x;
        // A draw of 0.4 gives 2.4 and is dropped; 0.75 gives 4.5 and is kept. Mapping one draw
        // straight onto 3 to 6 would have the same distribution but fail the comparison below.
        do x = float(6.0 * replay.next());
        while (x < 3.0f);
        ASSERT_EQ(s->TrueMean, x);
        lo = std::min(lo, double(s->TrueMean));
        hi = std::max(hi, double(s->TrueMean));
        delete s;
    }
    // Of 4000 values spread evenly over a width of 3, about 13 fall within 0.01 of each end. The
    // seeds are fixed, so the outcome does not vary between runs.
    EXPECT_LT(lo, 3.01);
    EXPECT_GT(hi, 5.99);
}

}  // namespace
