// SPDX-License-Identifier: GPL-3.0-or-later
// One spectrum estimate, as every drawing of a spectrum display makes it.
#include <benchmark/benchmark.h>

#include "bench/fixture.h"
#include "core/spectrum.h"

using namespace estlab;

static void BM_EstimateSpectrum(benchmark::State& bs) {
    auto s = bench::startedExperiment();
    for (auto _ : bs) {
        std::vector<float> bins = ShownSpectrum(*s, SpectrumOf::Signal);
        benchmark::DoNotOptimize(bins.data());
    }
    bench::reportSignal(bs, *s);
}
BENCHMARK(BM_EstimateSpectrum)->Unit(benchmark::kMicrosecond);
