// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/runparameters.h"

#include "core/numtext.h"
#include "core/studies.h"

namespace estlab {

// Both functions build a curve's caption from its stored parameters. A study against the step
// leads with its fixed N; any other task takes the form against N, which names the fixed step.
std::string StudyCurveLegend(const RunParameters& curve) {
    const std::string tau = "τ " + formatInt(curve.correlationTime);
    const std::string M = "M " + formatInt(curve.realizationCount);
    if (curve.task == TaskSkoVsStep) return "N " + formatInt(curve.sampleCount) + ", " + M + ", " + tau;
    return M + ", шаг " + formatInt(curve.step) + ", " + tau;
}

std::string StudyCurveText(const RunParameters& curve) {
    const std::string tau = "τ " + formatInt(curve.correlationTime);
    const std::string M = "M " + formatInt(curve.realizationCount);
    if (curve.task == TaskSkoVsStep) {
        // Steps count from 0, so the last is one below the number of points: 32 points end at 31.
        return "N " + formatInt(curve.sampleCount) + ", " + M + ", шаг 0…" + formatInt(StudyStepPoints - 1) + ", " + tau;
    }
    return "N 1…" + formatInt(curve.sampleCount) + ", " + M + ", шаг " + formatInt(curve.step) + ", " + tau;
}

}  // namespace estlab
