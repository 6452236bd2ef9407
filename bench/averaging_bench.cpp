// SPDX-License-Identifier: GPL-3.0-or-later
// The averaging at the size limit: the largest listed N, and the largest
// typed N that passes the size check.
#include <benchmark/benchmark.h>

#include "core/averaging.h"
#include "bench/fixture.h"

using namespace estlab;

namespace {

void average(benchmark::State& bs, int N, int M, int step) {
    auto s = bench::startedExperiment();
    s->SampleCount = N;
    s->RealizationCount = M;
    s->SampleStep = static_cast<std::int16_t>(step);
    for (auto _ : bs) {
        RunAveraging(*s);
        benchmark::DoNotOptimize(s->AveragedSignal.data());
    }
    bench::reportSignal(bs, *s);
}

void BM_AveragingN256M120(benchmark::State& bs) { average(bs, 256, 120, 1); }
void BM_AveragingN256M120Step12(benchmark::State& bs) { average(bs, 256, 120, 12); }
void BM_AveragingN15360M2(benchmark::State& bs) { average(bs, 15360, 2, 1); }

}  // namespace

BENCHMARK(BM_AveragingN256M120)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AveragingN256M120Step12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AveragingN15360M2)->Unit(benchmark::kMillisecond);
