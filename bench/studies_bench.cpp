// The two spread studies at N = 256, M = 512.
#include <benchmark/benchmark.h>

#include <memory>

#include "generator.h"
#include "state.h"
#include "studies.h"

using namespace estlab;

namespace {

std::unique_ptr<ExperimentState> signal() {
    auto s = std::make_unique<ExperimentState>();
    s->Random.reseed(1);
    s->TrueMean = 4.5f;
    GenerateSignal(*s, {"10", KindGaussianText, ESTLAB_DATA_DIR});
    return s;
}

void BM_StudySkoVsStepN256M512(benchmark::State& bs) {
    auto s = signal();
    for (auto _ : bs) benchmark::DoNotOptimize(StudySkoVsStep(*s, {"10", "256", "512", "1"}));
}
void BM_StudySkoVsNN256M512(benchmark::State& bs) {
    auto s = signal();
    for (auto _ : bs) benchmark::DoNotOptimize(StudySkoVsN(*s, {"10", "256", "512", "1"}));
}

}  // namespace

BENCHMARK(BM_StudySkoVsStepN256M512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudySkoVsNN256M512)->Unit(benchmark::kMillisecond);
