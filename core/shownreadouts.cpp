// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shownreadouts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

#include "core/benchmodel.h"
#include "core/coveragepicture.h"
#include "core/numeric.h"
#include "core/numtext.h"
#include "core/scopeexit.h"

namespace estlab {

namespace {

// The full drawings kept: one per averaging or half-width since the picture
// opened is more than a student's session leaves between two of them.
constexpr std::size_t kPictures = 8;

// The cursor's place in units of the value from the true mean: half a bin a
// step, a bin being a unit of the value.
double cursorOffset(int steps) { return steps / 2.0; }

// How far 32-bit twips can put a value (in units of the value) from its
// exact place: a few roundings of the estimate, the cursor and the
// half-width, and one per step the cursor took.
double roundingBand(double magnitude, int steps) {
    const double s = std::abs(static_cast<double>(steps));
    return 1e-6 * (40 + magnitude) + 1e-7 * s * (32 + s / 2);
}

// Label14 as the chart window writes it (the page writes the count as an
// int, the desktop as a 16-bit one).
bool pointsAre(const std::string& text, int points) {
    return text == formatInt(points) || text == formatInt(static_cast<std::int16_t>(points));
}

// The chart the bench draws now, as its window takes it; the state's point
// count is left as it was, so that checking changes nothing of the replay.
std::optional<int> chartPointsNow(BenchModel& model) {
    ExperimentState& s = model.state();
    const std::int16_t pointCount = s.PointCount;
    const ScopeExit restore([&] { s.PointCount = pointCount; });
    try {
        return model.drawChart().pointsPerSet;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void ShownReadouts::follow(BenchModel& model, const BenchAnswer& answer) {
    if (answer.closeChart || answer.drawCoverage) chartPoints_.reset();
    if (answer.drawChart) {
        const auto points = chartPointsNow(model);
        chartPoints_ = points ? std::optional<std::string>(formatInt(*points)) : std::nullopt;
    }
    // A picture closed is loaded afresh, with nothing kept.
    if (answer.closeCoverage || answer.drawChart) pictures_.clear();
    // The open picture draws in full with its cursor on the true mean.
    if (!model.view().coverageOpen || model.view().cursorSteps != 0) return;

    const ExperimentState& s = model.state();
    Picture p;
    const std::int32_t M = std::clamp<std::int32_t>(s.AveragedRealizationCount, 0, ShortBuffer);
    p.estimates.reserve(static_cast<std::size_t>(M));
    for (std::int32_t i = 0; i < M; ++i) p.estimates.push_back(static_cast<double>(s.MeanEstimates[i]) - s.TrueMean);
    const double sko = s.EstimateSko;
    switch (s.DisplayMode) {
        case ModeCoverageConfidence: p.halfWidth = sko * s.ConfidenceFactor; break;
        case ModeCoverage1: p.halfWidth = sko; break;
        case ModeCoverage2: p.halfWidth = 2 * sko; break;
        case ModeCoverage3: p.halfWidth = 3 * sko; break;
        // A drawing on another display keeps the last half-width.
        default: p.halfWidth = pictures_.empty() ? 0 : pictures_.back().halfWidth; break;
    }
    if (!pictures_.empty() && pictures_.back() == p) return;
    pictures_.push_back(std::move(p));
    if (pictures_.size() > kPictures) pictures_.pop_front();
}

bool ShownReadouts::coveredShareAgrees(const ExperimentState& s, int steps, const std::string& text) const {
    const std::int32_t M = s.AveragedRealizationCount;
    if (M <= 0) return false;  // the share divides by M: nothing is written
    const double cursor = cursorOffset(steps);
    for (const Picture& p : pictures_) {
        // Estimates the picture did not work out (M grew since) lie where
        // the window last put them: each may cover the cursor or not.
        const auto known = std::min(M, static_cast<std::int32_t>(p.estimates.size()));
        std::int32_t surely = 0;
        std::int32_t either = M - known;
        for (std::int32_t i = 0; i < known; ++i) {
            const double e = p.estimates[static_cast<std::size_t>(i)];
            const double inside = std::fabs(cursor - e) - p.halfWidth;
            const double band = roundingBand(std::fabs(e) + std::fabs(cursor) + p.halfWidth, steps);
            if (inside < -band) {
                ++surely;
            } else if (inside <= band) {
                ++either;
            }
        }
        for (std::int32_t covered = surely; covered <= surely + either; ++covered) {
            if (text == formatGeneral(divide(covered, M) * 100.0)) return true;
        }
    }
    return false;
}

std::optional<WindowReadout> ShownReadouts::disagreeing(BenchModel& model, const Shown& shown) const {
    const auto at = [&](WindowReadout r) -> const std::optional<std::string>& {
        return shown[static_cast<std::size_t>(r)];
    };
    if (const auto& points = at(WindowReadout::Points)) {
        // A minimised chart window draws nothing and writes 0.
        const bool drawnLast = chartPoints_ && (*chartPoints_ == *points || *points == "0");
        // A window shown again (a journal opened) draws the chart anew.
        if (!drawnLast) {
            const auto now = model.view().chartOpen ? chartPointsNow(model) : std::nullopt;
            if (!now || !pointsAre(*points, *now)) return WindowReadout::Points;
        }
    }
    const ExperimentState& s = model.state();
    const int steps = model.view().cursorSteps;
    if (const auto& share = at(WindowReadout::CoveredShare)) {
        if (!coveredShareAgrees(s, steps, *share)) return WindowReadout::CoveredShare;
    }
    const double offset = cursorOffset(steps);
    const double band = roundingBand(std::fabs(offset) + std::fabs(s.TrueMean), steps);
    if (const auto& value = at(WindowReadout::CursorValue)) {
        const auto read = parseNumber(*value);
        // Seven digits written, of a float.
        const double exact = s.TrueMean + offset;
        if (!read || std::fabs(*read - exact) > band + 1e-6 * std::fabs(exact)) return WindowReadout::CursorValue;
    }
    if (const auto& count = at(WindowReadout::BinCount)) {
        // The bin under the cursor, or either of two on their common edge.
        const double low = std::floor(offset - band + 31.5);
        const double high = std::floor(offset + band + 31.5);
        bool agrees = false;
        for (double k = std::max(low, 0.0); k <= std::min(high, 64.0) && !agrees; ++k) {
            agrees = *count == formatInt(s.EstimateHistogram[static_cast<std::int64_t>(k)]);
        }
        if (!agrees) return WindowReadout::BinCount;
    }
    return std::nullopt;
}

}  // namespace estlab
