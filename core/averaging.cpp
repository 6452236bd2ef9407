#include "averaging.h"

#include <cmath>
#include <memory>

#include "errors.h"
#include "numeric.h"
#include "numtext.h"

namespace estlab {

namespace {

// Phi^-1(p) for 0 < p < 1: a rational first guess refined by two Halley
// steps against erfc, good to double precision.
double normalQuantile(double p) {
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                               1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01,  -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    const double low = 0.02425;
    double x;
    if (p < low) {
        double q = std::sqrt(-2 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else if (p <= 1 - low) {
        double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    } else {
        double q = std::sqrt(-2 * std::log(1 - p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    for (int i = 0; i < 2; ++i) {
        double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
        double u = e * std::sqrt(2 * M_PI) * std::exp(x * x / 2);
        x = x - u / (1 + x * u / 2);
    }
    return x;
}

double checkedSqrt(double x) {
    if (x < 0) throw ProcError("square root of a negative number");
    return std::sqrt(x);
}

// The results of one run, kept aside until the run has succeeded.
struct Run {
    CheckedBuffer<float, LongBuffer> AveragedSignal;
    CheckedBuffer<float, LongBuffer> RunningMeans;
    CheckedBuffer<float, ShortBuffer> ProcessHistogram;
    CheckedBuffer<float, ShortBuffer> MeanEstimates;
    CheckedBuffer<std::int16_t, 65> EstimateHistogram;
    CheckedBuffer<float, LongBuffer> RunningVariances;
    float EstimateSko = 0;
    float GrandMean = 0;
};

// Sliding mean of N samples taken s apart: value i sums X[ring(i + j*s)].
// The 7168 sums are independent chains, so they are advanced side by side,
// one j at a time, over the stretches where the ring index runs on without
// wrapping; each chain still adds its samples in the order j = 0, 1, ...
void averagedSignal(const ExperimentState& s, Run& run) {
    const std::int32_t N = s.SampleCount;
    const std::int64_t step = s.SampleStep;
    static thread_local float sums[AveragedLength];
    std::fill(sums, sums + AveragedLength, 0.0f);
    const float* x = s.SignalBuffer.data();
    for (std::int32_t j = 0; j < N; ++j) {
        const std::int64_t base = static_cast<std::int64_t>(j) * step;
        std::int32_t i = 0;
        while (i < AveragedLength) {
            const std::int64_t k = ringIndex(base + i);
            // Indices k .. 28672 follow each other without wrapping.
            const std::int64_t run_len = std::min<std::int64_t>(AveragedLength - i, RingLength - k + 1);
            s.SignalBuffer.requireRange(k, run_len);
            const float* src = x + k;
            float* dst = sums + i;
            for (std::int64_t t = 0; t < run_len; ++t) dst[t] += src[t];
            i += static_cast<std::int32_t>(run_len);
        }
    }
    for (std::int32_t i = 0; i < AveragedLength; ++i) {
        run.AveragedSignal[i] = toFloat32(divide(sums[i], N));
    }
}

}  // namespace

float ConfidenceFactorFor(float beta) {
    if (beta == 0.8f) return 1.282f;
    if (beta == 0.9f) return 1.643f;
    if (beta == 0.98f) return 2.325f;
    if (beta > 0.0f && beta < 1.0f) return static_cast<float>(normalQuantile((1.0 + beta) / 2.0));
    return beta;
}

void SetConfidenceFactor(ExperimentState& s, std::string_view betaText) {
    s.ConfidenceFactor = ConfidenceFactorFor(textToFloat(betaText));
}

AveragingOutcome AverageFromTexts(ExperimentState& s, const AveragingInputs& in, float* drawn) {
    s.SampleCount = textToInt16(in.NText);
    s.RealizationCount = textToInt16(in.MText);
    s.SampleStep = textToInt16(in.StepText);
    SetConfidenceFactor(s, in.BetaText);
    const std::int64_t product = static_cast<std::int64_t>(s.RealizationCount) * s.SampleCount;
    if (product > MaxProduct) return AveragingOutcome::TooLarge;
    const float u = RunAveraging(s);
    if (drawn) *drawn = u;
    return AveragingOutcome::Done;
}

float RunAveraging(ExperimentState& s) {
    const float u = s.Random.next();
    RunAveragingFrom(s, u);
    return u;
}

void RunAveragingFrom(ExperimentState& s, float u) {
    const std::int32_t N = s.SampleCount;
    const std::int32_t M = s.RealizationCount;
    const std::int64_t step = s.SampleStep;
    const std::int32_t tau = s.CorrelationTime;
    const double T = s.TrueMean;

    auto run = std::make_unique<Run>();
    float sumOfSquares = 0;

    std::int32_t p = checkedInt32(static_cast<std::int64_t>(std::floor(20480.0 * u)) + 1 - tau);

    averagedSignal(s, *run);

    const float w = toFloat32(divide(1.0, checkedInt32(static_cast<std::int64_t>(M) * N)));
    float g = 0;
    for (std::int32_t r = 0; r < M; ++r) {
        p = checkedInt32(static_cast<std::int64_t>(p) + tau);
        float total = 0;
        for (std::int32_t j = 0; j < N; ++j) {
            const std::int32_t m = checkedInt32(static_cast<std::int64_t>(r) * N + j);
            const std::int64_t k = ringIndex(checkedInt32(p + static_cast<std::int64_t>(m) * step));
            const double x = s.SignalBuffer[k];
            total = static_cast<float>(total + x);
            run->RunningMeans[m] = static_cast<float>(static_cast<double>(total) / (j + 1));
            const double b = std::floor(x + 50.0 - T);
            if (b >= 0 && b <= 99) {
                float& bin = run->ProcessHistogram[static_cast<std::int64_t>(b)];
                bin = bin + w;
            }
        }
        const float estimate = toFloat32(divide(total, N));
        run->MeanEstimates[r] = estimate;
        const double dev = static_cast<double>(estimate) - T;
        sumOfSquares = toFloat32(sumOfSquares + dev * dev);
        g = g + estimate;
        const float y = static_cast<float>(static_cast<double>(estimate) + 32.0 - T);
        const float lower = std::floor(y - 0.5f);
        if (lower >= 0.0f && lower <= 63.0f && lower + 0.5f <= y && y < lower + 1.5f) {
            std::int16_t& bin = run->EstimateHistogram[static_cast<std::int64_t>(lower)];
            bin = checkedInt16(bin + 1);
        }
    }
    run->GrandMean = toFloat32(divide(g, M));
    run->EstimateSko = toFloat32(checkedSqrt(divide(sumOfSquares, static_cast<double>(M) - 1)));

    // Entries no block writes keep what earlier runs left.
    const bool blocks = M > 100;
    if (blocks) {
        run->RunningVariances = s.RunningVariances;
        const double L = M / 8.0;
        for (int q = 0; q < 8; ++q) {
            std::int32_t t = toInt32(q * L);
            float acc = 0;
            const std::int16_t K = toInt16(L - 1);
            for (std::int32_t k = 0; k <= K; ++k) {
                const double dev = static_cast<double>(run->MeanEstimates[t]) - run->GrandMean;
                acc = static_cast<float>(acc + dev * dev);
                run->RunningVariances[t] = static_cast<float>(static_cast<double>(acc) / (k + 1));
                ++t;
            }
        }
    }

    // The run succeeded: store its results over the ranges it wrote.
    auto copy = [](const auto& from, auto& to, std::int64_t count) {
        if (count > 0) std::copy(from.data(), from.data() + count, to.data());
    };
    copy(run->AveragedSignal, s.AveragedSignal, AveragedLength);
    copy(run->RunningMeans, s.RunningMeans, static_cast<std::int64_t>(M) * N);
    copy(run->ProcessHistogram, s.ProcessHistogram, 100);
    copy(run->MeanEstimates, s.MeanEstimates, M);
    copy(run->EstimateHistogram, s.EstimateHistogram, 64);
    if (blocks) s.RunningVariances = run->RunningVariances;
    s.EstimateSko = run->EstimateSko;
    s.GrandMean = run->GrandMean;
}

}  // namespace estlab
