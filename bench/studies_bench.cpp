// SPDX-License-Identifier: GPL-3.0-or-later
// The two spread studies at N = 256, M = 512.
#include <benchmark/benchmark.h>

#include "bench/fixture.h"
#include "core/studies.h"

using namespace estlab;

namespace {

// Times two studies of spread, one against the sample step and one against N, on the same started
// experiment and input texts, so their times compare directly. The signal sum is taken after the
// last pass.
void BM_StudySkoVsStepN256M512(benchmark::State& bs) {
    auto s = bench::startedExperiment();
    for (auto _ : bs) benchmark::DoNotOptimize(StudySkoVsStep(*s, {"10", "256", "512", "1"}));
    bench::reportSignal(bs, *s);
}
void BM_StudySkoVsNN256M512(benchmark::State& bs) {
    auto s = bench::startedExperiment();
    for (auto _ : bs) benchmark::DoNotOptimize(StudySkoVsN(*s, {"10", "256", "512", "1"}));
    bench::reportSignal(bs, *s);
}

}  // namespace

BENCHMARK(BM_StudySkoVsStepN256M512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudySkoVsNN256M512)->Unit(benchmark::kMillisecond);
