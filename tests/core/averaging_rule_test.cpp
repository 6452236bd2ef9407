// SPDX-License-Identifier: GPL-3.0-or-later
// The averaging against the rule written out as plainly as possible: one
// sample at a time, every index reduced by repeated subtraction, every sum a
// 32-bit float. The program's loops take shortcuts (tiles of sums held side
// by side, realizations gathered in stretches, the distribution estimate
// from counts); every value they produce must be the very float the rule
// gives, over parameters that reach the ring end, step 0, the largest steps
// and the size limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/averaging.h"
#include "core/errors.h"
#include "core/generator.h"
#include "core/state.h"

using namespace estlab;

namespace {

struct Expected {
    std::vector<float> averaged, running, process, estimates, variances;
    std::vector<std::int16_t> estimateHistogram;
    float sko = 0, grandMean = 0;
    double varianceEstimate = 0, varianceOfVariance = 0;
};

float at(const ExperimentState& s, std::int64_t k) {
    if (k < 0 || k > 30720) throw ProcError("index");
    return s.SignalBuffer[k];
}

std::int64_t reduced(std::int64_t k) {
    while (k > 28672) k -= 28672;
    return k;
}

// The rule, literally. Block variances start from the state's entries; an
// estimate index at or past M reads what the state held before the run.
Expected byTheRule(const ExperimentState& s, float u) {
    const std::int64_t N = s.SampleCount, M = s.RealizationCount, step = s.SampleStep, tau = s.CorrelationTime;
    const double T = s.TrueMean;
    Expected e;
    if (N < 1 || M < 1) throw ProcError("no samples or no realizations");
    e.averaged.resize(7168);
    for (std::int64_t i = 0; i < 7168; ++i) {
        float sum = 0;
        for (std::int64_t j = 0; j < N; ++j) sum = sum + at(s, reduced(i + j * step));
        if (N == 0) throw ProcError("division by zero");
        e.averaged[i] = static_cast<float>(static_cast<double>(sum) / N);
    }
    if (M * N == 0) throw ProcError("division by zero");
    const float w = static_cast<float>(1.0 / (M * N));
    e.running.resize(M * N);
    e.process.assign(100, 0.0f);
    e.estimateHistogram.assign(64, 0);
    std::int64_t p = static_cast<std::int64_t>(std::floor(20480.0 * u)) + 1 - tau;
    float sumOfSquares = 0, g = 0;
    std::vector<double> variances;  // each realization's, about T
    for (std::int64_t r = 0; r < M; ++r) {
        p = p + tau;
        float total = 0;
        double squares = 0;
        for (std::int64_t j = 0; j < N; ++j) {
            const std::int64_t m = r * N + j;
            if (m > 30720) throw ProcError("running means");
            const double x = at(s, reduced(p + m * step));
            total = static_cast<float>(total + x);
            squares += (x - T) * (x - T);
            e.running[m] = static_cast<float>(static_cast<double>(total) / (j + 1));
            const double b = std::floor(x + 50.0 - T);
            if (b >= 0 && b <= 99) e.process[static_cast<int>(b)] = e.process[static_cast<int>(b)] + w;
        }
        variances.push_back(squares / N);
        const float estimate = static_cast<float>(static_cast<double>(total) / N);
        if (r > 2048) throw ProcError("estimates");
        e.estimates.push_back(estimate);
        sumOfSquares = static_cast<float>(sumOfSquares + std::pow(static_cast<double>(estimate) - T, 2));
        g = g + estimate;
        const float y = static_cast<float>(static_cast<double>(estimate) + 32.0 - T);
        for (int b = 0; b < 64; ++b) {
            if (static_cast<float>(b) + 0.5f <= y && y < static_cast<float>(b) + 1.5f) ++e.estimateHistogram[b];
        }
    }
    e.grandMean = static_cast<float>(static_cast<double>(g) / M);
    if (M == 1) throw ProcError("division by zero");
    e.sko = static_cast<float>(std::sqrt(static_cast<double>(sumOfSquares) / (M - 1)));
    for (double d : variances) e.varianceEstimate += d;
    e.varianceEstimate /= M;
    for (double d : variances) e.varianceOfVariance += (d - e.varianceEstimate) * (d - e.varianceEstimate);
    e.varianceOfVariance /= M - 1;
    e.variances.assign(s.RunningVariances.data(), s.RunningVariances.data() + M + 1);  // the last block can write entry M
    if (M > 100) {
        const double L = M / 8.0;
        for (int q = 0; q < 8; ++q) {
            std::int64_t t = static_cast<std::int64_t>(std::nearbyint(q * L));
            float acc = 0;
            const std::int64_t K = static_cast<std::int64_t>(std::nearbyint(L - 1));
            for (std::int64_t k = 0; k <= K; ++k, ++t) {
                const float estimate = t < M ? e.estimates.at(t) : s.MeanEstimates[t];
                acc = static_cast<float>(acc + std::pow(static_cast<double>(estimate) - e.grandMean, 2));
                e.variances.at(t) = static_cast<float>(static_cast<double>(acc) / (k + 1));
            }
        }
    }
    return e;
}

template <typename T, std::size_t Size>
void expectSame(const CheckedBuffer<T, Size>& got, const std::vector<T>& want, const char* what) {
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[static_cast<std::int64_t>(i)], want[i]) << what << " " << i;
    }
}

std::unique_ptr<ExperimentState> experiment(const char* kind, std::uint64_t seed) {
    auto s = std::make_unique<ExperimentState>();
    BeginStartUp(*s, seed);
    DrawTrueMean(*s);
    GenerateSignal(*s, {"10", kind, ESTLAB_DATA_DIR});
    // Entries no block writes must keep what was there.
    for (int t = 0; t < 30721; ++t) s->RunningVariances[t] = -1.0f - static_cast<float>(t);
    return s;
}

struct Case {
    int N, M, step, tau;
    float u;
};

std::string describe(const Case& c) {
    return "N " + std::to_string(c.N) + " M " + std::to_string(c.M) + " step " + std::to_string(c.step) +
           " tau " + std::to_string(c.tau) + " u " + std::to_string(c.u);
}

void check(ExperimentState& s, const Case& c) {
    SCOPED_TRACE(describe(c));
    s.SampleCount = c.N;
    s.RealizationCount = c.M;
    s.SampleStep = static_cast<std::int16_t>(c.step);
    s.CorrelationTime = static_cast<std::int16_t>(c.tau);
    std::optional<Expected> want;
    try {
        want = byTheRule(s, c.u);
    } catch (const ProcError&) {
    }
    if (!want) {
        auto before = std::make_unique<ExperimentState>(s);
        EXPECT_THROW(RunAveragingFrom(s, c.u), ProcError);
        EXPECT_TRUE(s.AveragedSignal == before->AveragedSignal && s.RunningMeans == before->RunningMeans &&
                    s.MeanEstimates == before->MeanEstimates && s.ProcessHistogram == before->ProcessHistogram &&
                    s.RunningVariances == before->RunningVariances);
        return;
    }
    RunAveragingFrom(s, c.u);
    expectSame(s.AveragedSignal, want->averaged, "averaged signal");
    expectSame(s.RunningMeans, want->running, "running mean");
    expectSame(s.ProcessHistogram, want->process, "distribution bin");
    expectSame(s.MeanEstimates, want->estimates, "estimate");
    expectSame(s.EstimateHistogram, want->estimateHistogram, "estimate bin");
    expectSame(s.RunningVariances, want->variances, "block variance");
    EXPECT_EQ(s.EstimateSko, want->sko);
    EXPECT_EQ(s.GrandMean, want->grandMean);
    EXPECT_DOUBLE_EQ(s.VarianceEstimate, want->varianceEstimate);
    EXPECT_DOUBLE_EQ(s.VarianceOfVariance, want->varianceOfVariance);
}

const Case kCases[] = {
    {256, 120, 1, 10, 0.27f},        // the largest listed N with the most realizations
    {14, 2049, 1, 10, 0.5f},         // every estimate entry
    {256, 120, 12, 10, 0.3f},        // a step that skips
    {4, 7, 28672, 0, 0.99999f},      // a step of one whole ring: index 0, then 28672
    {5, 3, 28671, 100, 0.1f},        // a step one short of the ring
    {2, 3, 32767, 32767, 0.6f},      // the largest 16-bit step and gap
    {2, 2, 21506, 0, 0.5f},          // a step that wraps every other sample
    {1, 2, 0, 5, 0.0f},              // step 0, the first possible start
    {3, 200, 0, 0, 0.7f},            // step 0 and no gap: one sample read thrice
    {7, 130, 4096, 37, 0.4f},        // blocks of unequal rounding
    {1, 2049, 1, 0, 0.99999994f},    // the last possible start
    {120, 256, 3, 50, 0.123f},       // more realizations than samples
    {50, 116, 2, 10, 0.6f},          // the last block reads entry M, left by the run before
    {30, 132, 5, 20, 0.45f},         // likewise entry 132
    {30720, 1, 1, 10, 0.2f},         // M = 1 fails at the spread
    {0, 5, 1, 10, 0.2f},             // N = 0 fails at the first division
    {8, 8, -3, 10, 0.2f},            // a negative step reaches below index 0
    {5, 2050, 1, 10, 0.2f},          // one estimate more than the buffer holds
    {4, 4, 1, 10, -0.5f},            // a start before the signal
    {-4, 256, 1, 10, 0.2f},          // no samples: nothing to estimate
    {16, -3, 1, 10, 0.2f},           // no realizations
    {-200, -200, 1, 10, 0.2f},       // both
    {16, 120, 1, -1, 0.3f},          // a negative gap: the realizations read one at a time
};

}  // namespace

TEST(AveragingRule, GaussianSignal) {
    auto s = experiment(KindGaussianText, 11);
    for (const Case& c : kCases) check(*s, c);
    // The largest N that passes the size check (slow by the rule: once).
    check(*s, {15360, 2, 1, 10, 0.99f});
}

TEST(AveragingRule, UniformSignal) {
    auto s = experiment(KindUniformText, 12);
    for (const Case& c : kCases) check(*s, c);
}

// Every sample in one bin of the distribution estimate: that bin adds w
// 30720 times, and the rest stay 0; samples exactly on bin edges.
TEST(AveragingRule, OneBinAndBinEdges) {
    auto s = experiment(KindUniformText, 13);
    s->TrueMean = 4.0f;
    for (int k = 0; k < 30721; ++k) s->SignalBuffer[k] = 4.25f;
    check(*s, {256, 120, 1, 10, 0.5f});
    for (int k = 0; k < 30721; ++k) s->SignalBuffer[k] = static_cast<float>(k % 101 - 50) + 4.0f;
    check(*s, {256, 120, 1, 10, 0.5f});
    check(*s, {3000, 10, 7, 3, 0.25f});
}
