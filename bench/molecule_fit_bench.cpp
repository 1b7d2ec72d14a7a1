// A whole molecule fitted in clusters: the 20-proton menthol-like molecule
// fitted to its own clustered spectrum (noise 1e-4 of the tallest line) from
// shifts 0.003 ppm off, as run_fit takes it. Counters: the process's CPU
// seconds for the fit and up to the iteration that reached the minimum, wall
// seconds, iterations, the largest shift error at the end (ppm), and whether
// the fit converged; a fit still running after kGiveUp of CPU is cancelled
// and reports where it stood.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/fit_bench.h"
#include "bench/molecules.h"
#include "session/fitsession.h"
#include "simulation/moleculelines.h"
#include "tests/fit/syntheticspectrum.h"

namespace {

constexpr double kStartOffPpm = 0.003;
constexpr std::chrono::seconds kGiveUp{300};  // of CPU

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

tessaly::FitRequest molecule_request() {
    const tessaly::SpinSystem truth = bench::menthol_like();
    SyntheticSettings settings;
    settings.fromPpm = 0.6;
    settings.toPpm = 3.6;
    settings.points = 32768;
    settings.snr = 1e4;
    settings.offset = 0.0;
    settings.slopePerHz = 0.0;
    tessaly::FitRequest request;
    request.data = synthetic_spectrum(truth, settings, [](const tessaly::SpinSystem& s) {
                       return tessaly::molecule_stamped_lines(s);
                   }).data;
    request.start = truth;
    for (std::size_t k = 0; k < request.start.groups.size(); ++k)
        request.start.groups[k].shift += (k % 2 == 0 ? 1.0 : -1.0) * kStartOffPpm;
    return request;
}

// The CPU seconds at the first iteration of the last stage (the data
// unbroadened) whose cost lies within kAtMinimum of its last: when the fit
// reached its minimum, whatever it then spent on deciding that it had.
constexpr double kAtMinimum = 1e-3;

struct Step {
    int stage;
    double cpu, cost;
};

double seconds_to_minimum(const std::vector<Step>& trace) {
    if (trace.empty()) return std::nan("");
    const Step& last = trace.back();
    for (const Step& s : trace)
        if (s.stage == last.stage && s.cost <= last.cost * (1.0 + kAtMinimum)) return s.cpu;
    return last.cpu;
}

void BM_FitMolecule20(benchmark::State& state) {
    const tessaly::SpinSystem truth = bench::menthol_like();
    const tessaly::FitRequest request = molecule_request();
    for (auto _ : state) {
        std::atomic<bool> cancel{false};
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        const double cpu = cpu_seconds();
        // Given up after kGiveUp of CPU: the machine may be shared.
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            while (!done.wait_for(lock, std::chrono::seconds(1), [&] { return finished; }))
                if (cpu_seconds() - cpu > double(kGiveUp.count())) cancel = true;
        });
        std::vector<Step> trace;
        tessaly::FitProgress progress;
        progress.cancel = &cancel;
        progress.onIteration = [&](int stage, int, double cost) {
            trace.push_back({stage, cpu_seconds() - cpu, cost});
        };
        const tessaly::FitResult r = tessaly::run_fit(request, &progress);
        state.counters["cpu_seconds"] = cpu_seconds() - cpu;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        done.notify_one();
        watchdog.join();
        double worst = 0.0;
        for (const tessaly::SpinGroup& g : truth.groups)
            for (const tessaly::FittedParameter& p : r.parameters)
                if (p.name == g.label) worst = std::max(worst, std::abs(p.value - g.shift));
        state.counters["cpu_seconds_to_minimum"] = seconds_to_minimum(trace);
        state.counters["fit_seconds"] = r.seconds;
        state.counters["iterations"] = r.iterations;
        state.counters["stages"] = trace.empty() ? 0 : trace.back().stage + 1;
        state.counters["converged"] = r.converged;
        state.counters["worst_shift_error_ppm"] = worst;
        state.SetLabel(r.converged ? "converged" : r.message);
    }
}

}  // namespace

void register_molecule_fit_benchmark() {
    // Minutes: only when the filter names it.
    if (benchmark::GetBenchmarkFilter().find("FitMolecule20") == std::string::npos) return;
    benchmark::RegisterBenchmark("BM_FitMolecule20", BM_FitMolecule20)->Unit(benchmark::kSecond)->Iterations(1);
}
