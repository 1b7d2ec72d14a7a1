// The positions of eigenvalues and eigenvectors: hermitian_eigensystem and
// tred2 against the steps written out plainly (stepwise_eigensystem.h), on
// seeded random matrices and on spin Hamiltonians, many of whose rows are
// already partly tridiagonal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "quorvex/base/vector_units.h"
#include "quorvex/spectrum/eigensystem.h"
#include "quorvex/spin/spin_operators.h"
#include "quorvex/spin/spin_system.h"
#include "tests/quorvex/spectrum/stepwise_eigensystem.h"

namespace quorvex {
namespace {

// Eigenvalues relative to the largest magnitude, eigenvector items absolute
// (columns are unit vectors, compared up to sign). Both paths do the same
// arithmetic on the tridiagonal matrix; the accumulated Q may differ by
// rounding, so the tolerance sits well above rounding and far below any
// difference between two eigenvalues of these matrices.
constexpr double kValueTol = 1e-10;
constexpr double kVectorTol = 1e-10;

struct OrderCase {
    std::string name;
    Matrix<double> A;
};

std::vector<double> row_major(const Matrix<double>& A) {
    return std::vector<double>(A.begin(), A.end());
}

Matrix<double> random_symmetric(int n, unsigned seed, double zero_share) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_real_distribution<double> keep(0.0, 1.0);
    Matrix<double> a(n, n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            if (i == j || keep(rng) >= zero_share) a(i, j) = a(j, i) = u(rng);
    return a;
}

struct Coupling {
    unsigned i, j;
    double hz;
};

// H = Σ ν_i·Iz_i + Σ J_ij·I_i·I_j in Hz, ν_i = MHz·ppm_i, in the product
// basis, summed as the simulation sums it: spin by spin, each Zeeman term
// followed by the couplings to the spins before it (i > j, in list order).
QUORVEX_EXACT Matrix<double> spin_hamiltonian(const char* label, double mhz, const std::vector<double>& ppm,
                                              const std::vector<Coupling>& couplings) {
    const spin_system sys(static_cast<int>(ppm.size()), label);
    const int n = static_cast<int>(sys.rows());
    Matrix<double> H(n, n, 0.0);
    for (unsigned s = 0; s < ppm.size(); ++s) {
        const List<double> z = spin_zdiagonal(sys, s);
        for (int k = 0; k < n; ++k) H(k, k) += mhz * ppm[s] * z[k];
        for (const Coupling& c : couplings) {
            if (c.i != s) continue;
            const Matrix<complex> op = isotropic_coupling_op(sys, c.i, c.j);
            for (unsigned k = 0; k < H.size(); ++k) H.vector()[k] += c.hz * op.vector()[k].re;
        }
    }
    return H;
}

std::vector<OrderCase> order_cases() {
    std::vector<OrderCase> cases = {
        // The AA'BB' system whose states 5 and 6 once came out swapped.
        {"four protons AA'BB'",
         spin_hamiltonian("1H", 250.0, {3.0, 3.0, 3.2, 3.2},
                          {{1, 0, 1.5}, {2, 0, 7.0}, {3, 0, 0.5}, {2, 1, 0.5}, {3, 1, 7.0}, {3, 2, 1.5}})},
        {"five-proton chain", spin_hamiltonian("1H", 400.0, {1.0, 1.02, 1.05, 1.05, 1.1},
                                               {{1, 0, 7.0}, {2, 1, 6.5}, {3, 2, 7.2}, {4, 3, 6.8}})},
        // Built with contraction on, AVX-512 machines put 7/8 and 13/14 of this
        // one elsewhere.
        {"five-proton chain with end coupling",
         spin_hamiltonian("1H", 200.0, {1.0, 1.1, 1.3, 2.0, 2.02},
                          {{1, 0, 8.0}, {2, 1, -3.0}, {3, 2, 6.5}, {4, 3, 15.0}, {4, 0, 0.7}})},
        {"six protons, three equal pairs",
         spin_hamiltonian("1H", 300.0, {2.0, 2.0, 2.03, 2.03, 2.1, 2.1},
                          {{1, 0, 12.0}, {2, 0, 7.0}, {3, 1, 7.0}, {4, 2, 5.0}, {5, 3, 5.0}, {5, 0, 1.0}})},
        // Chains of six coupled protons, with and without a spread of shifts:
        // many rows only cancel to zero, and lane-wise sums reflected them.
        {"six-proton chain",
         spin_hamiltonian("1H", 500.0, {1.0, 1.01, 1.02, 1.03, 1.04, 1.05},
                          {{1, 0, 7.0}, {2, 1, 7.0}, {3, 2, 7.0}, {4, 3, 7.0}, {5, 4, 7.0}})},
        {"six-proton chain, one shift",
         spin_hamiltonian("1H", 500.0, {2.0, 2.0, 2.0, 2.0, 2.0, 2.0},
                          {{1, 0, 7.0}, {2, 1, 7.0}, {3, 2, 7.0}, {4, 3, 7.0}, {5, 4, 7.0}})},
        {"two protons", spin_hamiltonian("1H", 500.0, {1.0, 1.01}, {{1, 0, 7.0}})},
        {"three protons ABX",
         spin_hamiltonian("1H", 90.0, {1.0, 1.1, 4.0}, {{1, 0, 15.0}, {2, 0, 4.0}, {2, 1, 9.0}})},
        {"one deuteron", spin_hamiltonian("2H", 76.8, {3.0}, {})},
        {"two deuterons", spin_hamiltonian("2H", 76.8, {3.0, 3.1}, {{1, 0, 2.0}})},
        {"three deuterons", spin_hamiltonian("2H", 76.8, {1.0, 1.0, 1.05}, {{1, 0, 2.0}, {2, 1, 1.0}})},
    };
    for (int n : {3, 4, 7, 16, 33, 64, 100})
        cases.push_back({"dense " + std::to_string(n), random_symmetric(n, 71u + n, 0.0)});
    for (int n : {5, 12, 40, 64})
        cases.push_back({"sparse " + std::to_string(n), random_symmetric(n, 500u + n, 0.8)});
    return cases;
}

double largest_magnitude(const std::vector<double>& values) {
    double m = 0.0;
    for (double x : values) m = std::max(m, std::fabs(x));
    return std::max(m, 1.0);
}

// Column k of `actual` equals ± column k of `expected` (row-major, n x n).
::testing::AssertionResult same_columns(const std::vector<double>& expected, const Matrix<double>& actual,
                                        int n) {
    for (int k = 0; k < n; ++k) {
        double dot = 0.0;
        for (int i = 0; i < n; ++i) dot += expected[i * n + k] * actual(i, k);
        const double sign = dot < 0.0 ? -1.0 : 1.0;
        for (int i = 0; i < n; ++i) {
            const double want = expected[i * n + k], got = sign * actual(i, k);
            if (!(std::fabs(want - got) <= kVectorTol))
                return ::testing::AssertionFailure() << "column " << k << ", row " << i << ": expected ±"
                                                     << want << ", actual " << actual(i, k);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_values(const std::vector<double>& expected,
                                       const std::vector<double>& actual) {
    const double tol = kValueTol * largest_magnitude(expected);
    for (std::size_t k = 0; k < expected.size(); ++k)
        if (!(std::fabs(expected[k] - actual[k]) <= tol))
            return ::testing::AssertionFailure() << "position " << k << ": expected " << expected[k]
                                                 << ", actual " << actual[k] << " (tolerance " << tol << ")";
    return ::testing::AssertionSuccess();
}

TEST(EigensystemOrder, EveryPositionIsTheOneTheStepsGive) {
    for (const OrderCase& c : order_cases()) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.A.rows());
        const test::StepwiseResult expected = test::stepwise_eigensystem(row_major(c.A), n);
        Matrix<double> V;
        std::vector<double> lambda(n);
        hermitian_eigensystem(V, BaseList<double>(n, lambda.data()), c.A);
        EXPECT_TRUE(same_values(expected.d, lambda));
        EXPECT_TRUE(same_columns(expected.a, V, n));
    }
}

TEST(EigensystemOrder, Tred2GivesTheStepsTridiagonalMatrix) {
    for (const OrderCase& c : order_cases()) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.A.rows());
        std::vector<double> a = row_major(c.A), d(n), e(n);
        test::stepwise_tred2(a, n, d, e);
        Matrix<double> Q = c.A;
        std::vector<double> diagonal(n), offdiagonal(n);
        tred2(Q, BaseList<double>(n, diagonal.data()), BaseList<double>(n, offdiagonal.data()));
        EXPECT_TRUE(same_values(d, diagonal)) << "diagonal";
        EXPECT_TRUE(same_values(e, offdiagonal)) << "sub-diagonal";
        EXPECT_TRUE(same_columns(a, Q, n)) << "Q";
    }
}

// The fast routine may place eigenvalues elsewhere, but the spectrum and
// every eigenpair are the same: sorted values agree, and each column is a
// unit eigenvector of its own value.
TEST(EigensystemOrder, FastRoutineGivesTheSameEigenpairsInSomeOrder) {
    for (const OrderCase& c : order_cases()) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.A.rows());
        std::vector<double> expected = test::stepwise_eigensystem(row_major(c.A), n).d;
        Matrix<double> V;
        std::vector<double> lambda(n);
        fast_hermitian_eigensystem(V, BaseList<double>(n, lambda.data()), c.A);
        const double tol = kValueTol * largest_magnitude(expected);
        for (int k = 0; k < n; ++k) {
            double worst = 0.0, norm = 0.0;  // max |(A·v − λ·v)_i|, |v|²
            for (int i = 0; i < n; ++i) {
                double av = 0.0;
                for (int j = 0; j < n; ++j) av += c.A(i, j) * V(j, k);
                worst = std::max(worst, std::fabs(av - lambda[k] * V(i, k)));
                norm += V(i, k) * V(i, k);
            }
            EXPECT_LE(worst, tol) << "column " << k;
            EXPECT_NEAR(norm, 1.0, kVectorTol) << "column " << k;
        }
        std::sort(expected.begin(), expected.end());
        std::sort(lambda.begin(), lambda.end());
        EXPECT_TRUE(same_values(expected, lambda)) << "sorted";
    }
}

}  // namespace
}  // namespace quorvex
