// What a fit does by default, judged on synthetic spectra made apart from the
// fit's evaluation: least squares on a pseudo-Voigt spectrum with the block
// path's lines, standard errors against the scatter over noise realisations
// of an oversampled spectrum, an undetermined combination named in words,
// a coupling that starts at 0, relative signs found from an all-positive
// start, and a cancel that takes effect inside an evaluation.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "fitcases.h"
#include "simulation/blockspectrum.h"

using tessaly::fit_spin_system;
using tessaly::FitRequest;
using tessaly::FitResult;

namespace {

// The sanitizer and debug builds run a few starts to check the code paths;
// shares and scatters are judged only over the full counts, where a chance
// miss cannot decide them.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr int kStarts = 2, kRealisations = 4;
constexpr bool kJudgeStatistics = false;
#else
constexpr int kStarts = 20, kRealisations = 40;
constexpr bool kJudgeStatistics = true;
#endif

const tessaly::FittedParameter& parameter(const FitResult& r, const std::string& name) {
    for (const tessaly::FittedParameter& p : r.parameters)
        if (p.name == name) return p;
    throw std::invalid_argument("no parameter " + name);
}

// The abx system drawn with a Gaussian share of 0.4, fitted by default
// (least squares, one width and one Gaussian share) with the block path's
// lines from seeded starts.
TEST(DefaultFit, RecoversAPseudoVoigtSpectrumWithTheBlockPathsLines) {
    FitCase c = fit_cases()[1];
    c.spectrum.gaussianShare = 0.4;
    c.model = tessaly::block_stamped_lines;
    int within = 0, judged = 0;
    std::string misses;
    for (int k = 0; k < kStarts; ++k) {
        const CaseRun run = case_run(c, 300 + k);
        const FitResult r = fit_spin_system(run.request, tessaly::block_stamped_lines);
        EXPECT_TRUE(r.converged) << "start " << k << ": " << r.message;
        EXPECT_EQ(r.loss, tessaly::Loss::None) << r.lossReason;
        const Verdict v = judge(c, r, run.scale);
        within +=
            v.within + (std::abs(r.gaussianShare - 0.4) <= 3.0 * parameter(r, "gaussian share").stdError);
        judged += v.judged + 1;
        if (v.within < v.judged) misses += "\n  start " + std::to_string(k) + ":" + v.misses;
    }
    if (kJudgeStatistics) {
        EXPECT_GE(within, 0.95 * judged) << within << " of " << judged << misses;
    }
}

// Noise smoothed over 6 points (the oversampled spectrum of a short
// acquisition): the white-noise formula would understate the errors by
// about √τ. The reported error must match the scatter within a factor 1.5.
TEST(StandardErrors, MatchTheScatterOfAnOversampledSpectrum) {
    constexpr double kFactor = 1.5;
    FitCase c = fit_cases()[0];
    c.spectrum.noiseCorrelation = 6.0;
    for (const char* name : {"A", "A-B", "line width"}) {
        double sum = 0.0, squares = 0.0, reported = 0.0;
        for (int k = 0; k < kRealisations; ++k) {
            FitRequest request = case_run(c, 500 + k, 100.0).request;
            request.start = c.truth;
            request.broadeningHz = {0.0};
            const FitResult r = fit_spin_system(request, proton_lines);
            const tessaly::FittedParameter& p = parameter(r, name);
            sum += p.value;
            squares += p.value * p.value;
            reported += p.stdError;
        }
        const double mean = sum / kRealisations;
        const double scatter = std::sqrt((squares - kRealisations * mean * mean) / (kRealisations - 1));
        const double ratio = reported / kRealisations / scatter;
        EXPECT_TRUE(std::isfinite(ratio)) << name;
        if (!kJudgeStatistics) continue;
        EXPECT_GT(ratio, 1.0 / kFactor) << name << ": reported / scatter " << ratio;
        EXPECT_LT(ratio, kFactor) << name << ": reported / scatter " << ratio;
    }
}

// Hb coupled equally to two methyls: the spectrum fixes the sum of the two
// couplings and their difference only to second order.
TEST(Undetermined, CombinationIsNamedInWordsNotNaN) {
    const FitCase c{
        "hbme",
        proton_system(400.0, {{"Hb", 4.00}, {"Me1", 1.20, 3}, {"Me2", 1.26, 3}}, {{0, 1, 7.0}, {0, 2, 7.0}}),
        {3.85, 4.15, 4096},
        {{3.9, 4.1}}};
    CaseRun run = case_run(c, 1);
    run.request.start = c.truth;
    run.request.vary = {"Hb", "Hb-Me1", "Hb-Me2"};
    const FitResult r = fit_spin_system(run.request, tessaly::block_stamped_lines);
    EXPECT_FALSE(r.converged);
    ASSERT_EQ(r.undetermined.size(), 1u) << r.message;
    EXPECT_EQ(r.undetermined[0],
              "'Hb-Me1' and 'Hb-Me2' are determined only together: tie Hb-Me1, Hb-Me2 or fix one");
    for (const tessaly::FittedParameter& p : r.parameters) EXPECT_FALSE(std::isnan(p.stdError)) << p.name;
}

// A long-range coupling of 0.8 Hz started at 0: accepted and fitted (its
// sign does not show in a weak coupling, so its size is judged).
TEST(ZeroStart, CouplingIsFitted) {
    const FitCase c{"amx",
                    proton_system(500.0, {{"A", 2.00}, {"M", 3.00}, {"X", 4.00}},
                                  {{0, 1, 7.0}, {1, 2, 5.0}, {0, 2, 0.8}}),
                    {1.9, 4.1, 16384},
                    {{1.95, 2.05}, {2.95, 3.05}, {3.95, 4.05}}};
    CaseRun run = case_run(c, 3);
    run.request.start.couplings[2].j = 0.0;
    const FitResult r = fit_spin_system(run.request, proton_lines);
    EXPECT_TRUE(r.converged) << r.message;
    const tessaly::FittedParameter& p = parameter(r, "A-X");
    EXPECT_NEAR(std::abs(p.value), 0.8, 3.0 * p.stdError);
}

// 1H coupled to three 19F whose F–F couplings are large against their
// shift differences: the 1H multiplet shows the relative signs of the H–F
// couplings. Started with every sign positive, the fit must end with the
// true relative signs.
TEST(Signs, AllPositiveStartFindsTheRelativeSigns) {
    tessaly::SpinSystem truth = proton_system(
        400.0, {{"H", 5.00}, {"F1", -70.0, 1, "19F"}, {"F2", -70.3, 1, "19F"}, {"F3", -70.6, 1, "19F"}},
        {{0, 1, 48.0}, {0, 2, -12.0}, {0, 3, 6.0}, {1, 2, 120.0}, {2, 3, 90.0}, {1, 3, 40.0}});
    const FitCase c{"hf3", truth, {4.8, 5.2, 8192}, {{4.85, 5.15}}, tessaly::block_stamped_lines};
    CaseRun run = case_run(c, 4);
    run.request.start = truth;
    for (tessaly::GroupCoupling& k : run.request.start.couplings) k.j = std::abs(k.j);
    run.request.vary = {"H", "H-F1", "H-F2", "H-F3"};
    const FitResult r = fit_spin_system(run.request, tessaly::block_stamped_lines);
    EXPECT_TRUE(r.converged) << r.message;
    const double sign = parameter(r, "H-F1").value > 0.0 ? 1.0 : -1.0;  // the overall sign is free
    for (const char* name : {"H-F1", "H-F2", "H-F3"}) {
        const tessaly::FittedParameter& p = parameter(r, name);
        EXPECT_NEAR(sign * p.value, true_value(c, name, run.scale), 3.0 * p.stdError) << name;
    }
}

// A cancel set inside an evaluation (by the line model itself, as a user's
// click lands between two line lists) ends the fit before the next list,
// from the first list on (while the start is looked at, before any stage),
// with its best point, never an error.
TEST(Cancellation, TakesEffectInsideAnEvaluation) {
    for (const int kCancelAt : {1, 2, 40}) {
        std::atomic<bool> cancel{false};
        int calls = 0, afterCancel = 0;
        const tessaly::LineModel model = [&](const tessaly::SpinSystem& s) {
            if (cancel) ++afterCancel;
            if (++calls == kCancelAt) cancel = true;
            return proton_lines(s);
        };
        tessaly::FitProgress progress;
        progress.cancel = &cancel;
        const FitResult r = fit_spin_system(case_run(fit_cases()[2], 9).request, model, &progress);
        EXPECT_EQ(r.message, "cancelled");
        EXPECT_FALSE(r.converged);
        EXPECT_LE(afterCancel, 1) << "line lists computed after the cancel at " << kCancelAt;
    }
}

}  // namespace
