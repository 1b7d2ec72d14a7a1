// Fits of real 600 MHz spectra (../shared/data, read in place): the CPU time
// of each single-compound fit of the real-data suite (tests/session/
// realdata.h) and of the default fit of a ten-proton side chain,
// isoleucine in the amino-acid mixture, started from examples/isoleucine.json.
// Each skips with a message where the data are absent.
#include <benchmark/benchmark.h>

#include "fit/fit.h"
#include "session/fitsession.h"
#include "simulation/spinsystemfile.h"
#include "tests/session/realdata.h"

namespace {

void report(benchmark::State& state, const tessaly::FitResult& r) {
    state.counters["residual_percent"] = r.residualPercent;
    state.counters["iterations"] = r.iterations;
    state.counters["converged"] = r.converged;
}

void BM_FitReal(benchmark::State& state) {
    const std::string folder = real_data_folder();
    if (folder.empty()) {
        state.SkipWithError("no real data: ../shared/data is absent");
        return;
    }
    const RealCase c = real_cases()[static_cast<std::size_t>(state.range(0))];
    const tessaly::MeasuredSpectrum data = real_spectrum(folder, c.spectrum);
    const tessaly::FitRequest request =
        real_request(c, gissmo_system(folder + "/gissmo/" + c.system, data.observeMHz), data);
    tessaly::FitResult r;
    for (auto _ : state) r = tessaly::run_fit(request);
    report(state, r);
    state.SetLabel(c.name);
}
BENCHMARK(BM_FitReal)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ten protons (two CH3 groups), seven couplings: the methyl doublet, the CH2
// pair and the β CH, and the α CH doublet; the δ triplet shares 0.92-0.97 ppm
// with leucine's methyls and is left out.
void BM_FitRealIsoleucine(benchmark::State& state) {
    const std::string folder = real_data_folder();
    if (folder.empty()) {
        state.SkipWithError("no real data: ../shared/data is absent");
        return;
    }
    const tessaly::MeasuredSpectrum data = real_spectrum(folder, "amino_acid_mixture_2022");
    const tessaly::SpinSystem start =
        tessaly::load_spin_system(std::string(TESSALY_SOURCE_DIR) + "/examples/isoleucine.json");
    tessaly::FitRequest request = tessaly::fit_request(start, data);
    request.regionsPpm = {{0.985, 1.02}, {1.19, 1.51}, {1.93, 2.02}, {3.65, 3.675}};
    tessaly::FitResult r;
    for (auto _ : state) r = tessaly::run_fit(request);
    report(state, r);
    state.counters["fit_seconds"] = r.seconds;
}
BENCHMARK(BM_FitRealIsoleucine)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
