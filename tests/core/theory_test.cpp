// SPDX-License-Identifier: GPL-3.0-or-later
// The spread that theory predicts for the mean estimate: hand-worked cases,
// and the measured curves of long studies lying around it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/averaging.h"
#include "core/errors.h"
#include "core/generator.h"
#include "core/state.h"
#include "core/studies.h"
#include "core/theory.h"

using namespace estlab;

namespace {

const std::filesystem::path DataDir = ESTLAB_DATA_DIR;

Coefficients taps(std::initializer_list<std::int32_t> h) {
    Coefficients c;
    c.K = static_cast<std::int32_t>(h.size());
    std::int32_t j = 0;
    for (std::int32_t v : h) c.values[j++] = v;
    return c;
}

std::vector<double> rhoOfFile(int tau) {
    std::ifstream in(DataDir / std::to_string(tau));
    EXPECT_TRUE(in.is_open()) << tau;
    return FilterAutocorrelation(ReadCoefficients(in));
}

TEST(FilterAutocorrelation, WorkedByHand) {
    struct Case {
        const char* what;
        Coefficients c;
        std::vector<double> rho;
    };
    const std::vector<Case> cases = {
        {"one tap: white noise", taps({7}), {1.0}},
        {"two equal taps", taps({1, 1}), {1.0, 0.5}},
        // sum h^2 = 14; lag 1: 3*(-1) + (-1)*2 = -5; lag 2: 3*2 = 6.
        {"three taps of both signs", taps({3, -1, 2}), {1.0, -5.0 / 14, 6.0 / 14}},
        // The scale of the taps does not matter.
        {"scaled taps", taps({300, -100, 200}), {1.0, -5.0 / 14, 6.0 / 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> rho = FilterAutocorrelation(c.c);
        ASSERT_EQ(rho.size(), c.rho.size());
        for (std::size_t k = 0; k < rho.size(); ++k) EXPECT_NEAR(rho[k], c.rho[k], 1e-15) << "lag " << k;
    }
}

TEST(FilterAutocorrelation, RefusesAFilterWithoutTaps) {
    EXPECT_THROW(FilterAutocorrelation(taps({})), ProcError);
    EXPECT_THROW(FilterAutocorrelation(taps({0, 0, 0})), ProcError);
    Coefficients tooMany;
    tooMany.K = static_cast<std::int32_t>(MaxCoefficients) + 1;
    EXPECT_THROW(FilterAutocorrelation(tooMany), ProcError);
}

TEST(MeanSpread, WorkedByHand) {
    const std::vector<double> white = {1.0};
    const std::vector<double> twoTaps = {1.0, 0.5};  // taps {1, 1}
    const std::vector<double> signed3 = {1.0, -5.0 / 14, 6.0 / 14};
    const std::vector<double> tau10 = rhoOfFile(10);
    struct Case {
        const char* what;
        const std::vector<double>& rho;
        double sigma;
        std::int32_t n, step;
        double expected;
    };
    const std::vector<Case> cases = {
        {"white, one sample", white, 2.0, 1, 1, 2.0},
        {"white, four samples", white, 2.0, 4, 1, 1.0},
        {"white, 256 samples", white, 3.0, 256, 12, 3.0 / 16},
        // Step 0: every sample is the same one, so the mean spreads like one.
        {"step 0, two taps", twoTaps, 1.5, 7, 0, 1.5},
        {"step 0, coefficient file 10", tau10, 0.8, 256, 0, 0.8},
        // (1/2) (1 + 2 (1/2) (1/2)) = 3/4.
        {"two taps, n 2, step 1", twoTaps, 1.0, 2, 1, std::sqrt(0.75)},
        // (1/3) (1 + 2 ((2/3)(1/2) + (1/3) 0)) = 5/9.
        {"two taps, n 3, step 1", twoTaps, 1.0, 3, 1, std::sqrt(5.0) / 3},
        // Lags 2, 4, ... lie past the filter: like white noise.
        {"two taps, n 3, step 2", twoTaps, 1.0, 3, 2, 1.0 / std::sqrt(3.0)},
        {"two taps, negative step", twoTaps, 1.0, 3, -1, std::sqrt(5.0) / 3},
        // (1/3) (1 + 2 ((2/3)(-5/14) + (1/3)(6/14))) = (1/3) (1 - 8/42) = 17/63.
        {"three signed taps, n 3", signed3, 2.0, 3, 1, 2.0 * std::sqrt(17.0 / 63)},
        {"no samples", white, 2.0, 0, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(MeanSpread(c.sigma, c.rho, c.n, c.step), c.expected, 1e-12);
    }
}

// The spreads of an averaging's grand mean and SKO, summed here over every
// start the averaging can draw (each with the count of 24-bit uniform numbers
// that give it) and every pair of samples it reads at each, the ring indices
// worked as RunAveragingFrom works them: the covariance of two realizations'
// means is the mean of rho(|k - k'|) over their samples.
AveragingSpreads naiveSpreads(const std::vector<double>& rho, int N, int M, int step, int tau) {
    std::vector<double> starts(AveragingStartRange, 0.0);
    for (std::uint32_t n = 0; n < (1u << 24); ++n) {
        const float u = static_cast<float>(n) * (1.0f / 16777216.0f);
        starts[static_cast<std::size_t>(std::floor(static_cast<double>(AveragingStartRange) * u))] += 1.0 / (1u << 24);
    }
    auto correlation = [&](std::int64_t lag) { return lag < static_cast<std::int64_t>(rho.size()) ? rho[lag] : 0.0; };
    std::vector<double> mean(static_cast<std::size_t>(M) * M, 0.0);
    std::vector<std::int64_t> k(static_cast<std::size_t>(M) * N);
    for (int z = 0; z < AveragingStartRange; ++z) {
        std::int64_t p = z + 1 - tau;
        for (int r = 0; r < M; ++r) {
            p += tau;
            for (int j = 0; j < N; ++j) k[r * N + j] = ringIndex(p + static_cast<std::int64_t>(r * N + j) * step);
        }
        for (int a = 0; a < M * N; ++a) {
            for (int b = 0; b < M * N; ++b) {
                mean[(a / N) * M + b / N] += starts[z] * correlation(std::llabs(k[a] - k[b])) / (N * N);
            }
        }
    }
    double total = 0, trace = 0, squares = 0;
    for (int r = 0; r < M; ++r) {
        for (int s = 0; s < M; ++s) {
            total += mean[r * M + s];
            squares += mean[r * M + s] * mean[r * M + s];
        }
        trace += mean[r * M + r];
    }
    return {std::sqrt(total) / M, std::sqrt(squares / (2.0 * (M - 1) * trace))};
}

TEST(SpreadsOfAveraging, AgreeWithEveryStartAndPairSummed) {
    const std::vector<double> tau5 = rhoOfFile(5), tau10 = rhoOfFile(10);
    struct Case {
        const char* what;
        const std::vector<double>& rho;
        int N, M, step, tau;
    };
    const std::vector<Case> cases = {
        {"short of the ring's end", tau10, 4, 6, 1, 10},
        {"one place per realization (step 0)", tau10, 3, 8, 0, 10},
        // Realization 12 ends up 4 places before realization 0 once the
        // start is past 4; before that it lies at the ring's end, far from it.
        {"the last realization comes round next to the first", tau10, 2, 13, 1, 2387},
        // Each realization goes once round the ring; the next lies 5 places
        // further on: neighbours across the ring's end.
        {"realizations round the ring, interleaved", tau5, 4, 6, 7168, 5},
        {"several times round the ring", tau10, 5, 5, 9000, 30},
        {"step 0, round the ring", tau5, 2, 9, 0, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AveragingSpreads naive = naiveSpreads(c.rho, c.N, c.M, c.step, c.tau);
        const AveragingSpreads fast = SpreadsOfAveraging(1.5, c.rho, c.N, c.M, c.step, c.tau);
        EXPECT_NEAR(fast.grandMean, 1.5 * naive.grandMean, 1e-12);
        EXPECT_NEAR(fast.sko, 1.5 * naive.sko, 1e-12);
    }
}

TEST(SpreadsOfAveraging, WorkedByHand) {
    const std::vector<double> white = {1.0};
    const std::vector<double> twoTaps = {1.0, 0.5};   // taps {1, 1}
    const std::vector<double> tau10 = rhoOfFile(10);  // 70 taps: no correlation from lag 70 on
    struct Case {
        const char* what;
        const std::vector<double>& rho;
        double sigma;
        int N, M, step, tau;
        double grandMean, sko;
    };
    const std::vector<Case> cases = {
        // Independent realizations: the textbook sko / sqrt(M), and an SKO
        // of M deviations with divisor M - 1 spreading by
        // sko / sqrt(2 (M - 1)).
        {"white noise", white, 2.0, 4, 10, 1, 3, 2.0 / 2 / std::sqrt(10.0), 2.0 / 2 / std::sqrt(18.0)},
        {"samples 70 apart", tau10, 1.0, 16, 8, 70, 5, 0.25 / std::sqrt(8.0), 0.25 / std::sqrt(14.0)},
        // Every realization reads the very same sample: the grand mean
        // spreads like it; C is all sigma^2, tr C^2 = 9 sigma^4 and
        // tr C = 3 sigma^2, so the SKO spreads by sigma sqrt(9 / 12).
        {"the same sample three times", white, 2.0, 1, 3, 0, RingLength, 2.0, 2.0 * std::sqrt(0.75)},
        // Two realizations of one sample, 1 apart (rho 1/2): C = [[1, 1/2],
        // [1/2, 1]]: the grand mean's variance 3/4, tr C^2 = 5/2, tr C = 2.
        {"two neighbours", twoTaps, 1.0, 1, 2, 0, 1, std::sqrt(0.75), std::sqrt(2.5 / 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AveragingSpreads spreads = SpreadsOfAveraging(c.sigma, c.rho, c.N, c.M, c.step, c.tau);
        EXPECT_NEAR(spreads.grandMean, c.grandMean, 1e-12);
        EXPECT_NEAR(spreads.sko, c.sko, 1e-12);
    }
    EXPECT_TRUE(std::isnan(SpreadsOfAveraging(1.0, white, 16, 1, 1, 10).sko));
    EXPECT_THROW(SpreadsOfAveraging(1.0, white, 0, 16, 1, 10), ProcError);
    EXPECT_THROW(SpreadsOfAveraging(1.0, white, 256, 128, 1, 10), ProcError);
    EXPECT_THROW(SpreadsOfAveraging(1.0, white, 16, 16, -1, 10), ProcError);
}

TEST(SpreadCurves, HaveOnePointPerChartPoint) {
    const std::vector<double> rho = rhoOfFile(30);
    const std::vector<double> vsN = SpreadVsN(1.25, rho, 64, 4);
    ASSERT_EQ(vsN.size(), 64u);
    EXPECT_DOUBLE_EQ(vsN[0], 1.25);
    EXPECT_NEAR(vsN[15], MeanSpread(1.25, rho, 16, 4), 1e-15);
    for (std::size_t n = 1; n < vsN.size(); ++n) EXPECT_LT(vsN[n], vsN[n - 1]) << n;

    const std::vector<double> vsStep = SpreadVsStep(1.25, rho, 32);
    ASSERT_EQ(vsStep.size(), 32u);
    EXPECT_DOUBLE_EQ(vsStep[0], 1.25);
    EXPECT_NEAR(vsStep[31], MeanSpread(1.25, rho, 32, 31), 1e-15);
    // Samples further apart are less alike: the spread falls with the step.
    for (std::size_t d = 1; d < vsStep.size(); ++d) EXPECT_LT(vsStep[d], vsStep[d - 1]) << d;
    EXPECT_TRUE(SpreadVsN(1.0, rho, 0, 1).empty());
}

TEST(SignalVariance, WorkedByHand) {
    auto s = std::make_unique<ExperimentState>();
    // +-0.5 around 4.5 in turn: variance 1/4, whatever the mean.
    for (int i = 0; i < SignalLength; ++i) s->SignalBuffer[i] = i % 2 ? 5.0f : 4.0f;
    s->SignalBuffer[SignalLength] = 1000.0f;  // beyond the signal: not read
    EXPECT_NEAR(SignalVariance(*s), 0.25, 1e-12);
    // A ramp 0 .. L-1 has variance (L^2 - 1) / 12.
    for (int i = 0; i < SignalLength; ++i) s->SignalBuffer[i] = static_cast<float>(i);
    const double L = SignalLength;
    EXPECT_NEAR(SignalVariance(*s), (L * L - 1) / 12, 1e-6 * L * L);
}

// The measured curves of many long studies against theory. Each study takes
// M = 512 realizations; their means deviate about their own mean, and the
// realizations go round the 28672-sample ring many times, so they overlap
// and their common mean is close to the ring's own mean. That pulls the
// measured spread below theory by Var(ring mean) / Var(realization mean):
// under 1 % at small steps, up to about 4 % for tau = 100 at the largest
// steps. On top of that lies the scatter of the average over the signals,
// about 1.5 % per point at the largest steps. Tolerance: every point of the
// averaged curve within 8 % of theory, and the curve's mean deviation within
// 4 %.
TEST(TheoryAgainstStudies, LongStudiesLieAroundTheory) {
    constexpr int kSignals = 48;
    constexpr double kPointTolerance = 0.08;
    constexpr double kMeanTolerance = 0.04;
    constexpr std::int32_t kN = 64;  // points of the study against N
    constexpr std::int32_t kStep = 4;
    for (int tau : {10, 30, 100}) {
        SCOPED_TRACE("tau " + std::to_string(tau));
        const std::vector<double> rho = rhoOfFile(tau);
        std::vector<double> measuredN(kN), theoryN(kN), measuredStep(32), theoryStep(32);
        auto s = std::make_unique<ExperimentState>();
        s->TrueMean = 4.5f;
        for (int signal = 0; signal < kSignals; ++signal) {
            s->Random.reseed(7000 + 100 * tau + signal);
            GenerateSignal(*s, {std::to_string(tau), KindGaussianText, DataDir});
            const double sigma = std::sqrt(SignalVariance(*s));
            const std::string tauText = std::to_string(tau);

            StudySkoVsN(*s, {tauText, std::to_string(kN), "512", std::to_string(kStep)});
            const std::vector<double> vsN = SpreadVsN(sigma, rho, kN, kStep);
            for (int n = 0; n < kN; ++n) {
                measuredN[n] += s->StudyResults[n];
                theoryN[n] += vsN[n];
            }
            StudySkoVsStep(*s, {tauText, "32", "512", ""});
            const std::vector<double> vsStep = SpreadVsStep(sigma, rho, 32);
            for (int d = 0; d < 32; ++d) {
                measuredStep[d] += s->StudyResults[d];
                theoryStep[d] += vsStep[d];
            }
        }
        auto check = [&](const char* curve, const std::vector<double>& measured, const std::vector<double>& theory) {
            double worst = 0, mean = 0;
            for (std::size_t i = 0; i < measured.size(); ++i) {
                const double deviation = measured[i] / theory[i] - 1;
                EXPECT_LE(std::fabs(deviation), kPointTolerance) << curve << " point " << i;
                worst = std::max(worst, std::fabs(deviation));
                mean += deviation / measured.size();
            }
            EXPECT_LE(std::fabs(mean), kMeanTolerance) << curve;
            RecordProperty(std::string(curve) + "_tau" + std::to_string(tau) + "_worst", std::to_string(worst));
            RecordProperty(std::string(curve) + "_tau" + std::to_string(tau) + "_mean", std::to_string(mean));
        };
        check("vsN", measuredN, theoryN);
        check("vsStep", measuredStep, theoryStep);
    }
}

}  // namespace
