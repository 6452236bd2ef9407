// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/averaging.h"
#include "core/errors.h"
#include "core/generator.h"
#include "core/state.h"

using namespace estlab;

namespace {

// A state whose signal is the ramp X[k] = k.
std::unique_ptr<ExperimentState> rampState(float trueMean) {
    auto s = std::make_unique<ExperimentState>();
    for (int k = 0; k < SignalLength; ++k) s->SignalBuffer[k] = static_cast<float>(k);
    s->TrueMean = trueMean;
    return s;
}

void setParameters(ExperimentState& s, int N, int M, int step, int tau) {
    s.SampleCount = N;
    s.RealizationCount = M;
    s.SampleStep = static_cast<std::int16_t>(step);
    s.CorrelationTime = static_cast<std::int16_t>(tau);
}

// The random number whose start floor(20480 u) + 1 is `first`.
float startAt(int first) { return static_cast<float>((first - 0.5) / 20480.0); }

TEST(RunAveraging, RampWorkedByHand) {
    auto s = rampState(120.25f);
    setParameters(*s, 4, 3, 1, 10);
    RunAveragingFrom(*s, startAt(100));

    // Realizations start at 100, then tau + s = 11 after the last sample.
    const float expectedRunning[] = {100, 100.5f, 101, 101.5f, 114, 114.5f, 115, 115.5f, 128, 128.5f, 129, 129.5f};
    for (int m = 0; m < 12; ++m) EXPECT_EQ(s->RunningMeans[m], expectedRunning[m]) << m;
    EXPECT_EQ(s->MeanEstimates[0], 101.5f);
    EXPECT_EQ(s->MeanEstimates[1], 115.5f);
    EXPECT_EQ(s->MeanEstimates[2], 129.5f);
    EXPECT_EQ(s->GrandMean, 115.5f);
    // About the true mean, divisor M - 1.
    const double sq = std::pow(101.5 - 120.25, 2) + std::pow(115.5 - 120.25, 2) + std::pow(129.5 - 120.25, 2);
    EXPECT_FLOAT_EQ(s->EstimateSko, static_cast<float>(std::sqrt(sq / 2)));

    // Estimate bins: y = estimate + 32 - T = 13.25, 27.25, 41.25.
    for (int b = 0; b < 64; ++b) {
        EXPECT_EQ(s->EstimateHistogram[b], (b == 12 || b == 26 || b == 40) ? 1 : 0) << b;
    }
    // Sample bins: floor(x + 50 - T), each sample adds 1/12.
    const int sampleBins[] = {29, 30, 31, 32, 43, 44, 45, 46, 57, 58, 59, 60};
    for (int b = 0; b < 100; ++b) {
        bool hit = std::find(std::begin(sampleBins), std::end(sampleBins), b) != std::end(sampleBins);
        EXPECT_EQ(s->ProcessHistogram[b], hit ? static_cast<float>(1.0 / 12) : 0.0f) << b;
    }
    // The averaged signal does not use the random start.
    EXPECT_EQ(s->AveragedSignal[0], 1.5f);
    EXPECT_EQ(s->AveragedSignal[7167], 7168.5f);
    EXPECT_EQ(s->AveragedSignal[7168], 0.0f);
}

TEST(RunAveraging, StartCoversOneTo20480) {
    auto s = rampState(0);
    setParameters(*s, 1, 2, 1, 3);
    RunAveragingFrom(*s, 0.0f);
    EXPECT_EQ(s->MeanEstimates[0], 1.0f);
    EXPECT_EQ(s->MeanEstimates[1], 5.0f);  // 1 + tau + s
    RunAveragingFrom(*s, std::nextafter(1.0f, 0.0f));
    EXPECT_EQ(s->MeanEstimates[0], 20480.0f);
}

// The ring: 28672 is used unchanged, 28673 becomes 1, and larger indices lose
// 28672 as often as needed. Checked against the literal rule in a naive loop.
TEST(RunAveraging, AveragedSignalFollowsTheRingExactly) {
    auto s = std::make_unique<ExperimentState>();
    s->TrueMean = 4;
    GenerateSignal(*s, {"10", KindUniformText, {}});
    struct Case {
        int N, step;
    };
    for (Case c : {Case{2, 21506}, Case{4, 32767}, Case{256, 1}, Case{15, 4000}, Case{1, 0}, Case{3, 0}}) {
        SCOPED_TRACE("N " + std::to_string(c.N) + " step " + std::to_string(c.step));
        setParameters(*s, c.N, 1, c.step, 0);
        s->RealizationCount = 2;
        RunAveragingFrom(*s, 0.5f);
        for (int i = 0; i < AveragedLength; ++i) {
            float sum = 0;
            for (int j = 0; j < c.N; ++j) {
                std::int64_t k = i + static_cast<std::int64_t>(j) * c.step;
                while (k > 28672) k -= 28672;
                sum = sum + s->SignalBuffer[k];
            }
            ASSERT_EQ(s->AveragedSignal[i], static_cast<float>(static_cast<double>(sum) / c.N)) << i;
        }
    }
    auto ramp = rampState(0);
    setParameters(*ramp, 2, 2, 21506, 0);
    RunAveragingFrom(*ramp, 0.5f);
    EXPECT_EQ(ramp->AveragedSignal[7166], (7166.0f + 28672.0f) / 2);
    EXPECT_EQ(ramp->AveragedSignal[7167], (7167.0f + 1.0f) / 2);
    EXPECT_EQ(ramp->AveragedSignal[0], 21506.0f / 2);  // index 0 is read
}

TEST(RunAveraging, RealizationIndicesWrapAt28672) {
    auto s = rampState(0);
    // Start 20480, step 4096: samples 20480, 24576, 28672, 32768 -> 4096.
    setParameters(*s, 4, 1, 4096, 0);
    s->RealizationCount = 2;
    RunAveragingFrom(*s, startAt(20480));
    EXPECT_EQ(s->RunningMeans[2], (20480.0f + 24576.0f + 28672.0f) / 3);
    EXPECT_EQ(s->RunningMeans[3], (20480.0f + 24576.0f + 28672.0f + 4096.0f) / 4);
}

// Values exactly on the bin edges of both histograms.
TEST(RunAveraging, HistogramEdges) {
    auto s = rampState(4.0f);
    const float x[] = {-27.5f, 36.5f, -46.0f, 54.0f, std::nextafter(-27.5f, -100.0f), -26.5f};
    for (int i = 0; i < 6; ++i) s->SignalBuffer[1000 + i] = x[i];
    setParameters(*s, 1, 6, 1, 0);
    RunAveragingFrom(*s, startAt(1000));

    // y = x + 28: 0.5 counts in bin 0, 64.5 in none, just below 0.5 in none, 1.5 in bin 1.
    EXPECT_EQ(s->EstimateHistogram[0], 1);
    EXPECT_EQ(s->EstimateHistogram[1], 1);
    int total = 0;
    for (int b = 0; b < 64; ++b) total += s->EstimateHistogram[b];
    EXPECT_EQ(total, 2);
    EXPECT_EQ(s->EstimateHistogram[64], 0);

    // x - T = -50 counts in bin 0, x - T = 50 in none.
    const float w = static_cast<float>(1.0 / 6);
    EXPECT_EQ(s->ProcessHistogram[0], w);
    EXPECT_EQ(s->ProcessHistogram[18], 2 * w);  // -27.5 and just below it
    EXPECT_EQ(s->ProcessHistogram[19], w);      // -26.5
    EXPECT_EQ(s->ProcessHistogram[82], w);      // 36.5
    float sum = 0;
    for (int b = 0; b < 100; ++b) sum += s->ProcessHistogram[b];
    EXPECT_FLOAT_EQ(sum, 5 * w);
    EXPECT_EQ(s->ProcessHistogram[100], 0.0f);
}

// Estimates cycling 0, 1, 2, 3 have the grand mean 1.5 and squared
// deviations 2.25, 0.25, 0.25, 2.25, all exact in floats.
std::unique_ptr<ExperimentState> cyclingEstimates(int M) {
    auto s = rampState(1.5f);
    for (int r = 0; r < M; ++r) s->SignalBuffer[100 + r] = static_cast<float>(r % 4);
    for (int i = 0; i < 30721; ++i) s->RunningVariances[i] = -1;
    setParameters(*s, 1, M, 1, 0);
    return s;
}

double blockVariance(int firstEntry, int entry, double grandMean = 1.5) {
    double acc = 0;
    for (int t = firstEntry; t <= entry; ++t) acc += (t % 4 - grandMean) * (t % 4 - grandMean);
    return acc / (entry - firstEntry + 1);
}

TEST(RunAveraging, BlockVariancesOfEightEqualBlocks) {
    auto s = cyclingEstimates(128);
    RunAveragingFrom(*s, startAt(100));
    EXPECT_EQ(s->GrandMean, 1.5f);
    for (int t = 0; t < 128; ++t) {
        EXPECT_FLOAT_EQ(s->RunningVariances[t], static_cast<float>(blockVariance(t / 16 * 16, t))) << t;
    }
    EXPECT_EQ(s->RunningVariances[128], -1.0f);
}

TEST(RunAveraging, BlockRoundingCanLeaveEntriesUnwritten) {
    // M = 130: L = 16.25; blocks start at 0, 16, 32, 49, 65, 81, 98, 114
    // (halves to even) and hold 16 entries each, so 48 and 97 are skipped.
    auto s = cyclingEstimates(130);
    RunAveragingFrom(*s, startAt(100));
    EXPECT_EQ(s->GrandMean, static_cast<float>(193.0 / 130));
    const int starts[] = {0, 16, 32, 49, 65, 81, 98, 114};
    for (int q = 0; q < 8; ++q) {
        for (int k = 0; k < 16; ++k) {
            int t = starts[q] + k;
            EXPECT_FLOAT_EQ(s->RunningVariances[t], static_cast<float>(blockVariance(starts[q], t, s->GrandMean))) << t;
        }
    }
    EXPECT_EQ(s->RunningVariances[48], -1.0f);
    EXPECT_EQ(s->RunningVariances[97], -1.0f);
}

// Which entries the block rule writes, worked by hand: M = 300 gives
// L = 37.5 and blocks of 37 from 0, 38, 75, 112, 150, 188, 225, 262, which
// pass over 37, 149, 187 and 299; M = 116 gives blocks of 15 that meet and
// reach entry 116, past the run's own; M = 2049 gives blocks of 256 from
// 0, 256, 512, 768, 1024, 1281, 1537, 1793, which pass over 1280.
TEST(BlockVarianceWritten, EntriesTheBlocksSkip) {
    struct Case {
        int M;
        std::vector<int> skipped;
    };
    const std::vector<Case> cases = {
        {128, {}}, {300, {37, 149, 187, 299}}, {130, {48, 97}}, {116, {}}, {2049, {1280}}, {101, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("M " + std::to_string(c.M));
        const std::vector<bool> written = BlockVarianceWritten(c.M);
        ASSERT_EQ(written.size(), static_cast<std::size_t>(c.M));
        std::vector<int> skipped;
        for (int t = 0; t < c.M; ++t) {
            if (!written[t]) skipped.push_back(t);
        }
        EXPECT_EQ(skipped, c.skipped);
    }
    for (int M : {100, 64, 1}) {
        const std::vector<bool> written = BlockVarianceWritten(M);
        EXPECT_EQ(std::count(written.begin(), written.end(), true), 0) << "M " << M;
    }
}

// The entries a run leaves alone are exactly those the rule says it skips,
// for every M the averaging accepts.
TEST(BlockVarianceWritten, AgreesWithWhatTheRunWrites) {
    auto s = rampState(0);
    for (int M = 95; M <= 2049; ++M) {
        for (int t = 0; t <= M; ++t) s->RunningVariances[t] = -1;
        setParameters(*s, 1, M, 1, 0);
        RunAveragingFrom(*s, startAt(100));
        const std::vector<bool> written = BlockVarianceWritten(M);
        for (int t = 0; t < M; ++t) {
            ASSERT_EQ(written[t], s->RunningVariances[t] != -1.0f) << "M " << M << " entry " << t;
        }
    }
}

// The state keeps the sizes of the run whose results it holds: a refused or
// failed run changes none of them, and a run of M <= 100 leaves
// the block variances, and their M, to the run that wrote them.
TEST(AverageFromTexts, ResultsKeepTheSizesOfTheirRun) {
    auto s = rampState(4);
    s->CorrelationTime = 10;
    ASSERT_EQ(AverageFromTexts(*s, {"16", "512", "4", "0,8"}), AveragingOutcome::Done);
    struct Step {
        const char *n, *m, *step;
        bool done;
        int N, M, stepDone, varianceM;
    };
    const Step steps[] = {
        {"32", "64", "1", true, 32, 64, 1, 512},
        {"16", "3000", "1", false, 32, 64, 1, 512},   // M N above 30720
        {"8", "300", "-3", false, 32, 64, 1, 512},    // a negative step fails
        {"-4", "300", "1", false, 32, 64, 1, 512},    // no samples
        {"8", "300", "2", true, 8, 300, 2, 300},
    };
    for (const Step& c : steps) {
        SCOPED_TRACE(std::string(c.n) + " / " + c.m + " / " + c.step);
        if (c.done) {
            EXPECT_EQ(AverageFromTexts(*s, {c.n, c.m, c.step, "0,8"}), AveragingOutcome::Done);
        } else {
            try {
                EXPECT_EQ(AverageFromTexts(*s, {c.n, c.m, c.step, "0,8"}), AveragingOutcome::TooLarge);
            } catch (const ProcError&) {
            }
        }
        EXPECT_EQ(s->AveragedSampleCount, c.N);
        EXPECT_EQ(s->AveragedRealizationCount, c.M);
        EXPECT_EQ(s->AveragedStep, c.stepDone);
        EXPECT_EQ(s->VarianceRealizationCount, c.varianceM);
    }
}

TEST(RunAveraging, AtMost100RealizationsLeaveBlockVariancesAlone) {
    auto s = cyclingEstimates(100);
    RunAveragingFrom(*s, startAt(100));
    for (int t = 0; t < 100; ++t) ASSERT_EQ(s->RunningVariances[t], -1.0f);
}

TEST(ConfidenceFactor, TableValuesAndTheExactQuantile) {
    const std::pair<const char*, float> cases[] = {
        {"0,8", 1.282f}, {"0.8", 1.282f}, {"0,9", 1.643f}, {" 0,98", 2.325f},
        {"0,95", 1.959964f}, {"0,99", 2.575829f}, {"0,5", 0.6744898f},
        {"1,5", 1.5f}, {"1", 1.0f}, {"1e3", 1000.0f},
        // Below 1 as typed, though 1 as a float: the quantile of the text.
        {"0,99999999", 5.730729f}, {"0.999999999", 6.10941f},
    };
    for (auto [text, factor] : cases) {
        ExperimentState* s = new ExperimentState;
        SetConfidenceFactor(*s, text);
        EXPECT_NEAR(s->ConfidenceFactor, factor, 2e-6f) << text;
        delete s;
    }
    // A mapped value is never mapped again.
    EXPECT_EQ(ConfidenceFactorFor(0.8f), 1.282f);
    auto s = std::make_unique<ExperimentState>();
    s->ConfidenceFactor = 7;
    EXPECT_THROW(SetConfidenceFactor(*s, "abc"), ProcError);
    EXPECT_EQ(s->ConfidenceFactor, 7.0f);
}

TEST(AverageFromTexts, SizeCheckAt30720) {
    struct Case {
        const char *n, *m;
        AveragingOutcome outcome;
    };
    const Case cases[] = {
        {"256", "120", AveragingOutcome::Done},     {"30721", "1", AveragingOutcome::TooLarge},
        {"1", "30721", AveragingOutcome::TooLarge}, {"32", "512", AveragingOutcome::Done},
        {"64", "512", AveragingOutcome::TooLarge},  {"256", "128", AveragingOutcome::TooLarge},
        {"15360", "2", AveragingOutcome::Done},     {"32767", "32767", AveragingOutcome::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.n) + " x " + c.m);
        auto s = rampState(4);
        s->CorrelationTime = 10;
        EXPECT_EQ(AverageFromTexts(*s, {c.n, c.m, "1", "0,8"}), c.outcome);
        if (c.outcome == AveragingOutcome::TooLarge) {
            // Nothing of a refused run reaches the state.
            EXPECT_EQ(s->GrandMean, 0.0f);
            EXPECT_EQ(s->ConfidenceFactor, 0.0f);
            EXPECT_EQ(s->SampleCount, 0);
            EXPECT_EQ(s->RealizationCount, 0);
        } else {
            EXPECT_EQ(s->ConfidenceFactor, 1.282f);
        }
    }
}

// A failed run keeps every result of the previous run, and the sizes and
// factor that run read: the parameters the state holds are those of its
// results.
TEST(AverageFromTexts, FailuresKeepThePreviousResults) {
    struct Case {
        const char *n, *m, *step, *beta;
    };
    const Case cases[] = {
        {"16", "1", "1", "0,8"},       // division by M - 1 = 0
        {"0", "4", "1", "0,8"},        // division by N = 0
        {"1", "2050", "1", "0,5"},     // no place for estimate 2049
        {"4", "0", "1", "0,8"},        // 1 / (M N)
        {"4", "8", "-3", "0,98"},      // index below the signal
        {"abc", "8", "1", "0,8"},      // nothing read
        {"4", "x", "1", "0,8"},        // N read, M not
        {"4", "8", "99999", "0,8"},    // step beyond 16 bits
        {"4", "8", "2", "x"},          // sizes read, the probability not
        {"1", "3000", "1", "0,5"},     // M N above 30720: refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.n) + " / " + c.m + " / " + c.step);
        auto s = std::make_unique<ExperimentState>();
        s->TrueMean = 4.5f;
        s->CorrelationTime = 10;
        GenerateSignal(*s, {"10", KindUniformText, {}});
        ASSERT_EQ(AverageFromTexts(*s, {"16", "256", "1", "0,8"}), AveragingOutcome::Done);
        auto good = std::make_unique<ExperimentState>(*s);

        try {
            EXPECT_EQ(AverageFromTexts(*s, {c.n, c.m, c.step, c.beta}), AveragingOutcome::TooLarge);
        } catch (const ProcError&) {
        }
        EXPECT_EQ(s->SampleCount, 16);
        EXPECT_EQ(s->RealizationCount, 256);
        EXPECT_EQ(s->SampleStep, 1);
        EXPECT_EQ(s->ConfidenceFactor, 1.282f);
        EXPECT_EQ(s->EstimateSko, good->EstimateSko);
        EXPECT_EQ(s->GrandMean, good->GrandMean);
        EXPECT_TRUE(s->MeanEstimates == good->MeanEstimates);
        EXPECT_TRUE(s->EstimateHistogram == good->EstimateHistogram);
        EXPECT_TRUE(s->ProcessHistogram == good->ProcessHistogram);
        EXPECT_TRUE(s->RunningMeans == good->RunningMeans);
        EXPECT_TRUE(s->AveragedSignal == good->AveragedSignal);
        EXPECT_TRUE(s->RunningVariances == good->RunningVariances);
    }
}

// The results of `good` still in `s` after a failed run.
void expectResultsKept(const ExperimentState& s, const ExperimentState& good) {
    EXPECT_EQ(s.EstimateSko, good.EstimateSko);
    EXPECT_EQ(s.GrandMean, good.GrandMean);
    EXPECT_EQ(s.VarianceEstimate, good.VarianceEstimate);
    EXPECT_EQ(s.VarianceOfVariance, good.VarianceOfVariance);
    EXPECT_TRUE(s.MeanEstimates == good.MeanEstimates);
    EXPECT_TRUE(s.EstimateHistogram == good.EstimateHistogram);
    EXPECT_TRUE(s.ProcessHistogram == good.ProcessHistogram);
    EXPECT_TRUE(s.RunningMeans == good.RunningMeans);
    EXPECT_TRUE(s.AveragedSignal == good.AveragedSignal);
    EXPECT_TRUE(s.RunningVariances == good.RunningVariances);
}

// Runs whose 32-bit sums, or whose half-width, would leave the float range
// fail like any other bad run: no infinity is stored, every earlier result
// stays. Large values whose sums stay floats still average.
TEST(AverageFromTexts, ValuesBeyondTheFloatRangeFailAndKeepThePreviousResults) {
    struct Case {
        const char* name;
        float sample;     // every sample of the signal; 0 keeps the uniform one
        float trueMean;
        const char* n;
        const char* beta;
    };
    const Case cases[] = {
        {"sums of 16 samples of 3e38", 3e38f, 3e38f, "16", "0,8"},
        {"sums of 16 samples of -3e38", -3e38f, -3e38f, "16", "0,8"},
        {"sums of 256 samples of 2e36", 2e36f, 2e36f, "256", "0,8"},
        // The spread of the uniform signal's estimates is a few units.
        {"half-width of a typed factor 3e38", 0, 4.5f, "16", "3e38"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = std::make_unique<ExperimentState>();
        s->TrueMean = 4.5f;
        s->CorrelationTime = 10;
        GenerateSignal(*s, {"10", KindUniformText, {}});
        ASSERT_EQ(AverageFromTexts(*s, {"16", "256", "1", "0,8"}), AveragingOutcome::Done);
        const auto good = std::make_unique<ExperimentState>(*s);
        if (c.sample != 0) {
            for (int k = 0; k < SignalLength; ++k) s->SignalBuffer[k] = c.sample;
        }
        s->TrueMean = c.trueMean;

        EXPECT_THROW(AverageFromTexts(*s, {c.n, "64", "1", c.beta}), ProcError);
        expectResultsKept(*s, *good);
    }

    // 2^112 (5.2e33, below the 1e34 the tool loads): its sums of up to
    // 30720 samples stay floats, exact multiples of it, so the estimates
    // equal the samples and the spread is 0.
    const float big = 0x1p112f;
    auto s = std::make_unique<ExperimentState>();
    for (int k = 0; k < SignalLength; ++k) s->SignalBuffer[k] = big;
    s->TrueMean = big;
    s->CorrelationTime = 0;
    for (const char* n : {"16", "15360"}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(AverageFromTexts(*s, {n, "2", "1", "0,8"}), AveragingOutcome::Done);
        EXPECT_EQ(s->GrandMean, big);
        EXPECT_EQ(s->MeanEstimates[0], big);
        EXPECT_EQ(s->EstimateSko, 0.0f);
    }
}

// A confidence factor of zero or below gives no interval: it is refused with
// the averaging's error, the factor and every result kept. A typed beta
// above 1 stays the factor itself.
TEST(ConfidenceFactor, ZeroOrBelowIsRefused) {
    auto s = std::make_unique<ExperimentState>();
    s->TrueMean = 4.5f;
    s->CorrelationTime = 10;
    GenerateSignal(*s, {"10", KindUniformText, {}});
    ASSERT_EQ(AverageFromTexts(*s, {"16", "256", "1", "0,9"}), AveragingOutcome::Done);
    const auto good = std::make_unique<ExperimentState>(*s);
    for (const char* beta : {"-1", "0", "0,0", "-0,3", "-1e-30"}) {
        SCOPED_TRACE(beta);
        EXPECT_THROW(SetConfidenceFactor(*s, beta), ProcError);
        EXPECT_EQ(s->ConfidenceFactor, 1.643f);
        EXPECT_THROW(AverageFromTexts(*s, {"16", "256", "1", beta}), ProcError);
        EXPECT_EQ(s->ConfidenceFactor, 1.643f);
        expectResultsKept(*s, *good);
    }
    // With the spread now held, a factor whose half-width overflows.
    ASSERT_GT(s->EstimateSko, 1.0f);
    EXPECT_THROW(SetConfidenceFactor(*s, "3e38"), ProcError);
    EXPECT_EQ(s->ConfidenceFactor, 1.643f);

    SetConfidenceFactor(*s, "1,5");
    EXPECT_EQ(s->ConfidenceFactor, 1.5f);
    ASSERT_EQ(AverageFromTexts(*s, {"16", "256", "1", "2"}), AveragingOutcome::Done);
    EXPECT_EQ(s->ConfidenceFactor, 2.0f);
}

// N or M below 1 fail before the random start is drawn and keep every
// result, read-out value and size.
TEST(AverageFromTexts, NoSamplesOrNoRealizationsFailBeforeTheDraw) {
    struct Case {
        const char *n, *m;
    };
    for (const Case& c : {Case{"-4", "256"}, Case{"16", "-3"}, Case{"0", "16"}, Case{"16", "0"},
                          Case{"-200", "-200"}, Case{"-1", "30721"}}) {
        SCOPED_TRACE(std::string(c.n) + " / " + c.m);
        auto s = std::make_unique<ExperimentState>();
        s->TrueMean = 4.5f;
        GenerateSignal(*s, {"10", KindUniformText, {}});
        ASSERT_EQ(AverageFromTexts(*s, {"16", "256", "1", "0,8"}), AveragingOutcome::Done);
        auto good = std::make_unique<ExperimentState>(*s);
        UniformRandom replay = s->Random;

        EXPECT_THROW(AverageFromTexts(*s, {c.n, c.m, "1", "0,8"}), ProcError);
        EXPECT_EQ(s->Random.next(), replay.next()) << "nothing drawn";
        EXPECT_EQ(s->SampleCount, 16);
        EXPECT_EQ(s->RealizationCount, 256);
        EXPECT_EQ(s->GrandMean, good->GrandMean);
        EXPECT_EQ(s->EstimateSko, good->EstimateSko);
        EXPECT_EQ(s->VarianceEstimate, good->VarianceEstimate);
        EXPECT_EQ(s->VarianceOfVariance, good->VarianceOfVariance);
        EXPECT_TRUE(s->MeanEstimates == good->MeanEstimates);
        EXPECT_TRUE(s->RunningMeans == good->RunningMeans);
        EXPECT_EQ(s->AveragedSampleCount, 16);
        EXPECT_EQ(s->AveragedRealizationCount, 256);
    }
}

// Three realizations of two samples about T = 1, worked by hand:
// x = (1, 3), (0, 2), (5, 1) give D_r = 2, 1, 8, so D = 11/3, and the
// spread of the D_r is (25 + 64 + 169) / 9 / (3 - 1) = 43/3. The same
// samples are placed where each way of reading them finds them.
TEST(VarianceReadOuts, WorkedByHand) {
    const float x[3][2] = {{1, 3}, {0, 2}, {5, 1}};
    struct Case {
        int step, tau;
        const char* how;
    };
    for (const Case& c : {Case{1, 0, "side by side"}, Case{5, 3, "apart"},
                          Case{2, -1, "a negative gap: one sample at a time"}}) {
        SCOPED_TRACE(c.how);
        auto s = rampState(1.0f);
        const int first = 1000;
        // Realization r, sample j lies at first + r tau + (r N + j) step.
        for (int r = 0; r < 3; ++r) {
            for (int j = 0; j < 2; ++j) s->SignalBuffer[first + r * c.tau + (r * 2 + j) * c.step] = x[r][j];
        }
        setParameters(*s, 2, 3, c.step, c.tau);
        RunAveragingFrom(*s, startAt(first));
        ASSERT_EQ(s->MeanEstimates[0], 2.0f);
        ASSERT_EQ(s->MeanEstimates[1], 1.0f);
        ASSERT_EQ(s->MeanEstimates[2], 3.0f);
        EXPECT_DOUBLE_EQ(s->VarianceEstimate, 11.0 / 3);
        EXPECT_DOUBLE_EQ(s->VarianceOfVariance, 43.0 / 3);
    }
}

// For the generated Gaussian signal D estimates the signal's variance about
// the true mean: 4096 correlated samples (tau = 10) put it within a few
// tenths of it. The spread of the realizations' own estimates is positive.
TEST(VarianceReadOuts, DEstimatesTheGaussianSignalsVariance) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        auto s = std::make_unique<ExperimentState>();
        s->Random.reseed(seed);
        s->TrueMean = 4.5f;
        GenerateSignal(*s, {"10", KindGaussianText, ESTLAB_DATA_DIR});
        double variance = 0;
        for (int k = 1; k <= RingLength; ++k) variance += std::pow(s->SignalBuffer[k] - 4.5, 2);
        variance /= RingLength;
        ASSERT_GT(variance, 1.0);

        setParameters(*s, 16, 256, 1, 10);
        RunAveraging(*s);
        EXPECT_NEAR(s->VarianceEstimate, variance, 0.25 * variance);
        EXPECT_GT(s->VarianceOfVariance, 0.0);
        setParameters(*s, 120, 256, 1, 10);
        RunAveraging(*s);
        EXPECT_NEAR(s->VarianceEstimate, variance, 0.15 * variance);
    }
}

TEST(RunAveraging, TwoRunsShareTheAveragedSignalButNotTheEstimates) {
    auto s = std::make_unique<ExperimentState>();
    s->Random.reseed(3);
    s->TrueMean = 5;
    GenerateSignal(*s, {"10", KindGaussianText, ESTLAB_DATA_DIR});
    setParameters(*s, 16, 256, 1, 10);
    RunAveraging(*s);
    auto first = std::make_unique<ExperimentState>(*s);
    RunAveraging(*s);
    EXPECT_TRUE(s->AveragedSignal == first->AveragedSignal);
    EXPECT_FALSE(s->MeanEstimates == first->MeanEstimates);
    for (int r = 0; r < 256; ++r) ASSERT_TRUE(std::isfinite(s->MeanEstimates[r]));
    EXPECT_GT(s->EstimateSko, 0.0f);
}

}  // namespace
