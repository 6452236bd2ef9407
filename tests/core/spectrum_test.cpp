// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

#include "core/errors.h"
#include "core/spectrum.h"
#include "core/state.h"

using namespace estlab;

namespace {

using Source = CheckedBuffer<float, LongBuffer>;

std::unique_ptr<ExperimentState> stateWith512() {
    auto s = std::make_unique<ExperimentState>();
    s->PointCount = 512;
    for (int i = 0; i < 30721; ++i) s->PlotData[i] = -1;
    return s;
}

// An impulse of height a at a segment's start has |X_k| = a in every bin.
TEST(EstimateSpectrum, ConstantAmplitudesGiveTheOneSidedDensity) {
    auto s = stateWith512();
    auto src = std::make_unique<Source>();
    for (int seg = 0; seg < 12; ++seg) (*src)[seg * 512] = 3.0f;
    EstimateSpectrum(*s, *src);
    EXPECT_EQ(s->PointCount, 77);
    EXPECT_EQ(s->PlotData[0], 9.0f / 512);
    for (int k = 1; k <= 255; ++k) ASSERT_EQ(s->PlotData[k], 2 * 9.0f / 512) << k;
    EXPECT_EQ(s->PlotData[256], -1.0f) << "only bins 0..255 are written";
}

TEST(EstimateSpectrum, AveragesAmplitudesBeforeSquaring) {
    auto s = stateWith512();
    auto src = std::make_unique<Source>();
    for (int seg = 0; seg < 12; ++seg) (*src)[seg * 512] = seg % 2 ? 1.0f : 3.0f;
    EstimateSpectrum(*s, *src);
    // Mean amplitude 2: 2 * 2^2 / 512 = 1/64, not 2 * 5 / 512.
    for (int k = 1; k <= 255; ++k) ASSERT_EQ(s->PlotData[k], 1.0f / 64) << k;
    EXPECT_EQ(s->PlotData[0], 4.0f / 512);
}

TEST(EstimateSpectrum, OneSegmentMatchesADirectPeriodogram) {
    auto src = std::make_unique<Source>();
    float segment[512];
    for (int t = 0; t < 512; ++t) {
        segment[t] = static_cast<float>(2.0 * std::cos(2 * std::numbers::pi * 37 * t / 512.0) + 0.5 * std::sin(0.3 * t * t) + 1.25);
    }
    for (int seg = 0; seg < 12; ++seg) {
        for (int t = 0; t < 512; ++t) (*src)[seg * 512 + t] = segment[t];
    }
    auto s = stateWith512();
    EstimateSpectrum(*s, *src);
    for (int k = 0; k < 256; ++k) {
        std::complex<double> X = 0;
        for (int t = 0; t < 512; ++t) X += double(segment[t]) * std::polar(1.0, -2 * std::numbers::pi * k * t / 512.0);
        const double density = (k == 0 ? 1.0 : 2.0) * std::norm(X) / 512;
        ASSERT_NEAR(s->PlotData[k], density, 1e-4 * density + 1e-3) << k;
    }
}

TEST(EstimateSpectrum, SameSourceSameValues) {
    auto src = std::make_unique<Source>();
    for (int i = 0; i < 30720; ++i) (*src)[i] = static_cast<float>(std::sin(i * 0.01) * 10 + 4);
    auto a = stateWith512();
    auto b = stateWith512();
    EstimateSpectrum(*a, *src);
    EstimateSpectrum(*b, *src);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(a->PlotData[k], b->PlotData[k]);
}

TEST(EstimateSpectrum, SegmentsOutsideTheSourceFail) {
    auto src = std::make_unique<Source>();
    // 2561: the last segment passes the signal; 3000: offset 33000 is no
    // 16-bit number; 2052: bin 1025 passes the amplitudes.
    for (std::int16_t n : {std::int16_t(2561), std::int16_t(3000), std::int16_t(2052), std::int16_t(0),
                           std::int16_t(-4)}) {
        auto s = stateWith512();
        s->PointCount = n;
        EXPECT_THROW(EstimateSpectrum(*s, *src), ProcError) << n;
        EXPECT_EQ(s->PointCount, n);
        EXPECT_EQ(s->PlotData[0], -1.0f);
    }
    auto s = stateWith512();
    s->PointCount = 2050;  // bins 0..1024, the last the buffers hold
    EXPECT_NO_THROW(EstimateSpectrum(*s, *src));
}

// Amplitudes or squares beyond the float range fail the estimate before a
// bin is written; an impulse of 1e19 (square 1e38) still gives its density.
TEST(EstimateSpectrum, BinsBeyondTheFloatRangeFailAndWriteNothing) {
    struct Case {
        const char* name;
        float impulse;  // at every segment's start
        float constant;  // every other sample
    };
    const Case cases[] = {
        {"squares of amplitudes 1e20", 1e20f, 0},
        {"only the doubled squares, amplitudes 1.5e19", 1.5e19f, 0},
        {"amplitudes themselves, segments of 1e37", 1e37f, 1e37f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = stateWith512();
        auto src = std::make_unique<Source>();
        for (int i = 0; i < 12 * 512; ++i) (*src)[i] = i % 512 ? c.constant : c.impulse;
        EXPECT_THROW(EstimateSpectrum(*s, *src), ProcError);
        EXPECT_EQ(s->PointCount, 512);
        for (int k = 0; k <= 256; ++k) ASSERT_EQ(s->PlotData[k], -1.0f) << k;
    }
    auto s = stateWith512();
    auto src = std::make_unique<Source>();
    for (int seg = 0; seg < 12; ++seg) (*src)[seg * 512] = 1e19f;
    EstimateSpectrum(*s, *src);
    EXPECT_FLOAT_EQ(s->PlotData[0], 1e38f / 512);
    EXPECT_FLOAT_EQ(s->PlotData[1], 2e38f / 512);
}

TEST(FrequencyLabel, TwoDecimalsOfTheFrequency) {
    const std::pair<int, const char*> cases[] = {{1, "0,00"}, {2, "0,00"}, {3, "0,01"}, {11, "0,02"}, {76, "0,15"}};
    for (auto [k, text] : cases) EXPECT_EQ(FrequencyLabel(k, 77), text) << k;
}

}  // namespace
