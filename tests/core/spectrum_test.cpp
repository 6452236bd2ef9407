// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "core/errors.h"
#include "core/spectrum.h"
#include "core/state.h"

using namespace estlab;

namespace {

using Source = CheckedBuffer<float, LongBuffer>;

// An impulse of height a at a segment's start has |X_k| = a in every bin.
TEST(SpectrumDensity, ConstantAmplitudesGiveTheOneSidedDensity) {
    auto src = std::make_unique<Source>();
    for (int seg = 0; seg < 12; ++seg) (*src)[seg * 512] = 3.0f;
    const std::vector<float> d = SpectrumDensity(*src, 512);
    ASSERT_EQ(d.size(), 256u) << "bins 0..255";
    EXPECT_EQ(d[0], 9.0f / 512);
    for (int k = 1; k <= 255; ++k) ASSERT_EQ(d[k], 2 * 9.0f / 512) << k;
}

TEST(SpectrumDensity, AveragesAmplitudesBeforeSquaring) {
    auto src = std::make_unique<Source>();
    for (int seg = 0; seg < 12; ++seg) (*src)[seg * 512] = seg % 2 ? 1.0f : 3.0f;
    const std::vector<float> d = SpectrumDensity(*src, 512);
    // Mean amplitude 2: 2 * 2^2 / 512 = 1/64, not 2 * 5 / 512.
    for (int k = 1; k <= 255; ++k) ASSERT_EQ(d[k], 1.0f / 64) << k;
    EXPECT_EQ(d[0], 4.0f / 512);
}

TEST(SpectrumDensity, OneSegmentMatchesADirectPeriodogram) {
    auto src = std::make_unique<Source>();
    float segment[512];
    for (int t = 0; t < 512; ++t) {
        segment[t] = static_cast<float>(2.0 * std::cos(2 * std::numbers::pi * 37 * t / 512.0) + 0.5 * std::sin(0.3 * t * t) + 1.25);
    }
    for (int seg = 0; seg < 12; ++seg) {
        for (int t = 0; t < 512; ++t) (*src)[seg * 512 + t] = segment[t];
    }
    const std::vector<float> d = SpectrumDensity(*src, 512);
    for (int k = 0; k < 256; ++k) {
        std::complex<double> X = 0;
        for (int t = 0; t < 512; ++t) X += double(segment[t]) * std::polar(1.0, -2 * std::numbers::pi * k * t / 512.0);
        const double density = (k == 0 ? 1.0 : 2.0) * std::norm(X) / 512;
        ASSERT_NEAR(d[k], density, 1e-4 * density + 1e-3) << k;
    }
}

TEST(SpectrumDensity, SameSourceSameValues) {
    auto src = std::make_unique<Source>();
    for (int i = 0; i < 30720; ++i) (*src)[i] = static_cast<float>(std::sin(i * 0.01) * 10 + 4);
    EXPECT_EQ(SpectrumDensity(*src, 512), SpectrumDensity(*src, 512));
}

TEST(SpectrumDensity, SegmentsOutsideTheSourceFail) {
    auto src = std::make_unique<Source>();
    // 2561: the last segment passes the signal; 3000: offset 33000 is no
    // 16-bit number; 2052: bin 1025 passes the amplitudes.
    for (std::int16_t n : {std::int16_t(2561), std::int16_t(3000), std::int16_t(2052), std::int16_t(0),
                           std::int16_t(-4)}) {
        EXPECT_THROW(SpectrumDensity(*src, n), ProcError) << n;
    }
    // Bins 0..1024, the last the buffers hold.
    EXPECT_EQ(SpectrumDensity(*src, 2050).size(), 1025u);
}

// Amplitudes or squares beyond the float range fail the estimate; an
// impulse of 1e19 (square 1e38) still gives its density.
TEST(SpectrumDensity, BinsBeyondTheFloatRangeFail) {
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
        auto src = std::make_unique<Source>();
        for (int i = 0; i < 12 * 512; ++i) (*src)[i] = i % 512 ? c.constant : c.impulse;
        EXPECT_THROW(SpectrumDensity(*src, 512), ProcError);
    }
    auto src = std::make_unique<Source>();
    for (int seg = 0; seg < 12; ++seg) (*src)[seg * 512] = 1e19f;
    const std::vector<float> d = SpectrumDensity(*src, 512);
    EXPECT_FLOAT_EQ(d[0], 1e38f / 512);
    EXPECT_FLOAT_EQ(d[1], 2e38f / 512);
}

// The charts show the first 77 bins of the segments of 512 samples, of the
// signal or of the averaged signal as asked.
TEST(ShownSpectrum, TheFirstBinsOfTheSignalAsked) {
    auto s = std::make_unique<ExperimentState>();
    for (int i = 0; i < 30720; ++i) {
        s->SignalBuffer[i] = static_cast<float>(std::sin(i * 0.2) * 3);
        s->AveragedSignal[i] = static_cast<float>(std::cos(i * 0.05));
    }
    s->PointCount = 5;  // whatever a study left: the segments stay 512 long
    for (const SpectrumOf which : {SpectrumOf::Signal, SpectrumOf::AveragedSignal}) {
        std::vector<float> whole =
            SpectrumDensity(which == SpectrumOf::Signal ? s->SignalBuffer : s->AveragedSignal, 512);
        whole.resize(77);
        EXPECT_EQ(ShownSpectrum(*s, which), whole);
    }
    EXPECT_NE(ShownSpectrum(*s, SpectrumOf::Signal), ShownSpectrum(*s, SpectrumOf::AveragedSignal));
    EXPECT_EQ(s->PointCount, 5);
}

TEST(FrequencyLabel, TwoDecimalsOfTheFrequency) {
    const std::pair<int, const char*> cases[] = {{1, "0,00"}, {2, "0,00"}, {3, "0,01"}, {11, "0,02"}, {76, "0,15"}};
    for (auto [k, text] : cases) EXPECT_EQ(FrequencyLabel(k, 77), text) << k;
}

}  // namespace
