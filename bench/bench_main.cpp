// Runs every benchmark inside a QApplication on the offscreen platform, so
// that painting can be measured without a display.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/fit_bench.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    register_requested_fit_benchmarks();
    register_molecule_fit_benchmark();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
