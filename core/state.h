// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state of one experiment: every shared variable and buffer of the
// program, read and written directly by the windows and computations.

#include <cstdint>

#include "core/benchlists.h"
#include "core/buffer.h"
#include "core/dsp/random.h"

namespace estlab {

// Tasks of the menu "Задания"; 0 = none before start-up.
enum TaskCode : std::int16_t {
    TaskNone = 0,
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

// Sizes of the signal and its ring.
inline constexpr std::int32_t SignalLength = 30720;  // 15 * 2048 samples generated
inline constexpr std::int32_t RingLength = 28672;    // 14 * 2048
inline constexpr std::int32_t MaxProduct = 30720;    // largest accepted M * N

inline constexpr std::size_t LongBuffer = 30721;
inline constexpr std::size_t ShortBuffer = 2049;

struct ExperimentState {
    // Scalars; zero at program start, set by start-up.
    std::int16_t PointCount = 0;
    DisplayCode DisplayMode = ModeNone;
    std::int16_t MultiCurve = 0;
    std::int16_t StudyReady = 0;
    TaskCode TaskMode = TaskNone;
    float EstimateSko = 0;
    std::int32_t SampleCount = 0;       // N
    std::int32_t RealizationCount = 0;  // M
    float GrandMean = 0;
    // The mean over the realizations of each one's variance estimate about
    // the true mean, and the spread of those estimates (divisor M - 1).
    double VarianceEstimate = 0;
    double VarianceOfVariance = 0;
    float ConfidenceFactor = 0;
    std::int16_t CorrelationTime = 0;
    std::int16_t SampleStep = 0;
    std::int16_t CoveredCount = 0;
    float TrueMean = 0;
    std::int16_t CurveCount = 0;

    // The sizes of the runs whose results the buffers hold, which the typed
    // N, M and step above need not match after a refused or failed run.
    // Zero until such a run has succeeded.
    std::int32_t AveragedSampleCount = 0;       // N of the last successful averaging
    std::int32_t AveragedRealizationCount = 0;  // its M
    std::int16_t AveragedStep = 0;              // its step
    std::int32_t VarianceRealizationCount = 0;  // M of the averaging that last wrote RunningVariances
    std::int32_t StudySampleCount = 0;          // N of the last study against N: its points per curve
    std::int16_t StudyStep = 0;                 // the step of that study
    std::int32_t StepStudySampleCount = 0;      // N of the last study against the step

    // Buffers.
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
