// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one run of the bench worked with (an averaging, or one study curve),
// kept with its results: the report, the exports and the chart's legend name
// the run whose results they show, not what the lists show now.

#include <cstdint>
#include <string>

#include "core/state.h"

namespace estlab {

struct RunParameters {
    TaskCode task = TaskNone;                // the task chosen when it ran
    std::string kindText;                    // the signal's kind as its list named it at generation
    std::int32_t signal = 0;                 // which generation of the experiment it read (1, 2, ...)
    std::int16_t signalCorrelationTime = 0;  // the Gaussian signal's own; 0 for another kind
    std::int16_t correlationTime = 0;        // as the run read it (the gap between realizations)
    std::int32_t sampleCount = 0;            // N; a study against N: its points
    std::int32_t realizationCount = 0;       // M
    std::int16_t step = 0;                   // a study against the step: unused (steps 0..31)
    std::string betaText;                    // the averaging's confidence probability
    float confidenceFactor = 0;              // and its factor
};

// How the exports, the report and the answer key name the confidence factor.
inline constexpr const char* ConfidenceFactorCaption = "Коэффициент для доверительной вероятности";

// A study curve in the chart's legend: what tells it from the others of its
// task ("M 64, шаг 1, τ 10" against N; "N 16, M 64, τ 10" against the step).
std::string StudyCurveLegend(const RunParameters& curve);
// The same with the range the curve runs over, for the report and the
// exports ("N 1…16, M 64, шаг 1, τ 10"; "N 16, M 64, шаг 0…31, τ 10").
std::string StudyCurveText(const RunParameters& curve);

}  // namespace estlab
