// The block path on systems beyond the window's seven protons: whole runs
// (lines and stamping at 64 K points), the lines alone, and the eigensystem
// of the largest blocks it diagonalises.
#include <benchmark/benchmark.h>

#include <vector>

#include "quorvex/base/list.h"
#include "quorvex/spectrum/eigensystem.h"
#include "simulation/blockbasis.h"
#include "simulation/blockspectrum.h"
#include "simulation/stamping.h"

namespace {

using tessaly::SpinSystem;

// N protons at 1.00, 1.01, ... ppm, every pair J = 7 Hz, 500 MHz: no symmetry.
SpinSystem strong_protons(int spins) {
    SpinSystem system;
    system.settings.frequency = 500.0;
    for (int i = 0; i < spins; ++i) {
        system.groups.push_back({"H" + std::to_string(i + 1), 1.00 + 0.01 * i, 1, "1H"});
        for (int k = 0; k < i; ++k) system.couplings.push_back({i, k, 7.0});
    }
    return system;
}

// An isoleucine side chain at 600 MHz: two CH3 groups, the CH2 pair, the β
// and α protons, ten protons strongly coupled around 1 ppm.
SpinSystem isoleucine() {
    SpinSystem system;
    system.settings.frequency = 600.0;
    system.groups = {{"dCH3", 0.88, 3, "1H"},  {"gCH3", 0.95, 3, "1H"}, {"gCH2a", 1.20, 1, "1H"},
                     {"gCH2b", 1.45, 1, "1H"}, {"bCH", 1.90, 1, "1H"},  {"aCH", 3.65, 1, "1H"}};
    system.couplings = {{0, 2, 7.4}, {1, 4, 6.9}, {2, 3, -13.5}, {2, 4, 7.0}, {3, 4, 5.0}, {4, 5, 4.0}};
    return system;
}

// Sixteen protons: four CH3 groups on a chain of four protons.
SpinSystem methyl_groups() {
    SpinSystem system;
    system.settings.frequency = 400.0;
    system.groups = {{"M1", 0.90, 3, "1H"}, {"M2", 0.95, 3, "1H"}, {"M3", 1.02, 3, "1H"},
                     {"M4", 1.10, 3, "1H"}, {"H1", 1.60, 1, "1H"}, {"H2", 1.75, 1, "1H"},
                     {"H3", 2.05, 1, "1H"}, {"H4", 2.20, 1, "1H"}};
    system.couplings = {{0, 4, 6.8}, {1, 4, 6.6},   {2, 5, 7.0}, {3, 6, 7.1}, {4, 5, 5.5},
                        {5, 6, 8.0}, {6, 7, -14.0}, {4, 6, 1.2}, {5, 7, 3.5}};
    return system;
}

// The whole run: lines, then their stamping into 64 K points.
void run_whole(benchmark::State& state, const SpinSystem& system) {
    const tessaly::Acquisition acq = tessaly::acquisition_of(system.settings);
    quorvex::List<double> y;
    std::size_t lines = 0;
    for (auto _ : state) {
        const std::vector<tessaly::BlockLine> found = tessaly::block_lines(system);
        tessaly::stamp_spectrum(y, tessaly::stamped_lines(found), acq);
        lines = found.size();
        benchmark::DoNotOptimize(y.vector());
    }
    const tessaly::BlockStatistics stats = tessaly::block_statistics(system);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["largest_block"] = stats.largestBlock;
}

void BM_BlockIsoleucine10(benchmark::State& state) {
    run_whole(state, isoleucine());
}
BENCHMARK(BM_BlockIsoleucine10)->Unit(benchmark::kMillisecond);

void BM_BlockStrong(benchmark::State& state) {
    run_whole(state, strong_protons(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_BlockStrong)->DenseRange(8, 12)->Unit(benchmark::kMillisecond);

void BM_BlockGroups(benchmark::State& state) {
    run_whole(state, methyl_groups());
}
BENCHMARK(BM_BlockGroups)->Unit(benchmark::kMillisecond);

// Diagonalisation and transitions only, as the window's strong7 is timed.
void BM_BlockStrong7Lines(benchmark::State& state) {
    const SpinSystem system = strong_protons(7);
    for (auto _ : state) {
        const std::vector<tessaly::BlockLine> lines = tessaly::block_lines(system);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_BlockStrong7Lines)->Unit(benchmark::kMicrosecond);

// The same lines with each one's dominant product states, as the line list
// asks for them (the fit's line model never does).
void BM_BlockStrongDominant(benchmark::State& state) {
    const tessaly::SpinModel model =
        tessaly::resolve_spin_system(strong_protons(static_cast<int>(state.range(0))));
    tessaly::DominantStates dominant;
    for (auto _ : state) {
        const std::vector<tessaly::BlockLine> lines =
            tessaly::model_lines(model, tessaly::kAmplitudeThreshold, dominant);
        benchmark::DoNotOptimize(lines.data());
        benchmark::DoNotOptimize(dominant.twiceM.data());
    }
}
BENCHMARK(BM_BlockStrongDominant)->Arg(7)->Arg(10)->Unit(benchmark::kMillisecond);

// The lines alone for ten protons, the yardstick of BM_BlockStrongDominant/10.
void BM_BlockStrong10Lines(benchmark::State& state) {
    const SpinSystem system = strong_protons(10);
    for (auto _ : state) {
        const std::vector<tessaly::BlockLine> lines = tessaly::block_lines(system);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_BlockStrong10Lines)->Unit(benchmark::kMillisecond);

// fast_hermitian_eigensystem, which the block path calls, on the central
// block of N strongly coupled protons
// (C(N, N/2) states: 252, 462, 924 for N = 10, 11, 12).
void BM_BlockEigensystem(benchmark::State& state) {
    const SpinSystem system = strong_protons(static_cast<int>(state.range(0)));
    const tessaly::SpinModel model = tessaly::resolve_spin_system(system);
    const tessaly::ProblemBasis basis(model, tessaly::spin_problems(model).front().twiceL);
    quorvex::Matrix<double> h, v;
    basis.hamiltonian(h, basis.blocks() / 2);
    quorvex::List<double> lambda(static_cast<int>(h.rows()), 0.0);
    for (auto _ : state) {
        quorvex::fast_hermitian_eigensystem(v, lambda, h);
        benchmark::DoNotOptimize(v.vector());
    }
    state.counters["order"] = h.rows();
}
BENCHMARK(BM_BlockEigensystem)->DenseRange(10, 12)->Unit(benchmark::kMillisecond);

}  // namespace
