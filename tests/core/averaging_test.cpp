#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "averaging.h"
#include "errors.h"
#include "generator.h"
#include "state.h"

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

TEST(RunAveraging, AtMost100RealizationsLeaveBlockVariancesAlone) {
    auto s = cyclingEstimates(100);
    RunAveragingFrom(*s, startAt(100));
    for (int t = 0; t < 100; ++t) ASSERT_EQ(s->RunningVariances[t], -1.0f);
}

TEST(ConfidenceFactor, TableValuesAndTheExactQuantile) {
    const std::pair<const char*, float> cases[] = {
        {"0,8", 1.282f}, {"0.8", 1.282f}, {"0,9", 1.643f}, {" 0,98", 2.325f},
        {"0,95", 1.959964f}, {"0,99", 2.575829f}, {"0,5", 0.6744898f},
        {"1,5", 1.5f}, {"1", 1.0f}, {"0", 0.0f}, {"-0,3", -0.3f},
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
        EXPECT_EQ(s->ConfidenceFactor, 1.282f) << "read before the check";
        if (c.outcome == AveragingOutcome::TooLarge) {
            EXPECT_EQ(s->GrandMean, 0.0f);
        }
    }
}

// A failed run keeps every result of the previous run; only the values read
// from the lists change.
TEST(AverageFromTexts, FailuresKeepThePreviousResults) {
    struct Case {
        const char *n, *m, *step;
        int storedN, storedM;
    };
    const Case cases[] = {
        {"16", "1", "1", 16, 1},       // division by M - 1 = 0
        {"0", "4", "1", 0, 4},         // division by N = 0
        {"1", "2050", "1", 1, 2050},   // no place for estimate 2049
        {"4", "0", "1", 4, 0},         // 1 / (M N)
        {"4", "8", "-3", 4, 8},        // index below the signal
        {"abc", "8", "1", 16, 256},    // nothing read
        {"4", "x", "1", 4, 256},       // N read, M not
        {"4", "8", "99999", 4, 8},     // step beyond 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.n) + " / " + c.m + " / " + c.step);
        auto s = std::make_unique<ExperimentState>();
        s->TrueMean = 4.5f;
        s->CorrelationTime = 10;
        GenerateSignal(*s, {"10", KindUniformText, {}});
        ASSERT_EQ(AverageFromTexts(*s, {"16", "256", "1", "0,8"}), AveragingOutcome::Done);
        auto good = std::make_unique<ExperimentState>(*s);

        EXPECT_THROW(AverageFromTexts(*s, {c.n, c.m, c.step, "0,8"}), ProcError);
        EXPECT_EQ(s->SampleCount, c.storedN);
        EXPECT_EQ(s->RealizationCount, c.storedM);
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
