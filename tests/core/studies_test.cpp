// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/dsp/simdpath.h"
#include "core/errors.h"
#include "core/generator.h"
#include "tests/reference/literal_spread.h"
#include "core/state.h"
#include "core/studies.h"

using namespace estlab;

namespace {

std::unique_ptr<ExperimentState> gaussianState(std::uint64_t seed = 5) {
    auto s = std::make_unique<ExperimentState>();
    s->Random.reseed(seed);
    s->TrueMean = 4.5f;
    GenerateSignal(*s, {"10", KindGaussianText, ESTLAB_DATA_DIR});
    return s;
}

std::unique_ptr<ExperimentState> rampState() {
    auto s = std::make_unique<ExperimentState>();
    for (int k = 0; k < SignalLength; ++k) s->SignalBuffer[k] = static_cast<float>(k);
    return s;
}

// The spread of one point by the literal rule, on the state's signal.
double naiveSpread(const ExperimentState& s, float u, int M, int n, int tau, int step) {
    return reference::LiteralSpread([&](std::int64_t p) { return s.SignalBuffer[p]; }, u, M, n, tau, step);
}

// Run on every path of the inner loops this processor runs (the baseline,
// AVX2, AVX-512), whatever ESTLAB_SIMD says; a path it lacks is skipped.
class StudyPaths : public ::testing::TestWithParam<SimdPath> {
protected:
    void SetUp() override {
        before_ = ActiveSimdPath();
        if (!SetSimdPath(GetParam())) {
            GTEST_SKIP() << "this processor or build does not run " << SimdPathName(GetParam());
        }
    }
    void TearDown() override { SetSimdPath(before_); }

private:
    SimdPath before_ = SimdPath::Baseline;
};

INSTANTIATE_TEST_SUITE_P(Sums, StudyPaths, ::testing::ValuesIn(AllSimdPaths),
                         [](const auto& info) { return std::string(SimdPathName(info.param)); });

TEST_P(StudyPaths, StepStudyMatchesTheLiteralRuleAtEveryPoint) {
    struct Case {
        const char *tau, *n, *m;
    };
    for (Case c : {Case{"10", "16", "256"}, Case{"100", "256", "512"}, Case{"0", "3", "7"}, Case{"28000", "4", "9"},
                   Case{"30000", "2", "5"}, Case{"1", "1", "2049"}}) {
        SCOPED_TRACE(std::string("tau ") + c.tau + " N " + c.n + " M " + c.m);
        auto s = gaussianState();
        UniformRandom replay = s->Random;
        auto draws = StudySkoVsStep(*s, {c.tau, c.n, c.m, "1"});
        ASSERT_EQ(draws.size(), 32u);
        for (int d = 0; d < 32; ++d) {
            float u = replay.next();
            EXPECT_EQ(draws[d], u);
            ASSERT_EQ(s->StudyResults[d], naiveSpread(*s, u, std::stoi(c.m), std::stoi(c.n), std::stoi(c.tau), d))
                << "step " << d;
        }
        EXPECT_EQ(s->StudyResults[32], 0.0);
    }
}

TEST_P(StudyPaths, NStudyMatchesTheLiteralRuleAtEveryPoint) {
    struct Case {
        const char *tau, *n, *m, *step;
    };
    // Step 1 is summed sixteen realizations at a time where the processor
    // allows: passes of every length round 16, realizations left over, rows
    // running past the ring end, the largest gap.
    for (Case c : {Case{"10", "16", "256", "1"}, Case{"30", "64", "100", "12"}, Case{"0", "5", "3", "0"},
                   Case{"20000", "9", "11", "4000"}, Case{"28000", "3", "4", "1000"}, Case{"10", "256", "512", "1"},
                   Case{"0", "300", "100", "1"}, Case{"28671", "40", "37", "1"}, Case{"7", "49", "2049", "1"}}) {
        SCOPED_TRACE(std::string("tau ") + c.tau + " N " + c.n + " M " + c.m + " step " + c.step);
        auto s = gaussianState();
        UniformRandom replay = s->Random;
        auto draws = StudySkoVsN(*s, {c.tau, c.n, c.m, c.step});
        const int N = std::stoi(c.n);
        ASSERT_EQ(static_cast<int>(draws.size()), N);
        EXPECT_EQ(s->SampleStep, std::stoi(c.step));
        for (int n = 1; n <= N; ++n) {
            float u = replay.next();
            ASSERT_EQ(s->StudyResults[n - 1],
                      naiveSpread(*s, u, std::stoi(c.m), n, std::stoi(c.tau), std::stoi(c.step)))
                << "n " << n;
        }
    }
}

// At step 0 every realization is one sample read N times, the samples tau
// apart: on a ramp with tau = 1, eight consecutive integers.
TEST(StudySkoVsStep, StepZeroIsTheSpreadOfSingleSamples) {
    for (const char* n : {"1", "4", "256"}) {
        auto s = rampState();
        StudySkoVsStep(*s, {"1", n, "8", "1"});
        EXPECT_DOUBLE_EQ(s->StudyResults[0], std::sqrt(63.0 / 12.0)) << "N " << n;
    }
}

TEST(Studies, OneRealizationGivesZeros) {
    auto s = gaussianState();
    StudySkoVsStep(*s, {"10", "16", "1", "1"});
    for (int d = 0; d < 32; ++d) EXPECT_EQ(s->StudyResults[d], 0.0);
    s->StudyResults.fill(7);
    StudySkoVsN(*s, {"10", "16", "1", "1"});
    for (int n = 0; n < 16; ++n) EXPECT_EQ(s->StudyResults[n], 0.0);
}

TEST(Studies, BadParametersFailOrDoNothing) {
    auto s = gaussianState();
    s->StudyResults.fill(7);
    EXPECT_THROW(StudySkoVsStep(*s, {"10", "0", "16", "1"}), ProcError);  // division by N
    EXPECT_THROW(StudySkoVsStep(*s, {"10", "16", "0", "1"}), ProcError);  // division by M
    EXPECT_THROW(StudySkoVsStep(*s, {"10", "16", "2050", "1"}), ProcError);
    EXPECT_THROW(StudySkoVsStep(*s, {"-30000", "16", "16", "1"}), ProcError);  // index below the signal
    EXPECT_THROW(StudySkoVsN(*s, {"abc", "16", "16", "1"}), ProcError);
    EXPECT_THROW(StudySkoVsN(*s, {"10", "16", "16", "40000"}), ProcError);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(s->StudyResults[i], 7.0);
    // Failed studies leave the sizes of the last ones that ended.
    StudySkoVsN(*s, {"10", "8", "16", "1"});
    StudySkoVsStep(*s, {"10", "4", "16", "1"});
    EXPECT_THROW(StudySkoVsN(*s, {"10", "16", "2050", "1"}), ProcError);
    EXPECT_THROW(StudySkoVsStep(*s, {"10", "16", "2050", "1"}), ProcError);
    EXPECT_EQ(s->StudySampleCount, 8);
    EXPECT_EQ(s->StepStudySampleCount, 4);
}

// N or M below 1 fail both studies before their first draw: no point is
// stored and the sizes of the last study stay; the values read are kept.
// Realization sums or squared spreads beyond the float range fail the
// study; no point of it is ever an infinity or NaN.
TEST(Studies, SumsBeyondTheFloatRangeFailWithoutStoringThem) {
    struct Case {
        const char* name;
        float even, odd;  // samples at even and odd indices
        const char* n;
    };
    const Case cases[] = {
        {"sums of 16 samples of 3e38", 3e38f, 3e38f, "16"},
        // Single samples: realizations 10 + 1 apart alternate in sign, and
        // the squares of deviations of 1e20 pass the float range.
        {"spread of samples of +-1e20", 1e20f, -1e20f, "1"},
    };
    for (const Case& c : cases) {
        for (bool againstStep : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (againstStep ? ", against the step" : ", against N"));
            auto s = std::make_unique<ExperimentState>();
            for (int k = 0; k < SignalLength; ++k) s->SignalBuffer[k] = k % 2 ? c.odd : c.even;
            s->Random.reseed(5);
            const StudyInputs in{"10", c.n, "4", "1"};
            EXPECT_THROW(againstStep ? StudySkoVsStep(*s, in) : StudySkoVsN(*s, in), ProcError);
            for (int i = 0; i < 64; ++i) ASSERT_TRUE(std::isfinite(s->StudyResults[i])) << i;
            EXPECT_TRUE(std::isfinite(s->GrandMean));
        }
    }
}

TEST(Studies, NoSamplesOrNoRealizationsFailBeforeAnyDraw) {
    struct Case {
        const char *n, *m;
    };
    for (bool againstStep : {true, false}) {
        for (const Case& c : {Case{"-4", "16"}, Case{"0", "16"}, Case{"16", "-3"}, Case{"16", "0"}, Case{"-2", "-2"}}) {
            SCOPED_TRACE(std::string(againstStep ? "against the step" : "against N") + ", N " + c.n + ", M " + c.m);
            auto s = gaussianState();
            StudySkoVsN(*s, {"10", "8", "16", "3"});
            auto before = std::make_unique<ExperimentState>(*s);
            UniformRandom replay = s->Random;
            const StudyInputs in{"10", c.n, c.m, "1"};
            EXPECT_THROW(againstStep ? StudySkoVsStep(*s, in) : StudySkoVsN(*s, in), ProcError);
            EXPECT_EQ(s->Random.next(), replay.next()) << "nothing drawn";
            EXPECT_TRUE(s->StudyResults == before->StudyResults);
            EXPECT_EQ(s->SampleCount, std::stoi(c.n));
            EXPECT_EQ(s->RealizationCount, std::stoi(c.m));
            EXPECT_EQ(s->StudySampleCount, 8);
            EXPECT_EQ(s->StudyStep, 3);
            EXPECT_EQ(s->StepStudySampleCount, 0);
        }
    }
}

TEST(Studies, SeveralCurvesLieSideBySide) {
    auto s = gaussianState();
    s->MultiCurve = 1;
    s->CurveCount = 1;
    StudySkoVsStep(*s, {"10", "16", "64", "1"});
    s->CurveCount = 2;
    StudySkoVsStep(*s, {"10", "16", "64", "1"});
    for (int d = 0; d < 32; ++d) {
        EXPECT_GT(s->StudyResults[d], 0.0);
        EXPECT_GT(s->StudyResults[32 + d], 0.0);
    }
    EXPECT_NE(s->StudyResults[5], s->StudyResults[37]) << "new random starts";
    EXPECT_EQ(s->StudyResults[64], 0.0);

    s->CurveCount = 3;
    StudySkoVsN(*s, {"10", "8", "64", "1"});
    for (int n = 0; n < 8; ++n) EXPECT_GT(s->StudyResults[16 + n], 0.0);  // (3 - 1) * 8
}

TEST(Studies, CurvesEndAtEntry30720) {
    auto s = gaussianState();
    s->MultiCurve = 1;
    s->CurveCount = 960;  // entries 30688..30719
    EXPECT_NO_THROW(StudySkoVsStep(*s, {"10", "4", "8", "1"}));
    s->CurveCount = 961;  // entry 30720 is the last one
    EXPECT_THROW(StudySkoVsStep(*s, {"10", "4", "8", "1"}), ProcError);
    EXPECT_GT(s->StudyResults[30720], 0.0);
    s->CurveCount = 1025;  // 1024 * 32 leaves 16 bits
    s->StudyResults[0] = -1;
    EXPECT_THROW(StudySkoVsStep(*s, {"10", "4", "8", "1"}), ProcError);

    s->StudyResults.fill(-1);
    s->CurveCount = 120;  // 120 * 256 <= 30721
    EXPECT_NO_THROW(StudySkoVsN(*s, {"10", "256", "4", "1"}));
    s->CurveCount = 121;
    EXPECT_THROW(StudySkoVsN(*s, {"10", "256", "4", "1"}), ProcError);
    EXPECT_GT(s->StudyResults[30720], 0.0) << "the entries up to 30720 are written";
}

TEST(StudySkoVsN, HandlersBetweenPassesChangeTheRestOfTheStudy) {
    auto s = gaussianState();
    int calls = 0;
    StudySkoVsN(*s, {"10", "6", "16", "1"}, [&] {
        if (++calls == 3) s->RealizationCount = 1;  // from pass 3 on, one realization
        return true;
    });
    EXPECT_EQ(calls, 6);
    EXPECT_GT(s->StudyResults[1], 0.0);
    for (int n = 2; n < 6; ++n) EXPECT_EQ(s->StudyResults[n], 0.0) << n;

    s->StudyResults.fill(-1);
    calls = 0;
    auto draws = StudySkoVsN(*s, {"10", "6", "16", "1"}, [&] { return ++calls < 3; });
    EXPECT_EQ(draws.size(), 2u) << "stops before the third pass";
    EXPECT_EQ(s->StudyResults[2], -1.0);
}

}  // namespace
