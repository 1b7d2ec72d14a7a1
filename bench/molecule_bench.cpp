// Whole molecules beyond the exact path, in weakly coupled clusters: the
// whole run (partition, clusters, stamping at 64 K points) of a 20-proton
// and a 50-proton molecule, with the largest estimate and the process's
// peak resident memory as counters.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <vector>

#include "quorvex/base/list.h"
#include "simulation/moleculelines.h"
#include "simulation/stamping.h"

namespace {

using tessaly::SpinSystem;

// A menthol-like molecule at 500 MHz, shifts and couplings made up by us:
// three CH3 doublets, the carbinol proton, eight ring and isopropyl protons
// between 0.8 and 2.2 ppm, the OH. Twenty protons.
SpinSystem menthol_like(double offsetPpm = 0.0, const std::string& prefix = "") {
    SpinSystem system;
    system.settings.frequency = 500.0;
    const double d = offsetPpm;
    system.groups = {{prefix + "Me7", 0.92 + d, 3, "1H"},  {prefix + "Me9", 0.81 + d, 3, "1H"},
                     {prefix + "Me10", 0.90 + d, 3, "1H"}, {prefix + "H1", 3.41 + d, 1, "1H"},
                     {prefix + "H2", 1.10 + d, 1, "1H"},   {prefix + "H3a", 0.96 + d, 1, "1H"},
                     {prefix + "H3e", 1.95 + d, 1, "1H"},  {prefix + "H4a", 0.86 + d, 1, "1H"},
                     {prefix + "H4e", 1.63 + d, 1, "1H"},  {prefix + "H5", 1.40 + d, 1, "1H"},
                     {prefix + "H6a", 0.83 + d, 1, "1H"},  {prefix + "H6e", 1.66 + d, 1, "1H"},
                     {prefix + "H8", 2.17 + d, 1, "1H"},   {prefix + "OH", 1.50 + d, 1, "1H"}};
    system.couplings = {{3, 4, 10.4}, {3, 10, 10.4},   {3, 11, 4.2}, {4, 5, 12.0}, {4, 6, 3.5},
                        {4, 12, 2.8}, {5, 6, -13.0},   {5, 7, 12.5}, {5, 8, 3.5},  {6, 7, 3.3},
                        {6, 8, 3.3},  {7, 8, -13.0},   {7, 9, 12.0}, {8, 9, 3.5},  {9, 10, 12.0},
                        {9, 11, 3.5}, {10, 11, -12.5}, {9, 0, 6.5},  {12, 1, 7.0}, {12, 2, 7.0},
                        {3, 13, 4.0}};
    return system;
}

// Fifty protons: two menthyl-like halves (the second 0.03 ppm downfield) and
// two phenyl rings (ortho 7.8, meta 1.5, para 0.7 Hz), 500 MHz.
SpinSystem fifty_protons() {
    SpinSystem system = menthol_like();
    const SpinSystem second = menthol_like(0.03, "b");
    const int offset = static_cast<int>(system.groups.size());
    for (const tessaly::SpinGroup& g : second.groups) system.groups.push_back(g);
    for (const tessaly::GroupCoupling& c : second.couplings)
        system.couplings.push_back({c.first + offset, c.second + offset, c.j});
    for (int ring = 0; ring < 2; ++ring) {
        const int first = static_cast<int>(system.groups.size());
        const double shifts[] = {7.30, 7.36, 7.24, 7.36, 7.30};
        for (int k = 0; k < 5; ++k)
            system.groups.push_back({"Ph" + std::to_string(ring + 1) + "-" + std::to_string(k + 1),
                                     shifts[k] + 0.04 * ring, 1, "1H"});
        for (int a = 0; a < 5; ++a)
            for (int b = a + 1; b < 5; ++b) {
                const int apart = b - a;
                system.couplings.push_back({first + a, first + b, apart == 1 ? 7.8 : apart == 2 ? 1.5 : 0.7});
            }
    }
    return system;
}

void run_molecule(benchmark::State& state, const SpinSystem& system) {
    const tessaly::Acquisition acq = tessaly::acquisition_of(system.settings);
    quorvex::List<double> y;
    tessaly::MoleculeLines found;
    for (auto _ : state) {
        found = tessaly::molecule_lines(system);
        tessaly::stamp_spectrum(y, tessaly::stamped_lines(found.lines), acq);
        benchmark::DoNotOptimize(y.vector());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["lines"] = static_cast<double>(found.lines.size());
    state.counters["clusters"] = found.clusters;
    state.counters["largest_estimate_Hz"] = found.largestEstimate;
    state.counters["group_estimate_Hz"] = found.largestGroupEstimate;
    state.counters["over_tolerance"] = static_cast<double>(found.overTolerance.size());
    state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0;
}

void BM_MoleculeMenthol20(benchmark::State& state) {
    run_molecule(state, menthol_like());
}
BENCHMARK(BM_MoleculeMenthol20)->Unit(benchmark::kMillisecond);

void BM_Molecule50(benchmark::State& state) {
    run_molecule(state, fifty_protons());
}
BENCHMARK(BM_Molecule50)->Unit(benchmark::kMillisecond);

}  // namespace
