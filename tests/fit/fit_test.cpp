// Whole fits on synthetic spectra, which are sums of exact line shapes made
// apart from the fit's own evaluation: convergence from random starts to the
// true values within three standard errors, errors that scale with the noise,
// robustness to an unmodelled peak, progress and cancellation, and every
// input the fit refuses, by the text a user reads.
#include "fit/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "fitcases.h"
#include "tests/case_names.h"

using tessaly::fit_spin_system;
using tessaly::FitError;
using tessaly::FitRequest;
using tessaly::FitResult;

namespace {

// Starts per system; the sanitizer build runs a token number, as the strong7
// fit is some twenty times slower there. A system added to the table gets the
// most.
int starts_for(const std::string& name) {
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
    return name == "strong7" || name == "ch3" ? 1 : 2;
#else
    return name == "strong7" ? 10 : name == "ch3" ? 15 : 20;
#endif
}
constexpr double kWithinShare = 0.95;
constexpr unsigned kFirstSeed = 100;

class RandomStarts : public ::testing::TestWithParam<FitCase> {};

TEST_P(RandomStarts, ReachTheTrueValuesWithinThreeStandardErrors) {
    const FitCase& c = GetParam();
    int within = 0, judged = 0;
    std::string misses;
    for (int k = 0; k < starts_for(c.name); ++k) {
        const CaseRun run = case_run(c, kFirstSeed + k);
        const FitResult r = fit_spin_system(run.request, proton_lines);
        EXPECT_TRUE(r.converged) << c.name << ", start " << k << ": " << r.message;
        const Verdict v = judge(c, r, run.scale);
        within += v.within;
        judged += v.judged;
        if (v.within < v.judged) misses += "\n  start " + std::to_string(k) + ":" + v.misses;
    }
    EXPECT_GE(within, kWithinShare * judged)
        << c.name << ": " << within << " of " << judged << " parameters within 3 standard errors" << misses;
}

INSTANTIATE_TEST_SUITE_P(Systems, RandomStarts, ::testing::ValuesIn(fit_cases()),
                         tessaly::test::MemberName());

const FitCase& ab_case() {
    static const FitCase c = fit_cases()[0];
    return c;
}

double error_of(const FitResult& r, const std::string& name) {
    for (const tessaly::FittedParameter& p : r.parameters)
        if (p.name == name) return p.stdError;
    ADD_FAILURE() << "no parameter " << name;
    return 0.0;
}

TEST(StandardErrors, ScaleWithTheNoise) {
    constexpr double kNoiseRatio = 4.0, kTolerance = 0.1;
    const FitResult noisy = fit_spin_system(case_run(ab_case(), 7, 200.0).request, proton_lines);
    const FitResult quiet =
        fit_spin_system(case_run(ab_case(), 7, 200.0 * kNoiseRatio).request, proton_lines);
    for (const char* name : {"A", "B", "A-B", "line width"}) {
        const double ratio = error_of(noisy, name) / error_of(quiet, name);
        EXPECT_NEAR(ratio / kNoiseRatio, 1.0, kTolerance) << name << ": error ratio " << ratio;
    }
}

// Line shapes the plain cases do not exercise: an uneven abscissa, and a
// Gaussian share fitted along.
TEST(LineShapes, UnevenAbscissaAndGaussianShare) {
    struct Row {
        const char* what;
        bool jitter;
        double gaussianShare;
    };
    for (const Row& row : {Row{"uneven abscissa", true, 0.0}, Row{"Gaussian share 0.3", false, 0.3}}) {
        FitCase c = ab_case();
        c.spectrum.jitter = row.jitter;
        c.spectrum.gaussianShare = row.gaussianShare;
        CaseRun run = case_run(c, 11);
        run.request.fitGaussianShare = row.gaussianShare > 0.0;
        const FitResult r = fit_spin_system(run.request, proton_lines);
        const Verdict v = judge(c, r, run.scale);
        EXPECT_TRUE(r.converged) << row.what << ": " << r.message;
        EXPECT_EQ(v.within, v.judged) << row.what << ":" << v.misses;
        EXPECT_NEAR(r.gaussianShare, row.gaussianShare,
                    3.0 * (row.gaussianShare > 0.0 ? error_of(r, "gaussian share") : 0.0))
            << row.what;
    }
}

// Two groups of different widths, AX 0.1 ppm apart with J = 7 Hz, A's lines
// 0.8 Hz wide and X's 2.4 Hz: widths of their own, asked for group by group
// or for every group, are each found within three standard errors; one width
// for both leaves a larger residual.
TEST(GroupWidths, OwnWidthsAreRecoveredAndOneWidthFitsWorse) {
    FitCase c{"ax", proton_system(500.0, {{"A", 2.00}, {"X", 2.10}}, {{0, 1, 7.0}}), {1.9, 2.2, 4096},
              {{1.95, 2.15}}};
    c.truth.settings.lineWidth = 0.8;
    c.truth.groups[1].lineWidth = 2.4;
    struct Row {
        const char* what;
        std::vector<std::string> varyWidth;
        bool each;
        std::vector<std::string> widths;  // the parameters that must be found
    };
    const Row rows[] = {{"vary width:X", {"X"}, false, {"line width", "width:X"}},
                        {"widths each", {}, true, {"width:A", "width:X"}}};
    CaseRun run = case_run(c, 5);
    run.request.start.groups[1].lineWidth.reset();
    run.request.fitGaussianShare = false;
    const FitResult one = fit_spin_system(run.request, proton_lines);
    for (const Row& row : rows) {
        FitRequest request = run.request;
        request.varyWidth = row.varyWidth;
        request.shapePerGroup = row.each;
        const FitResult r = fit_spin_system(request, proton_lines);
        EXPECT_TRUE(r.converged) << row.what << ": " << r.message;
        const Verdict v = judge(c, r, run.scale);
        EXPECT_EQ(v.within, v.judged) << row.what << ":" << v.misses;
        for (const std::string& name : row.widths) EXPECT_GT(error_of(r, name), 0.0) << row.what << ", " << name;
        EXPECT_GT(one.residualPercent, 2.0 * r.residualPercent) << row.what;
        // The fitted system carries what was found.
        for (const tessaly::FittedParameter& p : r.parameters) {
            if (p.name == "width:X") {
                EXPECT_EQ(r.fitted.groups[1].lineWidth, p.value) << row.what;
            }
        }
        EXPECT_EQ(r.fitted.groups[0].lineWidth.has_value(), row.each) << row.what;
    }
}

// A peak the system does not have, as tall as the tallest line and 1.5 Hz
// beside the outermost one: the fit sees it, turns to a Cauchy loss, says so
// and stays at the truth; least squares held to is pulled away.
TEST(RobustLoss, BoundsAnUnmodelledPeak) {
    CaseRun run = case_run(ab_case(), 21);
    constexpr double kImpurityHz = 1029.2, kImpurityHeight = 1.0;
    for (std::size_t i = 0; i < run.request.data.hz.size(); ++i) {
        const double u = (run.request.data.hz[i] - kImpurityHz) / 0.8;
        run.request.data.y[i] += kImpurityHeight / (1.0 + 4.0 * u * u);
    }
    const FitResult robust = fit_spin_system(run.request, proton_lines);
    EXPECT_EQ(robust.loss, tessaly::Loss::Cauchy);
    EXPECT_NE(robust.lossReason.find("near 2.058"), std::string::npos) << robust.lossReason;
    run.request.robustWhenNeeded = false;
    const FitResult plain = fit_spin_system(run.request, proton_lines);
    const Verdict robustVerdict = judge(ab_case(), robust, run.scale);
    EXPECT_EQ(robustVerdict.within, robustVerdict.judged) << robustVerdict.misses;
    // Least squares' errors grow with its structured residual, so it is
    // judged by the robust fit's errors.
    bool pulled = false;
    for (std::size_t k = 0; k < 4; ++k)
        pulled = pulled || std::abs(plain.parameters[k].value -
                                    true_value(ab_case(), plain.parameters[k].name, run.scale)) >
                               3.0 * robust.parameters[k].stdError;
    EXPECT_TRUE(pulled) << "least squares was not disturbed";
}

TEST(Progress, ReportsStagesInOrderAndEveryIteration) {
    std::vector<int> stages, iterations;
    tessaly::FitProgress progress;
    progress.onIteration = [&](int stage, int iteration, double) {
        stages.push_back(stage);
        iterations.push_back(iteration);
    };
    const FitResult r = fit_spin_system(case_run(ab_case(), 3).request, proton_lines, &progress);
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.front(), 0);
    EXPECT_GT(stages.back(), 0);
    EXPECT_TRUE(std::is_sorted(stages.begin(), stages.end()));
    EXPECT_TRUE(std::is_sorted(iterations.begin(), iterations.end()));
    EXPECT_EQ(iterations.back(), r.iterations);
}

// Cancelled at the start and after three iterations of a single stage, from
// 0.5 Hz off: both report not converged, and the later one holds the better
// point.
TEST(Cancellation, KeepsTheBestPointSoFar) {
    const auto cancelled_after = [](int iterations) {
        std::atomic<bool> cancel{false};
        tessaly::FitProgress progress;
        progress.cancel = &cancel;
        progress.onIteration = [&](int, int iteration, double) {
            if (iteration >= iterations) cancel = true;
        };
        FitRequest request = case_run(ab_case(), 5).request;
        request.start = ab_case().truth;
        request.start.groups[0].shift += 0.001;
        request.broadeningHz = {0.0};
        return fit_spin_system(request, proton_lines, &progress);
    };
    const FitResult atStart = cancelled_after(0), later = cancelled_after(3);
    for (const FitResult* r : {&atStart, &later}) {
        EXPECT_FALSE(r->converged);
        EXPECT_EQ(r->message, "cancelled");
        EXPECT_TRUE(std::isnan(r->parameters.front().stdError));
    }
    EXPECT_EQ(atStart.iterations, 0);
    EXPECT_EQ(later.iterations, 3);
    EXPECT_LT(later.residualPercent, atStart.residualPercent);
    EXPECT_NE(later.fitted.groups[0].shift, atStart.fitted.groups[0].shift);
}

// A cancel that lands inside an evaluation, at any of its line lists (a step
// tried, a Jacobian at an accepted point): the model reported is the model
// at the point reported, whether it was kept from before or computed anew.
TEST(Cancellation, InsideAnEvaluationReportsTheModelOfItsPoint) {
    FitRequest request = case_run(ab_case(), 5).request;
    request.start = ab_case().truth;
    request.start.groups[0].shift += 0.001;
    request.broadeningHz = {0.0};
    for (int cancelAt : {2, 4, 7, 11, 16, 23}) {
        SCOPED_TRACE("cancelled at line list " + std::to_string(cancelAt));
        std::atomic<bool> cancel{false};
        int lists = 0;
        const tessaly::LineModel counting = [&](const tessaly::SpinSystem& system) {
            if (++lists == cancelAt) cancel = true;
            return proton_lines(system);
        };
        tessaly::FitProgress progress;
        progress.cancel = &cancel;
        const FitResult r = fit_spin_system(request, counting, &progress);
        ASSERT_EQ(r.message, "cancelled");
        const std::vector<double> model = tessaly::model_spectrum(r.fitted, proton_lines, r.modelHz, r.scale,
                                                                  r.baselineOffset, r.baselineSlope);
        ASSERT_EQ(model.size(), r.model.size());
        double peak = 0.0;
        for (double y : model) peak = std::max(peak, std::fabs(y));
        for (std::size_t k = 0; k < model.size(); ++k) ASSERT_NEAR(r.model[k], model[k], 1e-12 * peak) << k;
    }
}

// Two groups at one shift tied together: their mutual coupling leaves the
// spectrum (a singlet) unchanged, so the fit must name it.
TEST(Undetermined, CouplingIsNamed) {
    FitCase c{"a2", proton_system(500.0, {{"A", 2.00}, {"B", 2.00}}, {{0, 1, 7.0}}), {1.9, 2.1, 2048}, {}};
    const CaseRun run = case_run(c, 1);
    FitRequest request = run.request;
    request.start = c.truth;
    request.ties = {{"A", "B"}};
    try {
        fit_spin_system(request, proton_lines);
        FAIL() << "no error";
    } catch (const FitError& e) {
        EXPECT_STREQ(e.what(),
                     "'A-B' is undetermined at the start: the spectrum in the regions does not depend on it");
    }
}

TEST(Frequency, SmallMismatchIsTolerated) {
    FitRequest request = case_run(ab_case(), 2).request;
    request.data.observeMHz *= 1.0 + 0.5e-4;
    EXPECT_NO_THROW(fit_spin_system(request, proton_lines));
}

// Every refused input, by the start of its message.
TEST(BadInput, IsRefusedWithAClearMessage) {
    struct Row {
        const char* what;
        void (*change)(FitRequest&);
        const char* message;
    };
    const Row rows[] = {
        {"region outside",
         [](FitRequest& r) {
             r.regionsPpm = {{2.2, 2.4}};
         },
         "the region 2.2000–2.4000 ppm reaches outside the measured spectrum (1.8000–2.2500 ppm)"},
        {"nothing to vary",
         [](FitRequest& r) {
             r.fix = {"A", "B", "A-B"};
             r.fitWidth = false;
             r.fitGaussianShare = false;
         },
         "nothing left to vary"},
        {"tie of unknown labels",
         [](FitRequest& r) {
             r.ties = {{"P", "Q"}};
         },
         "unknown parameter \"P\": no group or pair of groups has that name"},
        {"unknown name",
         [](FitRequest& r) {
             r.vary = {"A", "Z-A"};
         },
         "unknown parameter \"Z-A\""},
        {"tie of a shift and a coupling",
         [](FitRequest& r) {
             r.ties = {{"A", "A-B"}};
         },
         "the tie \"A=A-B\" joins shifts and couplings"},
        {"other nucleus", [](FitRequest& r) { r.data.nucleus = "19F"; },
         "the measured spectrum is of 19F but the system observes 1H"},
        {"other frequency", [](FitRequest& r) { r.data.observeMHz = 400.13; },
         "the spectrum was measured at 400.1300 MHz but the system is set to 500.0000 MHz"},
        {"fewer points than parameters",
         [](FitRequest& r) {
             r.vary = {"A"};
             r.regionsPpm = {{1.9846, 1.9848}};  // around a line of A
         },
         "the regions hold 2 points, fewer than the 6 parameters fitted"},
        {"named shift outside the regions",
         [](FitRequest& r) {
             r.vary = {"A", "B"};
             r.regionsPpm = {{1.9, 2.02}};
         },
         "the shift of 'B' (2.0400 ppm) has no line in any fitted region"},
        {"shift of an unobserved nucleus",
         [](FitRequest& r) {
             r.start.groups.push_back({"F", 2.0, 1, "19F"});
             r.vary = {"F"};
         },
         "the shift of 'F' belongs to 19F, which this spectrum (1H) does not observe"},
        {"own width of an unknown group", [](FitRequest& r) { r.varyWidth = {"Q"}; },
         "unknown parameter \"width:Q\": no group is labelled \"Q\""},
        {"own share of an unobserved nucleus",
         [](FitRequest& r) {
             r.start.groups.push_back({"F", 2.0, 1, "19F"});
             r.varyGaussianShare = {"F"};
         },
         "the line shape of \"F\" (\"gauss:F\") does not show: 19F is not observed"},
        {"own start width out of range", [](FitRequest& r) { r.start.groups[1].lineWidth = 0.0; },
         "the start line width of 'B' must lie between 0.001 and 99.99 Hz"},
        {"unequal lengths", [](FitRequest& r) { r.data.y.pop_back(); },
         "the measured spectrum has 4096 abscissa values but 4095 intensities"},
        {"abscissa not ascending", [](FitRequest& r) { std::swap(r.data.hz[5], r.data.hz[6]); },
         "the measured abscissa does not ascend at point 6"},
        {"lines narrower than the points' spacing",
         [](FitRequest& r) {
             r.start.settings.lineWidth = 0.001;
             // Every 64th point: 7 Hz apart, where the lines reach 0.05 Hz.
             tessaly::MeasuredSpectrum sparse;
             for (std::size_t i = 0; i < r.data.hz.size(); i += 64) {
                 sparse.hz.push_back(r.data.hz[i]);
                 sparse.ppm.push_back(r.data.ppm.empty() ? 0.0 : r.data.ppm[i]);
                 sparse.y.push_back(r.data.y[i]);
             }
             sparse.observeMHz = r.data.observeMHz;
             r.data = sparse;
         },
         "the line width 0.001 Hz is below the measured spectrum's point spacing; start with a width of at "
         "least "},
    };
    for (const Row& row : rows) {
        FitRequest request = case_run(ab_case(), 1).request;
        request.start = ab_case().truth;
        row.change(request);
        try {
            fit_spin_system(request, proton_lines);
            ADD_FAILURE() << row.what << ": no error";
        } catch (const FitError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(row.message, 0), 0u)
                << row.what << ":\n  expected: " << row.message << "\n  actual:   " << e.what();
        }
    }
}

// By default every shift varies; one outside every region cannot be
// determined there, so it is held at its start and named, not refused.
TEST(Regions, ShiftsOutsideEveryRegionAreHeldAndNamed) {
    FitRequest request = case_run(ab_case(), 1).request;
    request.start = ab_case().truth;
    request.regionsPpm = {{1.9, 2.02}};
    const FitResult result = fit_spin_system(request, proton_lines);
    EXPECT_EQ(result.heldOutside, std::vector<std::string>{"B"});
    EXPECT_EQ(result.fitted.groups[1].shift, request.start.groups[1].shift);
    for (const auto& p : result.parameters) EXPECT_NE(p.name, "B");
}

}  // namespace
