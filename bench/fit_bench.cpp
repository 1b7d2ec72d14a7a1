// Fitting: the wall time of whole fits from random starts (median over
// repetitions), and the success statistic over 100 starts per system —
// the share of starts whose every fitted parameter lies within three
// standard errors of the truth, and the share of all parameters that do.
#include <benchmark/benchmark.h>

#include <vector>

#include "fit/fit.h"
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
    benchmark::DoNotOptimize(tessaly::fit_spin_system(case_run(c, seed).request, proton_lines).seconds);
    for (auto _ : state) {
        state.PauseTiming();
        const CaseRun run = case_run(c, seed++);
        state.ResumeTiming();
        const tessaly::FitResult r = tessaly::fit_spin_system(run.request, proton_lines);
        state.counters["fit_seconds"] += r.seconds;
        state.counters["iterations"] += r.iterations;
    }
    state.counters["fit_seconds"] /= static_cast<double>(state.iterations());
    state.counters["iterations"] /= static_cast<double>(state.iterations());
    state.SetLabel(c.name);
}
BENCHMARK(BM_Fit)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(5);

// 100 starts, counted once.
void BM_FitSuccess(benchmark::State& state) {
    constexpr int kStarts = 100;
    const FitCase& c = case_at(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int converged = 0, allWithin = 0, within = 0, judged = 0;
        for (int k = 0; k < kStarts; ++k) {
            const CaseRun run = case_run(c, kFirstSeed + static_cast<unsigned>(k));
            const tessaly::FitResult r = tessaly::fit_spin_system(run.request, proton_lines);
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
BENCHMARK(BM_FitSuccess)->DenseRange(0, 3)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
