// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/theory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/errors.h"
#include "core/studies.h"

namespace estlab {

std::vector<double> FilterAutocorrelation(const Coefficients& c) {
    if (c.K < 1 || c.K > static_cast<std::int32_t>(MaxCoefficients)) {
        throw ProcError("no filter taps to correlate");
    }
    const std::int32_t K = c.K;
    const std::int32_t* h = c.values.data();
    std::vector<double> rho(static_cast<std::size_t>(K), 0.0);
    for (std::int32_t k = 0; k < K; ++k) {
        double sum = 0;
        for (std::int32_t j = 0; j + k < K; ++j) sum += static_cast<double>(h[j]) * h[j + k];
        rho[static_cast<std::size_t>(k)] = sum;
    }
    const double energy = rho[0];
    if (energy == 0) throw ProcError("all filter taps are zero");
    for (double& r : rho) r /= energy;
    return rho;
}

double MeanSpread(double sigma, std::span<const double> rho, std::int32_t n, std::int32_t step) {
    if (n < 1) return 0;
    const std::int64_t lagStep = std::llabs(static_cast<std::int64_t>(step));
    const std::int64_t length = static_cast<std::int64_t>(rho.size());
    double sum = 0;
    for (std::int64_t k = 1; k < n; ++k) {
        const std::int64_t lag = k * lagStep;
        // Lags only grow with k: past the end of rho every term is zero.
        if (lag >= length) break;
        sum += (1.0 - static_cast<double>(k) / n) * rho[static_cast<std::size_t>(lag)];
    }
    // A mean's variance is never negative; rounding must not make it so.
    const double factor = std::max(0.0, (1.0 + 2.0 * sum) / n);
    return sigma * std::sqrt(factor);
}

std::vector<double> SpreadVsN(double sigma, std::span<const double> rho, std::int32_t N, std::int32_t step) {
    std::vector<double> out;
    for (std::int32_t n = 1; n <= N; ++n) out.push_back(MeanSpread(sigma, rho, n, step));
    return out;
}

std::vector<double> SpreadVsStep(double sigma, std::span<const double> rho, std::int32_t N) {
    std::vector<double> out;
    for (std::int32_t d = 0; d < StudyStepPoints; ++d) out.push_back(MeanSpread(sigma, rho, N, d));
    return out;
}

double SignalVariance(const ExperimentState& s) {
    const float* x = s.SignalBuffer.data();
    double mean = 0;
    for (std::int32_t i = 0; i < SignalLength; ++i) mean += x[i];
    mean /= SignalLength;
    double sum = 0;
    for (std::int32_t i = 0; i < SignalLength; ++i) sum += (x[i] - mean) * (x[i] - mean);
    return sum / SignalLength;
}

}  // namespace estlab
