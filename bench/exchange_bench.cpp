// Spectra under mutual exchange (tessaly_exchange), the whole run at 64 K
// points: the modes of every Liouville block, then the spectrum summed from
// them. Two-site singlets (single protons, and the two methyls of
// dimethylformamide) and an AB pair, four and six coupled spin-½ with a
// swap of pairs; seven spin-½ exceed limits::kMaxLiouvilleBlock and are only
// checked to be refused, with the message as the label.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "exchange/exchangefit.h"
#include "exchange/exchangespectrum.h"
#include "exchange/exchangesystem.h"
#include "quorvex/base/list.h"

namespace {

using tessaly::ExchangeSystem;
using tessaly::SpinSystem;

// n spin-½ at 400 MHz, 2.0 ppm upwards 0.05 ppm apart, J 7 Hz to neighbours
// and 1.5 Hz two apart; spins 0..n/2-1 swap with their mirror images, as a
// ring flip swaps the protons of two halves.
ExchangeSystem swapped_chain(int n, double rate) {
    SpinSystem system;
    system.settings.frequency = 400.0;
    system.settings.lineWidth = 1.0;
    system.settings.pointsK = 64;
    system.settings.widthPpm = 12.0;
    for (int i = 0; i < n; ++i)
        system.groups.push_back({"H" + std::to_string(i + 1), 2.0 + 0.05 * i, 1, "1H"});
    for (int i = 0; i + 1 < n; ++i) system.couplings.push_back({i, i + 1, 7.0});
    for (int i = 0; i + 2 < n; ++i) system.couplings.push_back({i, i + 2, 1.5});
    ExchangeSystem exchanging = tessaly::single_species(system);
    tessaly::ExchangeProcess flip;
    flip.label = "flip";
    flip.rate = rate;
    for (int i = 0; i < n / 2; ++i) flip.swaps.push_back({i, n - 1 - i});
    exchanging.processes.push_back(flip);
    return exchanging;
}

// Two singlets at 2.88 and 3.02 ppm, 400 MHz, `count` protons each: one
// for the classic two-site case, three for dimethylformamide's N-methyls
// (six protons, taken as each methyl's total spin: blocks of at most 12).
ExchangeSystem two_site_singlets(double rate, int count) {
    SpinSystem system;
    system.settings.frequency = 400.0;
    system.settings.lineWidth = 0.8;
    system.groups = {{"Me1", 2.88, count, "1H"}, {"Me2", 3.02, count, "1H"}};
    ExchangeSystem exchanging = tessaly::single_species(system);
    tessaly::ExchangeProcess rotation;
    rotation.label = "rotation";
    rotation.rate = rate;
    rotation.swaps = {{0, 1}};
    exchanging.processes.push_back(rotation);
    return exchanging;
}

void run_spectrum(benchmark::State& state, const ExchangeSystem& system) {
    quorvex::List<double> yvector;
    for (auto _ : state) {
        tessaly::exchange_spectrum(yvector, system);
        benchmark::DoNotOptimize(yvector.vector());
    }
    state.counters["largest_block"] = tessaly::largest_liouville_block(system);
}

// The rate (s⁻¹) is the argument: slow exchange, near coalescence, fast.
void BM_ExchangeTwoSiteSinglets(benchmark::State& state) {
    run_spectrum(state, two_site_singlets(static_cast<double>(state.range(0)), 1));
}
BENCHMARK(BM_ExchangeTwoSiteSinglets)->Arg(25)->Arg(125)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ExchangeDmfMethyls(benchmark::State& state) {
    run_spectrum(state, two_site_singlets(25.0, 3));
}
BENCHMARK(BM_ExchangeDmfMethyls)->Unit(benchmark::kMillisecond);

void BM_ExchangeAB(benchmark::State& state) {
    run_spectrum(state, swapped_chain(2, 25.0));
}
BENCHMARK(BM_ExchangeAB)->Unit(benchmark::kMillisecond);

// The number of spin-½ is the argument.
void BM_ExchangeCoupledSwap(benchmark::State& state) {
    run_spectrum(state, swapped_chain(static_cast<int>(state.range(0)), 25.0));
}
BENCHMARK(BM_ExchangeCoupledSwap)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);

// A rate fit through the exchange spectrum: the methyls' noise-free spectrum
// at 25 s⁻¹ (its 64 K points as the measurement, 2.7 to 3.2 ppm compared),
// the rate alone fitted from 60 s⁻¹, every spectrum of the finite
// differences computed in full.
void BM_ExchangeFitDmfRate(benchmark::State& state) {
    const ExchangeSystem truth = two_site_singlets(25.0, 3);
    quorvex::List<double> y;
    tessaly::exchange_spectrum(y, truth);
    const tessaly::Acquisition acq = tessaly::acquisition_of(truth.settings());
    tessaly::FitRequest request;
    request.start = truth.species.front().system;
    request.data.observeMHz = acq.frequency;
    for (int j = 0; j < acq.np; ++j) {
        request.data.hz.push_back(acq.fromHz + j * acq.resolution());
        request.data.ppm.push_back(request.data.hz.back() / acq.frequency);
        request.data.y.push_back(y.vector()[j]);
    }
    request.regionsPpm = {{2.7, 3.2}};
    request.vary = {"rate:rotation"};
    request.fitWidth = false;
    ExchangeSystem start = truth;
    start.processes[0].rate = 60.0;
    double rate = 0.0;
    for (auto _ : state) rate = tessaly::fit_exchange_system(start, request).fitted.processes[0].rate;
    if (std::abs(rate - 25.0) > 1e-3) state.SkipWithError("the fit missed the rate");
    state.counters["rate"] = rate;
}
BENCHMARK(BM_ExchangeFitDmfRate)->Unit(benchmark::kMillisecond)->Iterations(3);

// Seven spin-½ must be refused before anything is built.
void BM_ExchangeSevenRefused(benchmark::State& state) {
    const ExchangeSystem system = swapped_chain(7, 25.0);
    std::string message;
    for (auto _ : state) {
        try {
            quorvex::List<double> yvector;
            tessaly::exchange_spectrum(yvector, system);
        } catch (const tessaly::ExchangeLimitError& e) {
            message = e.what();
        }
    }
    if (message.empty()) state.SkipWithError("seven coupled spin-1/2 under exchange were not refused");
    state.SetLabel(message);
}
BENCHMARK(BM_ExchangeSevenRefused)->Iterations(1);

}  // namespace
