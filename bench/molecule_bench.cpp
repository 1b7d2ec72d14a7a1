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

#include "bench/molecules.h"

namespace {

using bench::menthol_like;
using tessaly::SpinSystem;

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
