// SPDX-License-Identifier: GPL-3.0-or-later
// The one benchmark suite: the computations and the windows, on the offscreen
// platform unless another is chosen. A benchmark that reports an error makes
// the run fail, so a smoke run catches a drawing that never gets painted.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <string>
#include <vector>

#include "core/dsp/simdpath.h"
#include "ui/common/style.h"

namespace {

class ErrorWatch : public benchmark::ConsoleReporter {
public:
    bool failed = false;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) failed = failed || run.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    estlab::ApplyProgramStyle(app);
    benchmark::Initialize(&argc, argv);
    // The path the inner loops take (ESTLAB_SIMD or the widest), for the report.
    benchmark::AddCustomContext("simd_path", std::string(estlab::SimdPathName(estlab::ActiveSimdPath())));
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ErrorWatch reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}
