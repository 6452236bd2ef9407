#pragma once
// The state of one experiment: every shared variable and buffer of the
// program, read and written directly by the windows and computations.

#include <cstdint>

#include "buffer.h"
#include "random.h"

namespace estlab {

// Tasks of the menu "Задания".
enum TaskCode : std::int16_t {
    TaskAveraging = 1,
    TaskSkoVsN = 2,
    TaskSkoVsStep = 3,
};

// Displays chosen with the option buttons of the analyzer; 0 = none yet.
enum DisplayCode : std::int16_t {
    ModeNone = 0,
    ModeSignal = 1,
    ModeSpectrum = 2,
    ModeDistribution = 3,
    ModeEstimateVariance = 4,
    ModeConfidence = 5,
    ModeCoverageConfidence = 6,
    ModeSko = 7,
    ModeMean = 8,
    ModeCoverage1 = 9,
    ModeAveragedSpectrum = 10,
    ModeAveragedSignal = 11,
    ModeCoverage2 = 12,
    ModeCoverage3 = 13,
};

// Signal kinds, in the order of the kind list.
enum SignalKind : std::int16_t {
    KindGaussian = 1,
    KindFlicker = 2,
    KindZeroDc = 3,
    KindUniform = 4,
};

// List texts of the signal kinds.
inline constexpr const char* KindGaussianText = "Гауссов";
inline constexpr const char* KindFlickerText = "'Фликкер'";
inline constexpr const char* KindZeroDcText = "Шум с S(0)=0";
inline constexpr const char* KindUniformText = "Равн.распр.";

// Sizes of the signal and its ring.
inline constexpr std::int32_t SignalLength = 30720;  // 15 * 2048 samples generated
inline constexpr std::int32_t RingLength = 28672;    // 14 * 2048
inline constexpr std::int32_t MaxProduct = 30720;    // largest accepted M * N

inline constexpr std::size_t LongBuffer = 30721;
inline constexpr std::size_t ShortBuffer = 2049;

struct ExperimentState {
    // Scalars; zero at program start, set by start-up.
    std::int16_t PointCount = 0;
    std::int16_t DisplayMode = 0;
    std::int16_t MultiCurve = 0;
    std::int16_t StudyReady = 0;
    std::int16_t TaskMode = 0;
    float EstimateSko = 0;
    std::int32_t SampleCount = 0;       // N
    std::int32_t RealizationCount = 0;  // M
    float GrandMean = 0;
    double VarianceOfVariance = 0;  // nothing assigns it: its read-out shows 0
    float ConfidenceFactor = 0;
    std::int16_t CorrelationTime = 0;
    std::int16_t SampleStep = 0;
    std::int16_t CoveredCount = 0;
    float TrueMean = 0;
    std::int16_t CurveCount = 0;

    // Buffers.
    CheckedBuffer<float, LongBuffer> PlotData;
    CheckedBuffer<float, LongBuffer> SignalBuffer;
    CheckedBuffer<float, LongBuffer> AveragedSignal;
    CheckedBuffer<float, ShortBuffer> MeanEstimates;
    CheckedBuffer<double, LongBuffer> StudyResults;
    CheckedBuffer<float, ShortBuffer> ProcessHistogram;
    CheckedBuffer<std::int16_t, 65> EstimateHistogram;
    CheckedBuffer<float, LongBuffer> RunningMeans;
    CheckedBuffer<float, LongBuffer> RunningVariances;

    // The one uniform generator of the run, seeded once at start-up.
    UniformRandom Random;
};

}  // namespace estlab
