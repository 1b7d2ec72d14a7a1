// The three stages of a simulation run on the 7-spin benchmark system:
// diagonalising the Hamiltonian, transforming F+ into its eigenbasis, and
// stamping the broadened lines into a 64K-point spectrum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/spin_hamiltonian.h"
#include "quorvex/spectrum/eigensystem.h"
#include "quorvex/spectrum/histogram.h"
#include "quorvex/spectrum/static_spectrum.h"
#include "quorvex/spin/nucleus.h"

namespace {

using namespace quorvex;

Matrix<complex> total_raising() {
    return total_spinop(bench::benchmark_system(), labeltonuc("1H"), '+');
}

// V and lambda are allocated once outside the loop and H is const, so each iteration diagonalises
// the same matrix into the same storage.
void BM_HermitianEigensystem(benchmark::State& state) {
    const Matrix<double> H = bench::benchmark_hamiltonian();
    const int n = static_cast<int>(H.rows());
    Matrix<double> V;
    std::vector<double> lambda(n);
    for (auto _ : state) {
        // The BaseList wraps lambda's own storage with length n, so the eigenvalues land in the
        // vector that DoNotOptimize then keeps alive.
        hermitian_eigensystem(V, BaseList<double>(n, lambda.data()), H);
        benchmark::DoNotOptimize(lambda.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HermitianEigensystem)->Unit(benchmark::kMillisecond);

// set_H runs once before the loop and the raising operator is built there too, so only observe is
// timed.
void BM_Observe(benchmark::State& state) {
    StaticSpectrumED spectrum;
    spectrum.set_H(bench::benchmark_hamiltonian());
    const Matrix<complex> raising = total_raising();
    for (auto _ : state) {
        spectrum.observe(raising);
        benchmark::DoNotOptimize(spectrum.amplitudes.vector());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Observe)->Unit(benchmark::kMillisecond);

struct Line {
    double amplitude;
    double frequency;
};

// The allowed transitions, scaled by 1/2^N as the simulation does.
std::vector<Line> benchmark_lines() {
    StaticSpectrumED spectrum;
    spectrum.set_H(bench::benchmark_hamiltonian());
    spectrum.observe(total_raising());
    std::vector<Line> lines;
    Line l{};
    // next overwrites l until it returns false. The cut applies to the raw amplitude, before the
    // division by 2^7 = 128, so the weakest line kept is stored at just over 7.8e-7.
    while (spectrum.next(l.amplitude, l.frequency))
        if (l.amplitude > 1e-4) lines.push_back({l.amplitude / 128.0, l.frequency});
    return lines;
}

void BM_HistogramStamp(benchmark::State& state) {
    // 64K points over 12 ppm at 500 MHz, 1 Hz lines sampled to 10 widths:
    // 109 samples a side.
    const int np = 65536;
    const double sw = 12.0 * bench::kFrequencyMHz;
    const double resolution = sw / np;
    const double width = 1.0;
    const int samples = static_cast<int>(10.0 * width / resolution);
    std::vector<double> shape(samples);
    for (int i = 0; i < samples; ++i) {
        // A Lorentzian of height 1 whose full width at half height is width: x reaches 1 at half a
        // width from the centre, where the shape is 0.5. With points 0.0916 Hz apart, i = 5 gives
        // x = 0.916 and 0.544.
        const double x = 2.0 * i * resolution / width;
        shape[i] = 1.0 / (1.0 + x * x);
    }
    const std::vector<Line> lines = benchmark_lines();
    List<double> spectrum(np, 0.0);
    for (auto _ : state) {
        // Cleared on every pass, or the lines would pile up from one iteration to the next; the
        // clearing is part of the measured time.
        std::fill(spectrum.begin(), spectrum.end(), 0.0);
        Histogram<double> histogram(spectrum, sw);
        for (const Line& l : lines) {
            // The centre sample is added on its own, because starting the mirrored loop at i = 0
            // would add it twice.
            histogram.add(l.amplitude * shape[0], l.frequency);
            for (int i = 1; i < samples; ++i) {
                const double v = l.amplitude * shape[i];
                histogram.add(v, l.frequency + i * resolution);
                histogram.add(v, l.frequency - i * resolution);
            }
        }
        benchmark::DoNotOptimize(spectrum.vector());
        benchmark::ClobberMemory();
    }
    // An item is one histogram add: the centre plus samples - 1 on either side, so 217 per line
    // for 109 samples.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()) * (2 * samples - 1));
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["samples"] = samples;
}
BENCHMARK(BM_HistogramStamp)->Unit(benchmark::kMicrosecond);

}  // namespace
