// Fitting: the wall time of whole fits from random starts (median over
// repetitions), and the success statistic over 100 starts per system —
// the share of starts whose every fitted parameter lies within three
// standard errors of the truth, and the share of all parameters that do.
#include <benchmark/benchmark.h>

#include <vector>

#include "fit/fit.h"
#include "simulation/systemlines.h"
#include "tests/fit/fitcases.h"

namespace {

constexpr unsigned kFirstSeed = 1000;

const FitCase& case_at(int which) {
    static const std::vector<FitCase> cases = [] {
        std::vector<FitCase> c = fit_cases();
        // strong7 as the window records it: 64 K points over 12 ppm.
        FitCase wide = c[2];
        wide.name = "strong7_64K";
        wide.spectrum = {-0.5, 11.5, 65536};
        c.push_back(wide);
        // Ten protons with two methyl groups, through the block path: an
        // isoleucine side chain at 600 MHz, 64 K points over 0.7 to 4 ppm.
        FitCase isoleucine;
        isoleucine.name = "isoleucine10_64K";
        isoleucine.truth = proton_system(
            600.0,
            {{"dCH3", 0.93, 3},
             {"gCH3", 1.00, 3},
             {"gCH2a", 1.25},
             {"gCH2b", 1.46},
             {"bCH", 1.97},
             {"aCH", 3.66}},
            {{0, 2, 7.4}, {0, 3, 7.4}, {1, 4, 7.0}, {2, 3, -13.5}, {2, 4, 8.5}, {3, 4, 4.5}, {4, 5, 4.0}});
        isoleucine.spectrum = {0.7, 4.0, 65536};
        isoleucine.regionsPpm = {{0.8, 2.1}, {3.55, 3.77}};
        isoleucine.model = tessaly::system_stamped_lines;
        c.push_back(isoleucine);
        return c;
    }();
    return cases[which];
}

// One fit per iteration, each from the next seed's start and noise.
void BM_Fit(benchmark::State& state) {
    const FitCase& c = case_at(static_cast<int>(state.range(0)));
    unsigned seed = kFirstSeed;
    // The first fit of a process also pays for the solver's and the spin
    // operators' set-up.
    benchmark::DoNotOptimize(
        tessaly::fit_spin_system(case_run(c, seed).request, tessaly::block_stamped_lines).seconds);
    for (auto _ : state) {
        state.PauseTiming();
        const CaseRun run = case_run(c, seed++);
        state.ResumeTiming();
        const tessaly::FitResult r = tessaly::fit_spin_system(run.request, tessaly::block_stamped_lines);
        state.counters["fit_seconds"] += r.seconds;
        state.counters["iterations"] += r.iterations;
    }
    state.counters["fit_seconds"] /= static_cast<double>(state.iterations());
    state.counters["iterations"] /= static_cast<double>(state.iterations());
    state.SetLabel(c.name);
}
BENCHMARK(BM_Fit)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(5);

// 100 starts, counted once.
void BM_FitSuccess(benchmark::State& state) {
    constexpr int kStarts = 100;
    const FitCase& c = case_at(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int converged = 0, allWithin = 0, within = 0, judged = 0;
        for (int k = 0; k < kStarts; ++k) {
            const CaseRun run = case_run(c, kFirstSeed + static_cast<unsigned>(k));
            const tessaly::FitResult r = tessaly::fit_spin_system(run.request, tessaly::block_stamped_lines);
            const Verdict v = judge(c, r, run.scale);
            converged += r.converged;
            allWithin += v.within == v.judged;
            within += v.within;
            judged += v.judged;
        }
        state.counters["converged"] = static_cast<double>(converged) / kStarts;
        state.counters["starts_all_within_3se"] = static_cast<double>(allWithin) / kStarts;
        state.counters["parameters_within_3se"] = static_cast<double>(within) / judged;
    }
    state.SetLabel(c.name);
}
BENCHMARK(BM_FitSuccess)->DenseRange(0, 3)->Arg(5)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
