// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The experiment every computation benchmark starts from: the program's own
// start-up with seed 1 (true mean drawn, first Gaussian signal generated with
// τ = 10), which is also what `estlab-cli --seed 1` starts from, so
// bench/peer.py works on the very same signal.

#include <benchmark/benchmark.h>

#include <memory>
#include <numeric>

#include "core/session.h"
#include "core/state.h"

namespace estlab::bench {

inline constexpr std::uint64_t kSeed = 1;

inline std::unique_ptr<ExperimentState> startedExperiment() {
    auto s = std::make_unique<ExperimentState>();
    Experiment experiment(*s, ESTLAB_DATA_DIR);
    experiment.startUp(kSeed, KindGaussianText, StartUpCorrelationTimeText);
    return s;
}

// The sum of the generated signal, reported with a benchmark so the report
// can tell that the peer was handed the same signal.
inline void reportSignal(benchmark::State& bs, const ExperimentState& s) {
    const float* x = s.SignalBuffer.data();
    bs.counters["signal_sum"] = std::accumulate(x, x + SignalLength, 0.0);
}

}  // namespace estlab::bench
