// SPDX-License-Identifier: GPL-3.0-or-later
// Generation of each signal kind; the Gaussian one with the longest filter
// the coefficient files allow (1001 taps).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "bench/fixture.h"
#include "core/generator.h"

using namespace estlab;

namespace {

// Times signal generation for four kinds, the Gaussian one with both a shipped filter and a long
// one written to a temporary folder. Each run starts from the common experiment, built with the
// real data folder; the folder passed in matters only to the timed calls. The buffer is generated
// anew on each pass.
std::filesystem::path longFilterDir() {
    auto dir = std::filesystem::temp_directory_path() / "estlab-bench-coefficients";
    std::filesystem::create_directories(dir);
    // The file name matches the "10" that generate() passes as its first input. Opening truncates
    // the file, so repeated runs rewrite it.
    std::ofstream out(dir / "10");
    out << 1001 << "\nlongest filter\n";
    // A decaying exponential in whole numbers: 1000000 at j = 0, 367879 at j = 150, 1273 at j =
    // 1000. The stream closes on return, so the file is complete before it is read.
    for (int j = 0; j < 1001; ++j) out << std::lround(1000000.0 * std::exp(-j / 150.0)) << "\n";
    return dir;
}

void generate(benchmark::State& bs, const char* kind, std::filesystem::path dir) {
    auto s = bench::startedExperiment();
    GeneratorInputs in{"10", kind, dir};
    for (auto _ : bs) {
        GenerateSignal(*s, in);
        benchmark::DoNotOptimize(s->SignalBuffer.data());
    }
}

void BM_GenerateGaussian1001(benchmark::State& bs) { generate(bs, KindGaussianText, longFilterDir()); }
void BM_GenerateGaussianTau10(benchmark::State& bs) { generate(bs, KindGaussianText, ESTLAB_DATA_DIR); }
void BM_GenerateFlicker(benchmark::State& bs) { generate(bs, KindFlickerText, {}); }
void BM_GenerateZeroDc(benchmark::State& bs) { generate(bs, KindZeroDcText, {}); }
void BM_GenerateUniform(benchmark::State& bs) { generate(bs, KindUniformText, {}); }

}  // namespace

BENCHMARK(BM_GenerateGaussian1001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateGaussianTau10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateFlicker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateZeroDc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateUniform)->Unit(benchmark::kMillisecond);
