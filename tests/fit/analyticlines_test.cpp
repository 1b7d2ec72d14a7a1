// Analytic line derivatives (Hellmann–Feynman positions, perturbed
// eigenvectors for heights) against central finite differences of the block
// path's own line list, on systems that test each part: strong coupling,
// negative couplings, a CH3 group (total-spin problems), a heteronuclear
// partner pair strongly coupled among itself, degenerate levels and a
// varied coupling at 0. Compared cluster by cluster (lines within 0.01 Hz):
// the derivatives of a cluster's total height and of its height-weighted
// position, which is all the line shape sees and all that is defined where
// levels are degenerate. Then whole fits with them against the
// finite-difference fit, and cancellation.
#include "fit/analyticlines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "fit/linederivatives.h"
#include "fitcases.h"
#include "simulation/blockspectrum.h"
#include "tests/case_names.h"

using tessaly::AnalyticLineDerivatives;
using tessaly::Differences;
using tessaly::LineDerivatives;
using tessaly::LineSet;
using tessaly::SpinParameter;

namespace {

// Central differences of step 1e-3 Hz err by about step²/6 times the third
// derivative (lines of 10 Hz curvature scale: 1e-8 per unit) plus rounding
// of 1e-16·|f|/step (1e-10). No line of these systems lies within a step of
// the amplitude threshold, whose crossing would make a cluster jump.
constexpr double kPositionTolerance = 1e-6;  // Hz per Hz (or per ppm over the MHz)
constexpr double kHeightTolerance = 1e-6;    // of the tallest line, per Hz
constexpr double kClusterHz = 1e-2;
constexpr double kStepHz = 1e-3;

struct DerivativeCase {
    std::string name;
    tessaly::SpinSystem system;
    std::vector<SpinParameter> varied;
};

SpinParameter shift(const tessaly::SpinSystem& s, int g) {
    return {s.groups[g].label, true, {g}, s.groups[g].shift, -1e9, 1e9};
}

SpinParameter coupling(const tessaly::SpinSystem& s, int c) {
    const tessaly::GroupCoupling& k = s.couplings[c];
    return {s.groups[k.first].label + "-" + s.groups[k.second].label, false, {c}, k.j, -1e3, 1e3};
}

// Every shift and coupling of `s`.
std::vector<SpinParameter> all_of(const tessaly::SpinSystem& s) {
    std::vector<SpinParameter> varied;
    for (int g = 0; g < static_cast<int>(s.groups.size()); ++g) varied.push_back(shift(s, g));
    for (int c = 0; c < static_cast<int>(s.couplings.size()); ++c) varied.push_back(coupling(s, c));
    return varied;
}

std::vector<DerivativeCase> derivative_cases() {
    std::vector<DerivativeCase> cases;
    const auto add = [&](const std::string& name, const tessaly::SpinSystem& s) {
        cases.push_back({name, s, all_of(s)});
    };
    add("ab", proton_system(500.0, {{"A", 2.00}, {"B", 2.03}}, {{0, 1, 9.0}}));
    add("abx_negative", fit_cases()[1].truth);
    // A CH3 group 30 Hz from an AB pair it couples to, at 300 MHz.
    add("ch3_strong", proton_system(300.0, {{"CH3", 1.00, 3}, {"A", 1.10}, {"B", 1.16}},
                                    {{0, 1, 7.0}, {0, 2, 6.5}, {1, 2, -13.0}}));
    // Two protons and a pair of 19F strongly coupled to each other (470 Hz
    // apart, J 250 Hz), with couplings of both signs to the protons; the
    // fluorine shifts are differentiated too.
    tessaly::SpinSystem hf = proton_system(500.0, {{"H1", 4.00}, {"H2", 4.20}, {"F1", -120.0}, {"F2", -121.0}},
                                           {{0, 1, 7.0}, {0, 2, 48.0}, {0, 3, -12.0}, {1, 2, 15.0}, {2, 3, 250.0}});
    hf.groups[2].nucleus = hf.groups[3].nucleus = "19F";
    add("hf_pair", hf);
    // Two protons of one shift coupled alike to a third (degenerate levels),
    // their own coupling varied at 0, and a lone proton whose coupling to
    // them is varied at 0 (it joins blocks the block path keeps apart).
    tessaly::SpinSystem degenerate = proton_system(400.0, {{"A1", 2.00}, {"A2", 2.00}, {"X", 2.05}, {"Y", 2.50}},
                                                   {{0, 2, 7.0}, {1, 2, 7.0}, {0, 1, 0.0}, {2, 3, 0.0}});
    add("degenerate", degenerate);
    return cases;
}

// The lines and derivatives of each cluster: total height, height-weighted
// position, and their derivatives.
struct Cluster {
    double height = 0.0, position = 0.0;
    std::vector<double> dHeight, dPosition;
};

std::vector<Cluster> clusters(const LineSet& lines) {
    const int n = lines.parameters;
    std::vector<Cluster> out;
    for (std::size_t first = 0; first < lines.frequency.size();) {
        std::size_t last = first + 1;
        while (last < lines.frequency.size() && lines.frequency[last] - lines.frequency[last - 1] <= kClusterHz)
            ++last;
        Cluster c;
        c.dHeight.assign(n, 0.0);
        c.dPosition.assign(n, 0.0);
        double moment = 0.0;
        for (std::size_t l = first; l < last; ++l) {
            c.height += lines.height[l];
            moment += lines.height[l] * lines.frequency[l];
        }
        c.position = moment / c.height;
        for (int k = 0; k < n; ++k) {
            double dMoment = 0.0;
            for (std::size_t l = first; l < last; ++l) {
                c.dHeight[k] += lines.dHeight[l * n + k];
                dMoment += lines.dHeight[l * n + k] * (lines.frequency[l] - c.position) +
                           lines.height[l] * lines.dFrequency[l * n + k];
            }
            c.dPosition[k] = dMoment / c.height;
        }
        out.push_back(c);
        first = last;
    }
    return out;
}

std::vector<double> starts(const std::vector<SpinParameter>& varied) {
    std::vector<double> values;
    for (const SpinParameter& p : varied) values.push_back(p.start);
    return values;
}

void PrintTo(const DerivativeCase& c, std::ostream* os) {
    *os << c.name;
}

class AgainstDifferences : public ::testing::TestWithParam<DerivativeCase> {};

TEST_P(AgainstDifferences, EveryClusterMovesAndGrowsAlike) {
    const DerivativeCase& c = GetParam();
    const double mhz = c.system.settings.frequency;
    const std::vector<double> values = starts(c.varied);
    const tessaly::LineModel model = tessaly::block_stamped_lines;
    LineDerivatives differences(model, c.system, c.varied, mhz);
    AnalyticLineDerivatives analytic(c.system, c.varied);
    LineSet numeric, exact;
    differences.evaluate(values.data(), Differences::Central, numeric);
    analytic.evaluate(values.data(), Differences::Forward, exact);
    ASSERT_EQ(exact.frequency.size(), numeric.frequency.size()) << c.name;
    for (std::size_t l = 0; l < exact.frequency.size(); ++l) {
        EXPECT_NEAR(exact.frequency[l], numeric.frequency[l], 1e-9) << c.name << ", line " << l;
        EXPECT_NEAR(exact.height[l], numeric.height[l], 1e-12) << c.name << ", line " << l;
        EXPECT_EQ(exact.group[l], numeric.group[l]);
    }
    const std::vector<Cluster> a = clusters(exact), b = clusters(numeric);
    ASSERT_EQ(a.size(), b.size());
    double tallest = 0.0;
    for (double h : exact.height) tallest = std::max(tallest, h);
    for (std::size_t k = 0; k < c.varied.size(); ++k) {
        const double unit = c.varied[k].isShift ? mhz : 1.0;  // per ppm → per Hz of the shift
        for (std::size_t l = 0; l < a.size(); ++l) {
            EXPECT_NEAR(a[l].dPosition[k] / unit, b[l].dPosition[k] / unit,
                        kPositionTolerance)
                << c.name << ", " << c.varied[k].name << ", cluster at " << a[l].position << " Hz";
            EXPECT_NEAR(a[l].dHeight[k] / unit, b[l].dHeight[k] / unit, kHeightTolerance * tallest)
                << c.name << ", " << c.varied[k].name << ", cluster at " << a[l].position << " Hz";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Systems, AgainstDifferences, ::testing::ValuesIn(derivative_cases()),
                         tessaly::test::MemberName());

// A held parameter costs nothing and reads 0; the lines stay.
TEST(AnalyticLineDerivatives, LeaveHeldParametersAtZero) {
    const DerivativeCase c = derivative_cases()[1];
    const std::vector<double> values = starts(c.varied);
    AnalyticLineDerivatives analytic(c.system, c.varied);
    LineSet all, held;
    analytic.evaluate(values.data(), Differences::Forward, all);
    std::vector<bool> hold(c.varied.size(), false);
    hold[1] = true;
    analytic.hold(hold);
    analytic.evaluate(values.data(), Differences::Forward, held);
    ASSERT_EQ(all.frequency.size(), held.frequency.size());
    const int n = all.parameters;
    for (std::size_t l = 0; l < all.frequency.size(); ++l)
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(held.dFrequency[l * n + k], k == 1 ? 0.0 : all.dFrequency[l * n + k]);
            EXPECT_EQ(held.dHeight[l * n + k], k == 1 ? 0.0 : all.dHeight[l * n + k]);
        }
}

// The analytic fit reaches the finite-difference fit's minimum: every
// parameter within a tenth of its standard error, the errors within 2 %.
TEST(AnalyticFit, ReachesTheSameMinimumAsDifferences) {
    constexpr double kSameValue = 0.1;   // standard errors
    constexpr double kSameError = 0.02;  // relative
    for (int which : {1, 3}) {
        FitCase c = fit_cases()[which];
        c.model = tessaly::block_stamped_lines;
        const CaseRun run = case_run(c, 21);
        const tessaly::FitResult numeric = tessaly::fit_spin_system(run.request, tessaly::block_stamped_lines);
        const tessaly::FitResult exact = tessaly::fit_spin_system_analytic(run.request);
        EXPECT_TRUE(exact.converged) << c.name << ": " << exact.message;
        ASSERT_EQ(exact.parameters.size(), numeric.parameters.size());
        for (std::size_t k = 0; k < exact.parameters.size(); ++k) {
            const tessaly::FittedParameter &p = exact.parameters[k], &q = numeric.parameters[k];
            EXPECT_EQ(p.name, q.name);
            EXPECT_NEAR(p.value, q.value, kSameValue * q.stdError) << c.name << ", " << p.name;
            EXPECT_NEAR(p.stdError, q.stdError, kSameError * q.stdError) << c.name << ", " << p.name;
        }
    }
}

// A flag set before an evaluation stops it before any block is diagonalised.
TEST(AnalyticCancellation, StopsAnEvaluation) {
    const DerivativeCase c = derivative_cases()[2];
    const std::vector<double> values = starts(c.varied);
    std::atomic<bool> cancel{false};
    std::thread([&] { cancel = true; }).join();
    AnalyticLineDerivatives analytic(c.system, c.varied);
    analytic.set_cancel(&cancel);
    LineSet lines;
    EXPECT_THROW(analytic.evaluate(values.data(), Differences::Forward, lines), tessaly::EvaluationCancelled);
    EXPECT_THROW(tessaly::block_line_gradients(c.system, {}, &cancel), tessaly::LinesCancelled);
}

// A cancel from another thread, set once the second iteration is reported
// (the report waits for it), ends the fit there as cancelled.
TEST(AnalyticCancellation, EndsAFitFromAnotherThread) {
    FitCase c = fit_cases()[3];
    c.model = tessaly::block_stamped_lines;
    const CaseRun run = case_run(c, 4);
    std::atomic<bool> cancel{false};
    std::promise<void> reported, set;
    std::thread canceller([&cancel, &set, done = reported.get_future()] {
        done.wait();
        cancel = true;
        set.set_value();
    });
    tessaly::FitProgress progress;
    progress.cancel = &cancel;
    std::future<void> isSet = set.get_future();
    bool released = false;
    progress.onIteration = [&](int, int iteration, double) {
        if (iteration < 2 || released) return;
        released = true;
        reported.set_value();
        isSet.wait();
    };
    const tessaly::FitResult r = tessaly::fit_spin_system_analytic(run.request, &progress);
    canceller.join();
    EXPECT_TRUE(released);
    EXPECT_EQ(r.message, "cancelled");
    EXPECT_FALSE(r.converged);
    EXPECT_EQ(r.iterations, 2);
    EXPECT_TRUE(std::isnan(r.parameters.front().stdError));
}

}  // namespace
