// The systems the fit is judged on, shared by the tests and the benchmarks:
// each with its synthetic spectrum and regions, random starts around the true
// values, and the verdict on a result (how many fitted parameters lie within
// three standard errors of the truth).
#ifndef TESSALY_TESTS_FIT_FITCASES_H
#define TESSALY_TESTS_FIT_FITCASES_H

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fit/fit.h"
#include "syntheticspectrum.h"

struct FitCase {
    std::string name;
    tessaly::SpinSystem truth;
    SyntheticSettings spectrum;
    std::vector<std::pair<double, double>> regionsPpm;
    // What makes the spectrum and what the fit simulates with.
    tessaly::LineModel model = proton_lines;
};

inline void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

inline tessaly::SpinSystem proton_system(double mhz, const std::vector<tessaly::SpinGroup>& groups,
                                         const std::vector<tessaly::GroupCoupling>& couplings) {
    tessaly::SpinSystem s;
    s.settings.frequency = mhz;
    s.settings.lineWidth = 1.0;
    s.groups = groups;
    s.couplings = couplings;
    return s;
}

// ab: a strongly coupled AB quartet. abx: geminal J(A-B) < 0 and J(A-X),
// J(B-X) of opposite signs, each far enough from 0 that a start cannot reach
// the other sign. strong7: seven protons 15 Hz apart with vicinal couplings
// of 5-7 Hz and 1,3 couplings of 1.5 Hz; 0.05 ppm apart, so that no start
// swaps two of them. ch3: a CH3 group on a proton that couples to an AB pair.
inline std::vector<FitCase> fit_cases() {
    std::vector<FitCase> cases;
    cases.push_back({"ab",
                     proton_system(500.0, {{"A", 2.00}, {"B", 2.04}}, {{0, 1, 12.0}}),
                     {1.8, 2.25, 4096},
                     {{1.9, 2.15}}});
    cases.push_back({"abx",
                     proton_system(500.0, {{"A", 3.00}, {"B", 3.05}, {"X", 4.20}},
                                   {{0, 1, -15.0}, {0, 2, 8.0}, {1, 2, -4.5}}),
                     {2.8, 4.4, 8192},
                     {{2.9, 3.15}, {4.1, 4.3}}});
    std::vector<tessaly::SpinGroup> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back({std::string(1, static_cast<char>('A' + i)), 1.00 + 0.05 * i});
    std::vector<tessaly::GroupCoupling> couplings;
    for (int i = 1; i < 7; ++i) couplings.push_back({i - 1, i, 7.0 - 0.3 * i});
    for (int i = 2; i < 7; i += 2) couplings.push_back({i - 2, i, 1.5});
    cases.push_back({"strong7", proton_system(300.0, seven, couplings), {0.8, 1.5, 4096}, {{0.88, 1.42}}});
    cases.push_back({"ch3",
                     proton_system(400.0, {{"CH3", 1.25, 3}, {"M", 2.70}, {"A", 3.40}, {"B", 3.48}},
                                   {{0, 1, 7.0}, {1, 2, 6.0}, {1, 3, 8.5}, {2, 3, -11.5}}),
                     {1.0, 3.7, 16384},
                     {{1.15, 1.35}, {2.6, 2.8}, {3.3, 3.58}}});
    return cases;
}

struct CaseRun {
    tessaly::FitRequest request;
    double scale;  // the true intensity scale
};

// The spectrum of `c` with noise of seed `seed` at `snr`, and a start with
// every shift moved by up to ±0.02 ppm, every coupling by up to ±2 Hz and the
// line width by +30 %, drawn from the same seed.
inline CaseRun case_run(const FitCase& c, unsigned seed, double snr = 200.0) {
    SyntheticSettings settings = c.spectrum;
    settings.seed = seed;
    settings.snr = snr;
    const Synthetic synthetic = synthetic_spectrum(c.truth, settings, c.model);
    CaseRun run{{}, synthetic.scale};
    run.request.start = c.truth;
    run.request.data = synthetic.data;
    run.request.regionsPpm = c.regionsPpm;
    std::mt19937 rng(seed * 7919u + 13u);
    std::uniform_real_distribution<double> shift(-0.02, 0.02), coupling(-2.0, 2.0);
    for (tessaly::SpinGroup& g : run.request.start.groups) g.shift += shift(rng);
    for (tessaly::GroupCoupling& k : run.request.start.couplings) k.j += coupling(rng);
    run.request.start.settings.lineWidth *= 1.3;
    return run;
}

// The true value of a fitted parameter, NaN for the baseline's.
inline double true_value(const FitCase& c, const std::string& name, double scale) {
    const tessaly::SpinSystem& t = c.truth;
    for (const tessaly::SpinGroup& g : t.groups)
        if (g.label == name) return g.shift;
    for (const tessaly::GroupCoupling& k : t.couplings)
        if (t.groups[k.first].label + "-" + t.groups[k.second].label == name) return k.j;
    if (name == "line width") return t.settings.lineWidth;
    for (const tessaly::SpinGroup& g : t.groups)
        if (name == "width:" + g.label) return g.lineWidth.value_or(t.settings.lineWidth);
    if (name == "scale") return scale;
    return std::nan("");
}

struct Verdict {
    int within = 0;      // parameters within 3 standard errors of the truth
    int judged = 0;      // parameters with a true value
    std::string misses;  // "name: value vs truth ± error" of each miss
};

inline Verdict judge(const FitCase& c, const tessaly::FitResult& result, double scale) {
    Verdict v;
    for (const tessaly::FittedParameter& p : result.parameters) {
        const double truth = true_value(c, p.name, scale);
        if (std::isnan(truth)) continue;
        ++v.judged;
        if (std::abs(p.value - truth) <= 3.0 * p.stdError)
            ++v.within;
        else
            v.misses += " " + p.name + ": " + std::to_string(p.value) + " vs " + std::to_string(truth) +
                        " ± " + std::to_string(p.stdError) + ";";
    }
    return v;
}

#endif
