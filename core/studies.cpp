#include "studies.h"

#include <cmath>
#include <memory>

#include "averaging.h"
#include "errors.h"
#include "numeric.h"
#include "numtext.h"

namespace estlab {

namespace {

using Means = CheckedBuffer<float, ShortBuffer>;

// Sums M realizations of n samples: realization r first advances p by tau,
// then n times p += s, wrapped by one subtraction of 28672 when above it,
// adding X[p]. Fills means[0..M-1] with total / n and returns their float sum.
float realizationMeans(const ExperimentState& st, std::int32_t p, std::int32_t M, std::int32_t n,
                       std::int64_t tau, std::int64_t s, Means& means) {
    const auto& X = st.SignalBuffer;
    float sum = 0;

    // While tau and s are not negative and tau + s stays within the ring, one
    // subtraction always lands where a full reduction would, so every
    // realization's start is known in advance and several realizations can
    // be summed side by side. Each sum still adds its samples in order.
    const bool lanes = tau >= 0 && s >= 0 && tau + s <= RingLength && p >= 0 && p <= RingLength && n >= 0;
    if (lanes && M > 0) {
        constexpr int Width = 8;
        std::int64_t start = p;  // p before realization r advances by tau
        std::int32_t r = 0;
        while (r < M) {
            const int width = std::min<std::int32_t>(Width, M - r);
            std::int64_t q[Width];
            float total[Width];
            for (int l = 0; l < width; ++l) {
                q[l] = start + tau;
                total[l] = 0;
                start = ringIndex(q[l] + static_cast<std::int64_t>(n) * s);
                if (n == 0) start = q[l];
            }
            X.requireRange(0, RingLength + 1);
            const float* x = X.data();
            for (std::int32_t i = 0; i < n; ++i) {
                for (int l = 0; l < width; ++l) {
                    std::int64_t k = q[l] + s;
                    k = k > RingLength ? k - RingLength : k;
                    q[l] = k;
                    total[l] = total[l] + x[k];
                }
            }
            for (int l = 0; l < width; ++l) {
                means[r + l] = toFloat32(divide(total[l], n));
                sum = sum + means[r + l];
            }
            r += width;
        }
        return sum;
    }

    std::int64_t q = p;
    for (std::int32_t r = 0; r < M; ++r) {
        q = checkedInt32(q + tau);
        float total = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            q = checkedInt32(q + s);
            if (q > RingLength) q -= RingLength;
            total = total + X[q];
        }
        means[r] = toFloat32(divide(total, n));
        sum = sum + means[r];
    }
    return sum;
}

// The RMS deviation of means[0..M-1] about their own mean, divisor M; the
// mean goes to GrandMean.
double spreadOf(ExperimentState& st, const Means& means, std::int32_t M, float sum) {
    const float mu = toFloat32(divide(sum, M));
    st.GrandMean = mu;
    float q = 0;
    for (std::int32_t r = 0; r < M; ++r) {
        const double dev = static_cast<double>(means[r]) - mu;
        q = static_cast<float>(q + dev * dev);
    }
    const double ratio = divide(q, M);
    if (ratio < 0) throw ProcError("square root of a negative number");
    return std::sqrt(ratio);
}

void readCommon(ExperimentState& s, const StudyInputs& in) {
    s.CorrelationTime = textToInt16(in.TauText);
    s.SampleCount = textToInt16(in.NText);
    s.RealizationCount = textToInt16(in.MText);
}

std::int32_t randomStart(float u) { return static_cast<std::int32_t>(std::floor(26624.0 * u)); }

}  // namespace

std::vector<float> StudySkoVsStep(ExperimentState& s, const StudyInputs& in) {
    readCommon(s, in);
    std::vector<float> draws;
    auto means = std::make_unique<Means>();
    const std::int32_t N = s.SampleCount;
    const std::int32_t M = s.RealizationCount;
    for (std::int32_t d = 0; d < StudyStepPoints; ++d) {
        const float u = s.Random.next();
        draws.push_back(u);
        means->requireRange(0, std::max<std::int32_t>(M, 0));
        const float sum = realizationMeans(s, randomStart(u), M, N, s.CorrelationTime, d, *means);
        const double sigma = spreadOf(s, *means, M, sum);
        const std::int64_t index =
            s.MultiCurve == 1 ? checkedInt16((static_cast<std::int64_t>(s.CurveCount) - 1) * 32 + d) : d;
        s.StudyResults[index] = sigma;
    }
    return draws;
}

std::vector<float> StudySkoVsN(ExperimentState& s, const StudyInputs& in, const BetweenPasses& between) {
    readCommon(s, in);
    s.SampleStep = textToInt16(in.StepText);
    std::vector<float> draws;
    auto means = std::make_unique<Means>();
    const std::int32_t passes = s.SampleCount;
    for (std::int32_t n = 1; n <= passes; ++n) {
        if (between && !between()) break;
        const std::int32_t M = s.RealizationCount;
        const float u = s.Random.next();
        draws.push_back(u);
        means->requireRange(0, std::max<std::int32_t>(M, 0));
        const float sum = realizationMeans(s, randomStart(u), M, n, s.CorrelationTime, s.SampleStep, *means);
        const double sigma = spreadOf(s, *means, M, sum);
        const std::int64_t index =
            s.MultiCurve == 1
                ? checkedInt32((static_cast<std::int64_t>(s.CurveCount) - 1) * s.SampleCount + n - 1)
                : n - 1;
        s.StudyResults[index] = sigma;
    }
    return draws;
}

}  // namespace estlab
