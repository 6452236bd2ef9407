// SPDX-License-Identifier: GPL-3.0-or-later
// The coefficient files give the signal the correlation time they are named
// after: its autocorrelation falls to 1/e after tau samples.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "core/generator.h"
#include "core/state.h"

using namespace estlab;

namespace {

const std::filesystem::path DataDir = ESTLAB_DATA_DIR;
const int Taus[] = {5, 10, 30, 50, 100};

// The first lag at which the normalised autocorrelation of x (about its own
// mean) drops below 1/e.
int lagBelowInverseE(const std::vector<double>& x, int maxLag) {
    const std::size_t n = x.size();
    double mean = 0;
    for (double v : x) mean += v;
    mean /= n;
    auto acf = [&](int k) {
        double sum = 0;
        for (std::size_t i = 0; i + k < n; ++i) sum += (x[i] - mean) * (x[i + k] - mean);
        return sum / n;
    };
    const double r0 = acf(0);
    for (int k = 1; k <= maxLag; ++k) {
        if (acf(k) / r0 < std::exp(-1.0)) return k;
    }
    return -1;
}

// Lag of the taps' own autocorrelation sum_j c_j c_{j+k} / sum_j c_j^2.
int coefficientLag(const Coefficients& c) {
    double r0 = 0;
    for (int j = 0; j < c.K; ++j) r0 += double(c.values[j]) * c.values[j];
    for (int k = 1; k < c.K; ++k) {
        double r = 0;
        for (int j = 0; j + k < c.K; ++j) r += double(c.values[j]) * c.values[j + k];
        if (r / r0 < std::exp(-1.0)) return k;
    }
    return -1;
}

TEST(CoefficientFiles, TapsAloneFallBelowInverseEAtTau) {
    for (int tau : Taus) {
        std::ifstream in(DataDir / std::to_string(tau));
        ASSERT_TRUE(in.is_open()) << tau;
        Coefficients c = ReadCoefficients(in);
        EXPECT_GE(c.K, 1);
        EXPECT_LE(c.K, 1001);
        int lag = coefficientLag(c);
        EXPECT_GE(lag, tau - 1) << "tau " << tau;
        EXPECT_LE(lag, tau + 1) << "tau " << tau;
    }
}

TEST(CoefficientFiles, GeneratedSignalsShowTheirCorrelationTime) {
    const int signals = 6;
    for (int tau : Taus) {
        double sum = 0;
        auto s = std::make_unique<ExperimentState>();
        s->Random.reseed(1000 + tau);
        s->TrueMean = 4.5f;
        for (int k = 0; k < signals; ++k) {
            GenerateSignal(*s, {std::to_string(tau), KindGaussianText, DataDir});
            std::vector<double> x(s->SignalBuffer.data(), s->SignalBuffer.data() + SignalLength);
            int lag = lagBelowInverseE(x, 10 * tau);
            ASSERT_GT(lag, 0);
            sum += lag;
        }
        double mean = sum / signals;
        RecordProperty("tau" + std::to_string(tau), std::to_string(mean));
        std::printf("correlation time %3d: measured lag to 1/e averages %.2f over %d signals\n", tau, mean,
                    signals);
        EXPECT_NEAR(mean, tau, 0.15 * tau) << "tau " << tau;
    }
}

}  // namespace
