// The stages of a simulation run on the benchmark systems, and the whole
// re-simulation with warm caches: what a parameter change costs.
#include <benchmark/benchmark.h>

#include "bench/bench_systems.h"
#include "quorvex/quorvex.h"
#include "simulation/hamiltonian.h"
#include "simulation/stamping.h"

namespace {

using quorvex::Matrix;

// Both systems are built on the first call, whichever is asked for, and kept as function statics,
// so the returned reference stays valid from one benchmark to the next. Zero picks the strong
// system and other numbers the chain; case_name must split them the same way.
const Matrix<double>& case_system(int which) {
    static const Matrix<double> strong = bench::strong_system(7), chain = bench::chain_system();
    return which == 0 ? strong : chain;
}
const char* case_name(int which) {
    return which == 0 ? "strong7" : "chain7";
}

// Builds into a new SpinOperators in each pass instead of asking spin_operators, so nothing
// carries over between passes. Constructing and destroying the object counts in the time.
void BM_OperatorBuild(benchmark::State& state) {
    const int spins = static_cast<int>(state.range(0));
    for (auto _ : state) {
        tessaly::SpinOperators ops;
        tessaly::build_spin_operators(ops, spins);
        benchmark::DoNotOptimize(ops.fplus.vector());
    }
}
BENCHMARK(BM_OperatorBuild)->DenseRange(1, 7)->Unit(benchmark::kMillisecond);

// The operators are fetched before the loop, which keeps their build out of the time. The matrix h
// is declared inside it, so no pass reuses the storage of the one before.
void BM_HamiltonianAssembly(benchmark::State& state) {
    const Matrix<double>& p = case_system(static_cast<int>(state.range(0)));
    const tessaly::SpinOperators& ops = tessaly::spin_operators(7);
    for (auto _ : state) {
        Matrix<double> h;
        tessaly::assemble_hamiltonian(h, p, 500.0, ops);
        benchmark::DoNotOptimize(h.vector());
    }
    state.SetLabel(case_name(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_HamiltonianAssembly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Setup for the benchmarks that start from a finished Hamiltonian. The 7 has to match the spin
// count of the systems in case_system.
Matrix<double> hamiltonian(int which) {
    Matrix<double> h;
    tessaly::assemble_hamiltonian(h, case_system(which), 500.0, tessaly::spin_operators(7));
    return h;
}

// The matrix h is const, so each pass solves the same problem, while v and lambda are reused.
// lambda is sized beforehand to one entry per row, 2^7 = 128 for seven protons.
void BM_Eigensystem(benchmark::State& state) {
    const Matrix<double> h = hamiltonian(static_cast<int>(state.range(0)));
    Matrix<double> v;
    quorvex::List<double> lambda(static_cast<int>(h.rows()), 0.0);
    for (auto _ : state) {
        quorvex::hermitian_eigensystem(v, lambda, h);
        benchmark::DoNotOptimize(lambda.vector());
    }
    state.SetLabel(case_name(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Eigensystem)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// set_H runs once ahead of the loop and is not timed; the passes repeat observe on the same object
// with the same operator.
void BM_ObserveTransitions(benchmark::State& state) {
    quorvex::StaticSpectrumED spectrum;
    spectrum.set_H(hamiltonian(static_cast<int>(state.range(0))));
    const Matrix<quorvex::complex>& fplus = tessaly::spin_operators(7).fplus;
    for (auto _ : state) {
        spectrum.observe(fplus);
        benchmark::DoNotOptimize(spectrum.amplitudes.vector());
    }
    state.SetLabel(case_name(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ObserveTransitions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Stamping the line list, for the case and point count given.
void BM_Stamping(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const tessaly::Acquisition acq = bench::acquisition(500.0, 12.0, static_cast<int>(state.range(1)));
    // The line list is made once here, so the loop times the stamping alone.
    const std::vector<tessaly::StampedLine> lines =
        tessaly::stamped_lines(tessaly::enumerate_transitions(case_system(which), acq.frequency), 7);
    quorvex::List<double> y;
    for (auto _ : state) {
        tessaly::stamp_spectrum(y, lines, acq);
        benchmark::DoNotOptimize(y.vector());
    }
    state.SetLabel(case_name(which));
}
BENCHMARK(BM_Stamping)->Args({0, 64})->Args({1, 64})->Args({0, 512})->Unit(benchmark::kMillisecond);

// The whole run with warm operator caches.
void resimulate(benchmark::State& state, const Matrix<double>& p, const tessaly::Acquisition& acq) {
    // y outlives the passes, so the timed calls write into a list that the warming call has
    // already filled.
    quorvex::List<double> y;
    tessaly::simulate_spectrum(y, p, acq);  // warm the caches
    for (auto _ : state) {
        tessaly::simulate_spectrum(y, p, acq);
        benchmark::DoNotOptimize(y.vector());
    }
}

void BM_Resimulate(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    resimulate(state, case_system(which), bench::acquisition());
    state.SetLabel(case_name(which));
}
BENCHMARK(BM_Resimulate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Cost against spin count, strong pattern at 64 K points.
void BM_ResimulateSpins(benchmark::State& state) {
    // The temporary system lives until resimulate returns, so it is built once, outside the timed
    // loop.
    resimulate(state, bench::strong_system(static_cast<int>(state.range(0))), bench::acquisition());
}
BENCHMARK(BM_ResimulateSpins)->DenseRange(1, 7)->Unit(benchmark::kMillisecond);

// Cost against points (in K), strong7.
void BM_ResimulatePoints(benchmark::State& state) {
    resimulate(state, bench::strong_system(7),
               bench::acquisition(500.0, 12.0, static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ResimulatePoints)->RangeMultiplier(2)->Range(1, 512)->Unit(benchmark::kMillisecond);

// The worst settings: 512 K points and 99.99 Hz lines, at 500 MHz over
// 12 ppm and at 1 MHz over 1 ppm (each line far wider than the window).
void BM_ResimulateWorst(benchmark::State& state) {
    const bool low_field = state.range(0) == 1;
    // At 500 MHz, 12 ppm span 6000 Hz, about sixty line widths; at 1 MHz, 1 ppm is 1 Hz, about a
    // hundredth of a line width.
    const tessaly::Acquisition acq =
        low_field ? bench::acquisition(1.0, 1.0, 512, 99.99) : bench::acquisition(500.0, 12.0, 512, 99.99);
    resimulate(state, bench::strong_system(7), acq);
    state.SetLabel(low_field ? "1 MHz, 1 ppm" : "500 MHz, 12 ppm");
}
BENCHMARK(BM_ResimulateWorst)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
