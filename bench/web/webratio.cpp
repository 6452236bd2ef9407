// SPDX-License-Identifier: GPL-3.0-or-later
// The bench's heavy computations timed without Google Benchmark, so the same
// program runs natively, under Node and in a browser (scripts/bench-web
// compares the three). Prints one JSON line: for each workload the median
// time of one call over several batches, in ms, and a check value of the
// first call's result, which must be the same on every host (the
// WebAssembly build computes the native build's floats bit for bit).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/averaging.h"
#include "core/benchlists.h"
#include "core/generator.h"
#include "core/session.h"
#include "core/spectrum.h"
#include "core/state.h"
#include "core/studies.h"

using namespace estlab;

namespace {

using Clock = std::chrono::steady_clock;

// The experiment every workload starts from: the program's start-up with
// seed 1, as the native benchmark suite's (bench/fixture.h).
std::unique_ptr<ExperimentState> startedExperiment() {
    auto s = std::make_unique<ExperimentState>();
    Experiment experiment(*s, ESTLAB_DATA_DIR);
    experiment.startUp(1, KindGaussianText, StartUpCorrelationTimeText);
    return s;
}

template <typename T>
double sumOf(const T* x, std::size_t n) {
    return std::accumulate(x, x + n, 0.0);
}

struct Workload {
    const char* name;
    // One call; returns a value of its result, for the check.
    std::function<double(ExperimentState&)> call;
};

std::function<double(ExperimentState&)> averaging(int n, int m, int step) {
    return [=](ExperimentState& s) {
        s.SampleCount = n;
        s.RealizationCount = m;
        s.SampleStep = static_cast<std::int16_t>(step);
        RunAveraging(s);
        return sumOf(s.AveragedSignal.data(), s.AveragedSignal.size()) + s.GrandMean;
    };
}

const std::vector<Workload>& workloads() {
    static const std::vector<Workload> all{
        {"generation, Gaussian, tau 10",
         [](ExperimentState& s) {
             GenerateSignal(s, {"10", KindGaussianText, ESTLAB_DATA_DIR});
             return sumOf(s.SignalBuffer.data(), SignalLength);
         }},
        {"averaging, N 15360, M 2", averaging(15360, 2, 1)},
        {"averaging, N 16, M 256 (the lists at start-up)", averaging(16, 256, 1)},
        {"averaging, N 256, M 120", averaging(256, 120, 1)},
        {"averaging, N 256, M 120, step 12", averaging(256, 120, 12)},
        {"spread against N, N 256, M 512",
         [](ExperimentState& s) {
             StudySkoVsN(s, {"10", "256", "512", "1"});
             return sumOf(s.StudyResults.data(), 256);
         }},
        {"spread against the step, N 256, M 512",
         [](ExperimentState& s) {
             StudySkoVsStep(s, {"10", "256", "512", "1"});
             return sumOf(s.StudyResults.data(), StudyStepPoints);
         }},
        {"spectrum, 12 segments of 512",
         [](ExperimentState& s) {
             std::vector<float> bins = ShownSpectrum(s, SpectrumOf::Signal);
             return sumOf(bins.data(), bins.size());
         }},
    };
    return all;
}

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A batch lasts at least this long, so a browser's coarse clock (0.1 ms in
// Chromium) and a call of a few microseconds still give a steady figure.
constexpr double kBatchMs = 25;
constexpr int kBatches = 7;

}  // namespace

int main() {
    std::string out = "{\"workloads\":[";
    bool first = true;
    for (const Workload& w : workloads()) {
        // The check value of a first call on a fresh experiment: the same
        // random draws on every host.
        auto s = startedExperiment();
        double check = w.call(*s);
        // Calls per batch, from a timed warm-up.
        int calls = 1;
        for (;;) {
            auto t = Clock::now();
            for (int i = 0; i < calls; ++i) w.call(*s);
            double ms = msSince(t);
            if (ms >= kBatchMs || calls >= (1 << 20)) break;
            calls = ms < kBatchMs / 16 ? calls * 16 : std::max(calls + 1, static_cast<int>(calls * 1.2 * kBatchMs / ms));
        }
        std::vector<double> perCall;
        for (int b = 0; b < kBatches; ++b) {
            auto t = Clock::now();
            for (int i = 0; i < calls; ++i) w.call(*s);
            perCall.push_back(msSince(t) / calls);
        }
        std::sort(perCall.begin(), perCall.end());
        char line[512];
        std::snprintf(line, sizeof line, "%s{\"name\":\"%s\",\"ms\":%.6g,\"calls\":%d,\"check\":\"%.17g\"}",
                      first ? "" : ",", w.name, perCall[kBatches / 2], calls, check);
        out.append(line);
        first = false;
    }
    out.append("]}");
    std::puts(out.c_str());
    return 0;
}
