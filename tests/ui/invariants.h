// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What must hold after any user action, whatever was typed, clicked or
// pressed: the codes in range, the true mean untouched, the averaging flag
// never taken back, every number the program stored finite, the normal
// pointer, and nothing but the program's fixed messages.

#include <QApplication>
#include <QLabel>
#include <QString>
#include <QStringList>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "tests/ui/fixed_messages.h"
#include "ui/results/gistogr.h"
#include "ui/results/grform.h"
#include "ui/main/mainwindow.h"
#include "core/state.h"

namespace estlab {

namespace rules {

template <typename Buffer>
std::string firstNonFinite(const char* name, const Buffer& b) {
    const auto* v = b.data();
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (!std::isfinite(static_cast<double>(v[i]))) {
            std::ostringstream out;
            out << name << "[" << i << "] = " << static_cast<double>(v[i]);
            return out.str();
        }
    }
    return {};
}

}  // namespace rules

// The results of the last averaging run and their read-outs.
struct AveragingSnapshot {
    explicit AveragingSnapshot(MainWindow& w) : kept(std::make_unique<ExperimentState>()) { take(w); }

    // Takes the window's results anew, in the place of the last ones.
    void take(MainWindow& w) {
        *kept = w.state();
        readOuts = {w.controls().meanReadout->text(), w.controls().skoReadout->text(),
                    w.controls().varianceOfVarianceReadout->text(), w.controls().halfWidthReadout->text()};
    }

    // Empty when the window holds the same averaging results, else what
    // differs. The half-width read-out may follow a new confidence factor.
    std::string differenceFrom(MainWindow& w, bool halfWidthMayChange = false) const {
        const ExperimentState& n = w.state();
        const ExperimentState& s = *kept;
        if (!(n.AveragedSignal == s.AveragedSignal)) return "AveragedSignal changed";
        if (!(n.RunningMeans == s.RunningMeans)) return "RunningMeans changed";
        if (!(n.ProcessHistogram == s.ProcessHistogram)) return "ProcessHistogram changed";
        if (!(n.MeanEstimates == s.MeanEstimates)) return "MeanEstimates changed";
        if (!(n.EstimateHistogram == s.EstimateHistogram)) return "EstimateHistogram changed";
        if (!(n.RunningVariances == s.RunningVariances)) return "RunningVariances changed";
        if (n.EstimateSko != s.EstimateSko) return "EstimateSko changed";
        if (n.GrandMean != s.GrandMean) return "GrandMean changed";
        const QStringList now{w.controls().meanReadout->text(), w.controls().skoReadout->text(),
                              w.controls().varianceOfVarianceReadout->text(),
                              halfWidthMayChange ? readOuts.back() : w.controls().halfWidthReadout->text()};
        if (now != readOuts) return "a read-out of the averaging changed";
        return {};
    }

    std::unique_ptr<ExperimentState> kept;  // too large for the stack
    QStringList readOuts;
};

class Invariants {
public:
    explicit Invariants(MainWindow& w) : w_(w), trueMean_(w.state().TrueMean) {}

    // Empty when every rule holds after the action that showed `messages`;
    // otherwise the first broken rule.
    std::string check(const QStringList& messages) {
        const ExperimentState& s = w_.state();
        std::ostringstream out;
        if (s.TaskMode < 1 || s.TaskMode > 3) out << "TaskMode " << s.TaskMode;
        else if (s.DisplayMode < 0 || s.DisplayMode > 13) out << "DisplayMode " << s.DisplayMode;
        else if (!(s.TrueMean >= 3.0f && s.TrueMean < 6.0f)) out << "TrueMean " << s.TrueMean;
        else if (s.TrueMean != trueMean_) out << "TrueMean changed to " << s.TrueMean;
        else if (averaged_ && !w_.model().hasAveraged()) out << "the bench forgot its averaging";
        else if (QApplication::overrideCursor() != nullptr) out << "the busy pointer stayed";
        else if (!std::isfinite(s.EstimateSko) || !std::isfinite(s.GrandMean) ||
                 !std::isfinite(s.ConfidenceFactor)) {
            out << "EstimateSko " << s.EstimateSko << ", GrandMean " << s.GrandMean << ", ConfidenceFactor "
                << s.ConfidenceFactor;
        }
        if (!out.str().empty()) return out.str();
        averaged_ = w_.model().hasAveraged();

        for (const std::string& bad :
             {rules::firstNonFinite("SignalBuffer", s.SignalBuffer),
              rules::firstNonFinite("AveragedSignal", s.AveragedSignal),
              rules::firstNonFinite("MeanEstimates", s.MeanEstimates),
              rules::firstNonFinite("RunningMeans", s.RunningMeans),
              rules::firstNonFinite("RunningVariances", s.RunningVariances),
              rules::firstNonFinite("ProcessHistogram", s.ProcessHistogram),
              rules::firstNonFinite("StudyResults", s.StudyResults)}) {
            if (!bad.empty()) return bad;
        }
        for (const QString& m : messages) {
            if (!IsProgramMessage(m)) return "not a message of the program: " + m.toStdString();
        }
        // Only one result window is open at a time.
        const GrForm* chart = w_.graphWindow();
        const GistoGR* coverage = w_.coverageWindow();
        if (chart && coverage && chart->isVisible() && coverage->isVisible()) {
            return "the chart and the coverage window are both open";
        }
        return {};
    }

private:
    MainWindow& w_;
    float trueMean_;
    bool averaged_ = false;
};

}  // namespace estlab
