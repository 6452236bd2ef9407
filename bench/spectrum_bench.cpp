// One spectrum estimate, as every drawing of a spectrum display makes it.
#include <benchmark/benchmark.h>

#include <memory>

#include "generator.h"
#include "spectrum.h"
#include "state.h"

using namespace estlab;

static void BM_EstimateSpectrum(benchmark::State& bs) {
    auto s = std::make_unique<ExperimentState>();
    s->Random.reseed(1);
    s->TrueMean = 4.5f;
    GenerateSignal(*s, {"10", KindGaussianText, ESTLAB_DATA_DIR});
    for (auto _ : bs) {
        s->PointCount = 512;
        EstimateSpectrum(*s, s->SignalBuffer);
        benchmark::DoNotOptimize(s->PlotData.data());
    }
}
BENCHMARK(BM_EstimateSpectrum)->Unit(benchmark::kMicrosecond);
