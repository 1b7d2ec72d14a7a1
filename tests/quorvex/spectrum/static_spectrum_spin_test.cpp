// Whole spectra of small proton systems, built from the spin operators and
// compared with their closed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <cmath>
#include <vector>

#include "quorvex/spectrum/static_spectrum.h"
#include "quorvex/spin/nucleus.h"
#include "quorvex/spin/spin_operators.h"
#include "quorvex/spin/spin_system.h"
#include "tests/case_names.h"

namespace quorvex {
namespace {

// Frequencies are differences of eigenvalues of a few hundred Hz.
constexpr double kPositionTol = 1e-9;    // Hz
constexpr double kAmplitudeTol = 1e-12;  // relative
// Residues of forbidden transitions (not exactly zero after rounding).
constexpr double kForbidden = 1e-8;

struct Line {
    double frequency;
    double amplitude;
};

// couplings[i][j] for j < i, in Hz; shifts in Hz.
struct SpinSystemCase {
    std::vector<double> shifts;
    std::vector<std::vector<double>> couplings;
};

// H = Σ ν_i·Iz_i + Σ_{j<i} J_ij·I_i·I_j, the coupling operators real.
Matrix<double> hamiltonian(const spin_system& sys, const SpinSystemCase& c) {
    const int n = static_cast<int>(sys.rows());
    Matrix<double> H(n, n, 0.0);
    for (unsigned i = 0; i < c.shifts.size(); ++i) {
        const List<double> z = spin_zdiagonal(sys, i);
        for (int s = 0; s < n; ++s) H(s, s) += c.shifts[i] * z[s];
        for (unsigned j = 0; j < i; ++j) {
            const Matrix<complex> coupling = isotropic_coupling_op(sys, i, j);
            for (unsigned k = 0; k < H.size(); ++k)
                H.vector()[k] += c.couplings[i][j] * coupling.vector()[k].re;
        }
    }
    return H;
}

// Every transition that observe/next yield for F+, including exact-zero skips
// and forbidden residues.
std::vector<Line> all_transitions(const SpinSystemCase& c) {
    const spin_system sys(static_cast<int>(c.shifts.size()), "1H");
    StaticSpectrumED spectrum;
    spectrum.set_H(hamiltonian(sys, c));
    spectrum.observe(total_spinop(sys, labeltonuc("1H"), '+'));
    std::vector<Line> lines;
    Line l{};
    while (spectrum.next(l.amplitude, l.frequency)) lines.push_back(l);
    return lines;
}

// The allowed transitions, by increasing frequency.
std::vector<Line> allowed_lines(const SpinSystemCase& c) {
    std::vector<Line> lines = all_transitions(c);
    lines.erase(
        std::remove_if(lines.begin(), lines.end(), [](const Line& l) { return l.amplitude <= kForbidden; }),
        lines.end());
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.frequency < b.frequency; });
    return lines;
}

void expect_lines(const std::vector<Line>& actual, std::vector<Line> expected, double position_tol,
                  double amplitude_tol) {
    std::sort(expected.begin(), expected.end(),
              [](const Line& a, const Line& b) { return a.frequency < b.frequency; });
    ASSERT_EQ(actual.size(), expected.size());
    for (unsigned k = 0; k < actual.size(); ++k) {
        EXPECT_NEAR(actual[k].frequency, expected[k].frequency, position_tol) << "line " << k;
        EXPECT_NEAR(actual[k].amplitude, expected[k].amplitude, amplitude_tol * expected[k].amplitude)
            << "line " << k;
    }
}

// ---------------------------------------------------------------------------

struct ABCase {
    double nu_a, nu_b, J;
};

void PrintTo(const ABCase& c, std::ostream* os) {
    *os << "nu_a " << c.nu_a << " Hz, nu_b " << c.nu_b << " Hz, J " << c.J << " Hz";
}

class ABQuartet : public ::testing::TestWithParam<ABCase> {};

TEST_P(ABQuartet, MatchesTheClosedForm) {
    const ABCase p = GetParam();
    const double nubar = (p.nu_a + p.nu_b) / 2, dnu = p.nu_a - p.nu_b;
    const double D = std::sqrt(dnu * dnu + p.J * p.J);
    // Lines at ν̄ ± (D ± J)/2; those at ±(D + J)/2 carry 1 − J/D, the others
    // 1 + J/D, so the intensity ratio is (1 + J/D)/(1 − J/D).
    std::vector<Line> expected;
    for (double outer : {1.0, -1.0})
        for (double side : {1.0, -1.0})
            expected.push_back({nubar + side * (D + outer * p.J) / 2, 1.0 - outer * p.J / D});
    expect_lines(allowed_lines({{p.nu_a, p.nu_b}, {{}, {p.J}}}), expected, kPositionTol, kAmplitudeTol);
}

INSTANTIATE_TEST_SUITE_P(Couplings, ABQuartet,
                         ::testing::Values(ABCase{500.0, 530.0, 7.0},  // weakly coupled
                                           ABCase{500.0, 507.0, 7.0},  // Δν = J
                                           ABCase{500.0, 501.0, 7.0},  // nearly A2
                                           ABCase{530.0, 500.0, -12.5}),
                         tessaly::test::PrintedName());

TEST(A2, GivesOneLineWhateverTheCoupling) {
    for (double J : {0.0, 7.0, -15.0, 200.0}) {
        SCOPED_TRACE(J);
        // Both allowed transitions (within the triplet) fall on ν.
        const std::vector<Line> lines = allowed_lines({{512.0, 512.0}, {{}, {J}}});
        double total = 0.0;
        for (const Line& l : lines) {
            EXPECT_NEAR(l.frequency, 512.0, kPositionTol);
            total += l.amplitude;
        }
        EXPECT_NEAR(total, 4.0, 4.0 * kAmplitudeTol);
    }
}

TEST(AX, ApproachesFourEqualLinesAtLargeShiftDifference) {
    // At Δν/J ≈ 10⁴ the lines stay within second-order shifts J²/(2Δν) of
    // ν ± J/2 and their intensities within first-order mixing 2J/Δν of 1.
    const double nu_a = 1000.0, nu_x = 71000.0, J = 7.0;
    const double dnu = nu_x - nu_a;
    std::vector<Line> expected;
    for (double nu : {nu_a, nu_x})
        for (double side : {0.5, -0.5}) expected.push_back({nu + side * J, 1.0});
    expect_lines(allowed_lines({{nu_a, nu_x}, {{}, {J}}}), expected, J * J / (2 * dnu), 2 * J / dnu);
}

class Uncoupled : public ::testing::TestWithParam<int> {};

TEST_P(Uncoupled, GivesOneLinePerSpin) {
    // Each of the N lines gathers 2^(N−1) transitions of amplitude 1.
    const int N = GetParam();
    SpinSystemCase c;
    for (int i = 0; i < N; ++i) {
        c.shifts.push_back(500.0 + 3.25 * i);
        c.couplings.emplace_back(i, 0.0);
    }
    const std::vector<Line> lines = allowed_lines(c);
    ASSERT_EQ(lines.size(), static_cast<size_t>(N) << (N - 1));
    for (unsigned k = 0; k < lines.size(); ++k) {
        const int spin = static_cast<int>(k >> (N - 1));
        EXPECT_NEAR(lines[k].frequency, c.shifts[spin], kPositionTol) << "transition " << k;
        EXPECT_NEAR(lines[k].amplitude, 1.0, kAmplitudeTol) << "transition " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(SpinCounts, Uncoupled, ::testing::Range(1, 8),
                         [](const ::testing::TestParamInfo<int>& c) {
                             return std::to_string(c.param) + "spins";
                         });

TEST(SevenCoupledSpins, KeepTheIntensityAndFirstMomentSumRules) {
    // Σ a = ‖F+‖² = N·2^(N−1), and since F commutes with every I_i·I_j,
    // Σ a·f = Tr(H·[F+, F−]) = 2^(N−1)·Σ ν_i, however strong the coupling.
    const int N = 7;
    SpinSystemCase c;
    double shift_sum = 0.0;
    for (int i = 0; i < N; ++i) {
        c.shifts.push_back(500.0 + 5.0 * i);
        c.couplings.emplace_back(i, 7.0);
        shift_sum += c.shifts.back();
    }
    double m0 = 0.0, m1 = 0.0;
    for (const Line& l : all_transitions(c)) {
        m0 += l.amplitude;
        m1 += l.amplitude * l.frequency;
    }
    const double half_dim = std::ldexp(1.0, N - 1);
    EXPECT_NEAR(m0, N * half_dim, N * half_dim * kAmplitudeTol);
    EXPECT_NEAR(m1, half_dim * shift_sum, half_dim * shift_sum * kAmplitudeTol);
}

}  // namespace
}  // namespace quorvex
