// Fitting: the wall time of whole fits from random starts (median over
// repetitions), and the success statistic over 100 starts per system —
// the share of starts whose every fitted parameter lies within three
// standard errors of the truth, and the share of all parameters that do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "bench/fit_bench.h"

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

// The same fits with the block path's analytic line derivatives.
void BM_FitAnalytic(benchmark::State& state) {
    const FitCase& c = case_at(static_cast<int>(state.range(0)));
    unsigned seed = kFirstSeed;
    benchmark::DoNotOptimize(tessaly::fit_spin_system_analytic(case_run(c, seed).request).seconds);
    std::vector<double> seconds;
    for (auto _ : state) {
        state.PauseTiming();
        const CaseRun run = case_run(c, seed++);
        state.ResumeTiming();
        const tessaly::FitResult r = tessaly::fit_spin_system_analytic(run.request);
        seconds.push_back(r.seconds);
        state.counters["iterations"] += r.iterations;
        state.counters["converged"] += r.converged;
    }
    for (const char* name : {"iterations", "converged"})
        state.counters[name] /= static_cast<double>(state.iterations());
    // The targets are for the median start: a few starts take the long way.
    std::sort(seconds.begin(), seconds.end());
    state.counters["median_fit_seconds"] = seconds[seconds.size() / 2];
    state.SetLabel(c.name);
}
BENCHMARK(BM_FitAnalytic)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(5);
// Twenty-one starts of the ten-proton case, for its median.
BENCHMARK(BM_FitAnalytic)->Name("BM_FitAnalyticStarts")->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(21);

// Sixteen protons in one coupled system of groups: two isopropyl-like
// methyl pairs 0.86-0.95 ppm on two methines, a CH2 between them, at 400 MHz
// (the methyls 12-36 Hz apart, the CH2 48 Hz from its methine: strongly
// coupled), 16 K points over 0.6-1.9 ppm, regions over the methyls and the
// methines; starts 0.005 ppm and 0.5 Hz off, the width 30 % wide.
FitCase sixteen_spins() {
    FitCase c;
    c.name = "groups16";
    c.truth = proton_system(400.0,
                            {{"CH3a", 0.86, 3},
                             {"CH3b", 0.89, 3},
                             {"CH", 1.62},
                             {"CH2", 1.28, 2},
                             {"CHb", 1.40},
                             {"CH3c", 0.92, 3},
                             {"CH3d", 0.95, 3}},
                            {{0, 2, 6.6}, {1, 2, 6.7}, {2, 3, 7.0}, {3, 4, 6.8}, {4, 5, 6.8}, {4, 6, 6.9}});
    c.spectrum = {0.6, 1.9, 16384};
    c.regionsPpm = {{0.78, 1.02}, {1.18, 1.72}};
    c.model = tessaly::block_stamped_lines;
    return c;
}

tessaly::FitRequest sixteen_spin_request(const FitCase& c, unsigned seed) {
    CaseRun run = case_run(c, seed);
    run.request.start = c.truth;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> shift(-0.005, 0.005), coupling(-0.5, 0.5);
    for (tessaly::SpinGroup& g : run.request.start.groups) g.shift += shift(rng);
    for (tessaly::GroupCoupling& k : run.request.start.couplings) k.j += coupling(rng);
    run.request.start.settings.lineWidth *= 1.3;
    return run.request;
}

// One fit of the 16-spin case (its first, so it includes the set-up).
void BM_FitSixteenSpins(benchmark::State& state) {
    static const FitCase c = sixteen_spins();
    const tessaly::FitRequest request = sixteen_spin_request(c, kFirstSeed);
    for (auto _ : state) {
        const tessaly::FitResult r = tessaly::fit_spin_system_analytic(request);
        state.counters["fit_seconds"] = r.seconds;
        state.counters["iterations"] = r.iterations;
        state.counters["converged"] = r.converged;
        state.counters["residual_percent"] = r.residualPercent;
    }
    state.SetLabel(c.name);
}

// How long a cancel takes to stop the 16-spin fit: the flag is set from
// another thread once the first iteration is reported (and then after a
// further wait, so that it lands inside a line list); the time from setting
// it to the fit's return.
void BM_FitSixteenSpinsCancel(benchmark::State& state) {
    static const FitCase c = sixteen_spins();
    const tessaly::FitRequest request = sixteen_spin_request(c, kFirstSeed);
    for (auto _ : state) {
        std::atomic<bool> cancel{false};
        std::promise<void> reported;
        std::chrono::steady_clock::time_point set;
        std::thread canceller([&cancel, &set, wait = state.range(0), done = reported.get_future()] {
            done.wait();
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            set = std::chrono::steady_clock::now();
            cancel = true;
        });
        tessaly::FitProgress progress;
        progress.cancel = &cancel;
        bool released = false;
        progress.onIteration = [&](int, int, double) {
            if (!released) reported.set_value();
            released = true;
        };
        const tessaly::FitResult r = tessaly::fit_spin_system_analytic(request, &progress);
        const auto returned = std::chrono::steady_clock::now();
        canceller.join();
        state.counters["cancel_to_return_ms"] =
            std::chrono::duration<double, std::milli>(returned - set).count();
        state.SetLabel(r.message);
    }
}

}  // namespace

void register_requested_fit_benchmarks() {
    // Minutes each: only when the filter names them.
    if (benchmark::GetBenchmarkFilter().find("SixteenSpins") == std::string::npos) return;
    benchmark::RegisterBenchmark("BM_FitSixteenSpins", BM_FitSixteenSpins)
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_FitSixteenSpinsCancel", BM_FitSixteenSpinsCancel)
        ->Arg(300)
        ->Arg(1700)
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
}

namespace {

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
