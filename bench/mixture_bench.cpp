// Mixtures: a ten-compound mixture (each at most ten protons, a DSS-like
// standard among them; shifts and couplings made up by us after common
// metabolites) at 600 MHz and 128 K points, simulated whole, and fitted
// from a synthetic spectrum: every amount, offset and width (30 parameters
// of which 20 nonlinear) from offsets 0.004 ppm off. The glucose anomers of
// the real data set, where it lies, as a third figure.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "fit/mixturefit.h"
#include "measured/measured_spectrum.h"
#include "quorvex/base/list.h"
#include "simulation/acquisition.h"
#include "simulation/gissmofile.h"
#include "simulation/mixture.h"
#include "simulation/mixturelines.h"
#include "simulation/spinsystemfile.h"

namespace {

using namespace tessaly;

// The lactate and threonine methyls both sit at 1.32 ppm, so their amounts can be told apart only
// by their couplings (6.9 against 6.6 Hz) and their other protons. The labels matter beyond
// display: the fit below builds its parameter names from them and refers to "dss" by name, with
// the amount of 0.5 given here.
const char* const kTenCompounds = R"({"frequency": 600, "lineWidth": 1.0, "pointsK": 128, "widthPpm": 10,
 "molecules": [
  {"label": "dss", "amount": 0.5, "spins": [{"label": "Me", "shift": 0.05, "count": 9}]},
  {"label": "alanine", "spins": [{"label": "Me", "shift": 1.47, "count": 3}, {"label": "Ha", "shift": 3.77}],
   "couplings": [{"between": ["Me", "Ha"], "J": 7.3}]},
  {"label": "lactate", "amount": 2, "spins": [{"label": "Me", "shift": 1.32, "count": 3}, {"label": "H", "shift": 4.11}],
   "couplings": [{"between": ["Me", "H"], "J": 6.9}]},
  {"label": "valine", "spins": [{"label": "Me1", "shift": 0.98, "count": 3}, {"label": "Me2", "shift": 1.03, "count": 3},
     {"label": "Hb", "shift": 2.26}, {"label": "Ha", "shift": 3.60}],
   "couplings": [{"between": ["Me1", "Hb"], "J": 7.0}, {"between": ["Me2", "Hb"], "J": 7.0}, {"between": ["Hb", "Ha"], "J": 4.4}]},
  {"label": "glycine", "spins": [{"label": "CH2", "shift": 3.55, "count": 2}]},
  {"label": "ethanol", "amount": 0.3, "spins": [{"label": "Me", "shift": 1.18, "count": 3}, {"label": "CH2", "shift": 3.65, "count": 2}],
   "couplings": [{"between": ["Me", "CH2"], "J": 7.1}]},
  {"label": "threonine", "spins": [{"label": "Me", "shift": 1.32, "count": 3}, {"label": "Hb", "shift": 4.25}, {"label": "Ha", "shift": 3.58}],
   "couplings": [{"between": ["Me", "Hb"], "J": 6.6}, {"between": ["Hb", "Ha"], "J": 4.9}]},
  {"label": "aspartate", "spins": [{"label": "Hb1", "shift": 2.80}, {"label": "Hb2", "shift": 2.67}, {"label": "Ha", "shift": 3.89}],
   "couplings": [{"between": ["Hb1", "Hb2"], "J": -17.4}, {"between": ["Hb1", "Ha"], "J": 3.7}, {"between": ["Hb2", "Ha"], "J": 8.9}]},
  {"label": "succinate", "amount": 0.2, "spins": [{"label": "CH2", "shift": 2.39, "count": 4}]},
  {"label": "proline", "spins": [{"label": "Hg1", "shift": 2.01}, {"label": "Hg2", "shift": 1.98}, {"label": "Hb1", "shift": 2.06},
     {"label": "Hb2", "shift": 2.34}, {"label": "Ha", "shift": 4.12}, {"label": "Hd1", "shift": 3.33}, {"label": "Hd2", "shift": 3.41}],
   "couplings": [{"between": ["Hg1", "Hg2"], "J": -12.5}, {"between": ["Hb1", "Hb2"], "J": -13.0}, {"between": ["Hd1", "Hd2"], "J": -11.7},
     {"between": ["Hg1", "Hb1"], "J": 7.0}, {"between": ["Hg2", "Hb2"], "J": 6.5}, {"between": ["Hg1", "Hd1"], "J": 7.5},
     {"between": ["Hg2", "Hd2"], "J": 6.9}, {"between": ["Ha", "Hb1"], "J": 8.6}, {"between": ["Ha", "Hb2"], "J": 6.4}]}]})";

// The text is parsed once outside the loop, so the time is that of mixture_spectrum alone, writing
// into the same list each time.
void BM_MixtureSimulate10(benchmark::State& state) {
    const Mixture mixture = parse_mixture(kTenCompounds);
    quorvex::List<double> y;
    for (auto _ : state) {
        mixture_spectrum(y, mixture);
        benchmark::DoNotOptimize(y[0]);
    }
    state.counters["points"] = static_cast<double>(y.size());
}
BENCHMARK(BM_MixtureSimulate10)->Unit(benchmark::kMillisecond);

// The truth's stamped spectrum (the simulation's own path, not the fit's)
// with seeded noise at 1 % of the tallest point.
MeasuredSpectrum synthetic(const Mixture& truth) {
    quorvex::List<double> y;
    mixture_spectrum(y, truth);
    const Acquisition acq = acquisition_of(truth.settings);
    const quorvex::List<double> hz = abscissa(acq, AxisUnits::Hz);
    MeasuredSpectrum d;
    d.observeMHz = truth.settings.frequency;
    d.nucleus = "1H";
    double tallest = 0.0;
    // The tallest point has to be known before any noise is drawn, since it sets the noise level;
    // hence two passes over the spectrum.
    for (std::size_t i = 0; i < y.size(); ++i) tallest = std::max(tallest, y[i]);
    // A fixed seed gives the same noise on every run, so that timings and fit errors can be
    // compared between runs.
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 0.01 * tallest);
    for (std::size_t i = 0; i < y.size(); ++i) {
        d.hz.push_back(hz[i]);
        // Hz divided by the spectrometer frequency in MHz is ppm: at 600 MHz, 2400 Hz is 4 ppm.
        // The three lists grow together, one entry per point.
        d.ppm.push_back(hz[i] / acq.frequency);
        d.y.push_back(y[i] + noise(rng));
    }
    return d;
}

// The start keeps the shifts as written and the truth is displaced from them. All groups of a
// molecule move by the same step, -0.004 ppm for even positions and +0.004 for odd ones, so one
// offset per molecule can describe the difference exactly. At 600 MHz that is 2.4 Hz, more than
// two of the 1 Hz line widths. Amounts and widths are the same in both.
void BM_MixtureFit10(benchmark::State& state) {
    const Mixture start = parse_mixture(kTenCompounds);
    Mixture truth = start;
    for (std::size_t m = 0; m < truth.molecules.size(); ++m)
        for (SpinGroup& g : truth.molecules[m].groups) g.shift += (m % 2 ? 0.004 : -0.004);
    MixtureFitRequest request{start, synthetic(truth), {}, {}, MixtureReference{"dss", 0.5}};
    // Two names per molecule make the 20 nonlinear parameters. The amounts are not listed here,
    // though the result is judged by them.
    for (const Molecule& m : start.molecules) {
        request.vary.push_back("offset:" + m.label);
        request.vary.push_back("width:" + m.label);
    }
    MixtureFitResult result;
    for (auto _ : state) result = fit_mixture(request);
    double worst = 0.0;  // the largest amount error relative to the truth, in its standard errors
    // The truth's amounts were never changed, so the start's serve as the reference. Molecules are
    // matched by position, which relies on the fitted mixture keeping their order. An amount of
    // 2.02 against 2 with an error of 0.01 counts as 2 sigmas; where no error is given the divisor
    // is 1, and the plain difference is taken.
    for (std::size_t m = 0; m < start.molecules.size(); ++m) {
        const Molecule& fitted = result.fitted.molecules[m];
        worst = std::max(worst, std::abs(fitted.amount - start.molecules[m].amount) / fitted.amountError.value_or(1.0));
    }
    state.counters["iterations"] = result.iterations;
    state.counters["worstSigmas"] = worst;
    state.counters["converged"] = result.converged;
}
BENCHMARK(BM_MixtureFit10)->Unit(benchmark::kSecond)->Iterations(1);

// Without the measured data the benchmark is reported as skipped, and the return comes before
// anything is read or the timing loop starts.
void BM_MixtureGlucoseReal(benchmark::State& state) {
    const std::filesystem::path data = TESSALY_SHARED_DATA;
    if (!std::filesystem::is_directory(data / "nrc-600")) {
        state.SkipWithError("no real data at ../shared/data");
        return;
    }
    MixtureFitRequest request;
    request.data = read_measured_spectrum((data / "nrc-600" / "glucose_2018").string(), {});
    // The model takes its frequency from the measurement, so that its ppm shifts and Hz couplings
    // are combined at the field the data were recorded at.
    request.start.settings.frequency = request.data.observeMHz;
    for (const char* anomer : {"alpha", "beta"}) {
        const std::string text = spin_system_file_text((data / "gissmo" / ("bmse000015_" + std::string(anomer) + ".json")).string());
        Molecule m = parse_gissmo(text, anomer).molecule;
        // Both anomers start at equal amounts, whatever the file holds. This has to come before
        // push_back, which stores a copy. The parameter names use m.label, so they follow the
        // label the parsed molecule carries.
        m.amount = 0.5;
        request.start.molecules.push_back(m);
        request.vary.push_back("offset:" + m.label);
        request.vary.push_back("width:" + m.label);
    }
    // Three separate windows in ppm; the stretches between them, such as 4.72 to 5.15, belong to
    // none.
    request.regionsPpm = {{3.15, 3.95}, {4.55, 4.72}, {5.15, 5.30}};
    MixtureFitResult result;
    for (auto _ : state) result = fit_mixture(request);
    // Index 0 is the alpha anomer because the loop above adds it first. An alphaError of 0 can
    // mean that the fit gave no error for the amount, not that the amount is exact.
    state.counters["alpha"] = result.fitted.molecules[0].amount;
    state.counters["alphaError"] = result.fitted.molecules[0].amountError.value_or(0.0);
}
BENCHMARK(BM_MixtureGlucoseReal)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
