/*
 * Checks the symmetric eigensolver through small closed forms, through properties that hold for
 * any valid result, and through the errors it raises. Most tests build A, let decompose run
 * hermitian_eigensystem into a fresh V and λ, and pass both to expect_valid, which rebuilds A from
 * them and checks that V is orthogonal. Eigenvalues do not come out sorted, so tests with a known
 * spectrum sort a copy first, while the small cases fix the order and the signs as well. The
 * tridiagonal reduction is also checked alone, and the last tests cover failed convergence and
 * refused shapes.
 */
#include "quorvex/spectrum/eigensystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tests/quorvex/base/expect_error.h"

namespace quorvex {
namespace {

using test::error;
using test::ErrorCase;
using test::raises;

// The gap between 1 and the next double, about 2.2e-16. With the stability factor of 10 and n =
// 200, the orthogonality bound comes to about 4.4e-13.
constexpr double kEps = std::numeric_limits<double>::epsilon();
// Closed-form cases are exact up to one or two roundings.
constexpr double kExactTol = 4 * kEps;
// Backward-stable O(n³) decomposition: errors grow at most like n·ε·‖A‖.
constexpr double kStabilityFactor = 10.0;

// The column count follows from the number of items, so that number must be a multiple of n: four
// items with n = 2 give a 2x2 matrix. The copy writes the whole list, whatever the division gave.
Matrix<double> from_rows(int n, std::initializer_list<double> items) {
    Matrix<double> m;
    m.create(n, static_cast<int>(items.size()) / n);
    std::copy(items.begin(), items.end(), m.vector());
    return m;
}

// Draws the lower triangle and mirrors each item at once, so the matrix is exactly symmetric, and
// the same n and seed give the same matrix again.
Matrix<double> random_symmetric(int n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Matrix<double> a;
    a.create(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) a(i, j) = a(j, i) = u(rng);
    return a;
}

// lambda[k] belongs to column k of V; sorting one without the other would break the pairing that
// residual relies on.
struct Decomposition {
    Matrix<double> V;
    std::vector<double> lambda;
};

Decomposition decompose(const Matrix<double>& A) {
    Decomposition r;
    // The vector must have its full length before the call, since BaseList is given its raw
    // storage and the eigenvalues are written straight into it. V needs no preparation: the solver
    // shapes it.
    r.lambda.assign(A.rows(), 0.0);
    hermitian_eigensystem(r.V, BaseList<double>(static_cast<int>(A.rows()), r.lambda.data()), A);
    return r;
}

double max_abs(const Matrix<double>& a) {
    double m = 0.0;
    for (double x : a) m = std::max(m, std::fabs(x));
    return m;
}

// max |A − V·diag(λ)·Vᵀ| over the symmetric matrix A (both triangles).
double residual(const Matrix<double>& A, const Decomposition& r) {
    const unsigned n = A.rows();
    double worst = 0.0;
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j < n; ++j) {
            double s = 0.0;
            // Weights column k of V with its own λ, so eigenvalues that are right but paired with
            // the wrong columns still give a large residual.
            for (unsigned k = 0; k < n; ++k) s += r.V(i, k) * r.lambda[k] * r.V(j, k);
            worst = std::max(worst, std::fabs(A(i, j) - s));
        }
    return worst;
}

// max |VᵀV − 1|.
double orthogonality(const Matrix<double>& V) {
    const unsigned n = V.rows();
    double worst = 0.0;
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j < n; ++j) {
            double s = 0.0;
            // Runs down columns i and j: a column with itself must give 1, two different columns
            // 0.
            for (unsigned k = 0; k < n; ++k) s += V(k, i) * V(k, j);
            worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
        }
    return worst;
}

// The rounding allowance grows with n and, for the residual, with the largest item of A but never
// below 1, so matrices with tiny items are not held to a tighter bound. Orthogonality does not
// depend on the size of A and gets no such scale. For n = 3 and items up to 1 the bound is about
// 6.7e-15.
void expect_valid(const Matrix<double>& A, const Decomposition& r) {
    const double n = A.rows();
    ASSERT_EQ(r.V.rows(), A.rows());
    ASSERT_EQ(r.V.cols(), A.rows());
    const double scale = std::max(1.0, max_abs(A));
    EXPECT_LE(residual(A, r), kStabilityFactor * n * kEps * scale) << "A = V·diag(λ)·Vᵀ, n = " << n;
    EXPECT_LE(orthogonality(r.V), kStabilityFactor * n * kEps) << "VᵀV = 1, n = " << n;
}

// ---------------------------------------------------------------------------
// Small cases with known answers, eigenvalues in the order they come out.

struct KnownCase {
    const char* name;
    Matrix<double> A;
    // In the order the solver returns them, not sorted.
    std::vector<double> lambda;
    // One eigenvector per column, with the sign the solver gives it.
    Matrix<double> V;
};

TEST(HermitianEigensystem, SmallMatricesGiveTheirClosedForms) {
    const double w = 1.0 / std::sqrt(2.0);
    // These results fix order and sign, not just validity. For diag(1,2) the value 2 comes first
    // with column (0, −1), then 1 with column (1, 0); the diagonal 3x3 matrix keeps its order and
    // gives the identity. For all ones, column (w, −w) belongs to 0 and (w, w) to 2.
    const KnownCase cases[] = {
        {"1x1", from_rows(1, {5}), {5}, from_rows(1, {1})},
        {"diag(1,2) comes out swapped", from_rows(2, {1, 0, 0, 2}), {2, 1}, from_rows(2, {0, 1, -1, 0})},
        {"all ones", from_rows(2, {1, 1, 1, 1}), {0, 2}, from_rows(2, {w, w, -w, w})},
        {"2x2 zero", from_rows(2, {0, 0, 0, 0}), {0, 0}, from_rows(2, {1, 0, 0, 1})},
        {"diag(3,1,2) unsorted",
         from_rows(3, {3, 0, 0, 0, 1, 0, 0, 0, 2}),
         {3, 1, 2},
         from_rows(3, {1, 0, 0, 0, 1, 0, 0, 0, 1})},
        {"4x4 zero",
         Matrix<double>(4, 4, 0.0),
         {0, 0, 0, 0},
         from_rows(4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
    };
    for (const KnownCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Decomposition r = decompose(c.A);
        for (unsigned k = 0; k < c.lambda.size(); ++k) EXPECT_NEAR(r.lambda[k], c.lambda[k], kExactTol) << k;
        ASSERT_EQ(r.V.rows(), c.V.rows());
        ASSERT_EQ(r.V.cols(), c.V.cols());
        for (unsigned i = 0; i < c.V.rows(); ++i)
            for (unsigned j = 0; j < c.V.cols(); ++j)
                EXPECT_NEAR(r.V(i, j), c.V(i, j), kExactTol) << "V(" << i << "," << j << ")";
    }
}

TEST(HermitianEigensystem, TwoByTwoSolvesAcrossScales) {
    // f negligible against the diagonal difference, f dominant, and a general case.
    const Matrix<double> cases[] = {from_rows(2, {1e20, 1, 1, -3}), from_rows(2, {1, 1e10, 1e10, 1}),
                                    from_rows(2, {0.3, -0.7, -0.7, 2.5})};
    for (const Matrix<double>& A : cases) {
        // The off-diagonal item is enough to tell the three matrices apart in a failure message.
        SCOPED_TRACE(A(0, 1));
        // The residual bound scales with the largest item, so for 1e20 it is loose, about 4e5. The
        // orthogonality bound stays near 4e-15 and is the sharper check there.
        expect_valid(A, decompose(A));
    }
}

// ---------------------------------------------------------------------------
// Properties for the Householder + QL path.

class RandomSymmetric : public ::testing::TestWithParam<int> {};

TEST_P(RandomSymmetric, ReproducesAAndIsOrthogonal) {
    const int n = GetParam();
    const Matrix<double> A = random_symmetric(n, 1234u + static_cast<unsigned>(n));
    // A separate copy, compared without tolerance after the call: A must come back unchanged in
    // both triangles.
    const Matrix<double> before = A;
    expect_valid(A, decompose(A));
    EXPECT_TRUE(std::equal(A.begin(), A.end(), before.begin())) << "A changed although V is another object";
}

// 100 and 200 mix full column blocks and batches of reflections with a remainder.
INSTANTIATE_TEST_SUITE_P(Sizes, RandomSymmetric, ::testing::Values(3, 4, 17, 64, 100, 128, 200),
                         [](const ::testing::TestParamInfo<int>& c) {
                             return "order" + std::to_string(c.param);
                         });

TEST(HermitianEigensystem, DegenerateEigenvaluesGiveAnOrthonormalBasis) {
    // 2·1 + ones: eigenvalue n + 2 once and 2 with multiplicity n − 1.
    const int n = 6;
    // For n = 6 the spectrum is 8 once and 2 five times. Any orthonormal basis of the
    // five-dimensional space is a right answer, so the vectors are checked by their properties and
    // not against fixed columns.
    Matrix<double> A(n, n, 1.0);
    for (int i = 0; i < n; ++i) A(i, i) += 2.0;
    const Decomposition r = decompose(A);
    expect_valid(A, r);
    std::vector<double> sorted = r.lambda;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k + 1 < n; ++k) EXPECT_NEAR(sorted[k], 2.0, 8 * n * kEps) << k;
    EXPECT_NEAR(sorted[n - 1], n + 2.0, 8 * n * kEps);
}

TEST(HermitianEigensystem, TridiagonalInputGivesTheClosedFormSpectrum) {
    // The second-difference matrix (2 on the diagonal, −1 beside it) has
    // eigenvalues 2 − 2·cos(kπ/(n+1)); its rows need no reflection.
    const int n = 9;
    Matrix<double> A(n, n, 0.0);
    for (int i = 0; i < n; ++i) {
        A(i, i) = 2.0;
        if (i > 0) A(i, i - 1) = A(i - 1, i) = -1.0;
    }
    const Decomposition r = decompose(A);
    expect_valid(A, r);
    std::vector<double> sorted = r.lambda;
    std::sort(sorted.begin(), sorted.end());
    const double pi = std::acos(-1.0);
    // The cosine falls as k grows, so the formula already runs in ascending order and matches the
    // sorted values. For n = 9, k = 1 gives about 0.098 and k = 5 gives 2.
    for (int k = 1; k <= n; ++k)
        EXPECT_NEAR(sorted[k - 1], 2.0 - 2.0 * std::cos(k * pi / (n + 1)), 8 * n * kEps) << "k = " << k;
}

TEST(HermitianEigensystem, ReadsOnlyTheLowerTriangleFromOrderThree) {
    const Matrix<double> A = random_symmetric(17, 7u);
    Matrix<double> lower = A;
    // NaN spreads through arithmetic, so an upper item used in the computation would reach the
    // results. The diagonal keeps its values because it belongs to the part that is read.
    for (unsigned i = 0; i < 17; ++i)
        for (unsigned j = i + 1; j < 17; ++j) lower(i, j) = std::numeric_limits<double>::quiet_NaN();
    const Decomposition expected = decompose(A);
    const Decomposition actual = decompose(lower);
    // No tolerance here: both runs should do the same arithmetic on the same lower triangle, and a
    // NaN would fail because it is not equal to itself.
    EXPECT_EQ(actual.lambda, expected.lambda);
    EXPECT_TRUE(std::equal(actual.V.begin(), actual.V.end(), expected.V.begin()));
}

TEST(HermitianEigensystem, InPlaceMatchesSeparateObjects) {
    for (int n : {1, 2, 3, 17}) {
        SCOPED_TRACE(n);
        const Matrix<double> A = random_symmetric(n, 99u);
        const Decomposition expected = decompose(A);
        // V holds the input and receives the eigenvectors, so the solver must not need an item of
        // A after overwriting it. The reference result was computed beforehand from the untouched
        // A.
        Matrix<double> V = A;
        std::vector<double> lambda(n);
        hermitian_eigensystem(V, BaseList<double>(n, lambda.data()), V);
        EXPECT_EQ(lambda, expected.lambda);
        ASSERT_EQ(V.rows(), expected.V.rows());
        EXPECT_TRUE(std::equal(V.begin(), V.end(), expected.V.begin()));
    }
}

// ---------------------------------------------------------------------------
// The two stages on their own.

TEST(Tred2, GivesAnOrthogonalReductionToTheReportedTridiagonal) {
    const int n = 8;
    const Matrix<double> A = random_symmetric(n, 5u);
    // tred2 replaces its matrix with Q, so it works on a copy and A stays available for forming
    // QᵀAQ.
    Matrix<double> Q = A;
    std::vector<double> d(n), e(n);
    tred2(Q, BaseList<double>(n, d.data()), BaseList<double>(n, e.data()));
    // e[i] couples rows i − 1 and i, so the first entry has no partner and must be exactly zero.
    EXPECT_EQ(e[0], 0.0);
    EXPECT_LE(orthogonality(Q), kStabilityFactor * n * kEps);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double t = 0.0;  // (Qᵀ·A·Q)(i, j)
            for (int k = 0; k < n; ++k)
                for (int l = 0; l < n; ++l) t += Q(k, i) * A(k, l) * Q(l, j);
            // Both off-diagonals read the entry of the larger index: T(3, 2) and T(2, 3) are both
            // e[3]. Items further from the diagonal must vanish.
            const double expected = i == j ? d[i] : i == j + 1 ? e[i] : j == i + 1 ? e[j] : 0.0;
            EXPECT_NEAR(t, expected, kStabilityFactor * n * kEps) << "T(" << i << "," << j << ")";
        }
}

TEST(Tqli, FailsAfterThirtyIterationsWithoutConvergence) {
    // A NaN never passes the splitting test.
    Matrix<double> A = random_symmetric(4, 3u);
    // Set in both triangles to keep the matrix symmetric. Comparisons with NaN are false, so the
    // iteration can end only at its limit.
    A(2, 1) = A(1, 2) = std::numeric_limits<double>::quiet_NaN();
    Matrix<double> V;
    std::vector<double> lambda(4);
    EXPECT_TRUE(raises([&] { hermitian_eigensystem(V, BaseList<double>(4, lambda.data()), A); },
                       error<Failed>("tqli")));
    // V already has its shape when the failure is thrown, so the caller finds a 4x4 matrix, whose
    // items this test leaves open.
    EXPECT_EQ(V.rows(), 4u);
    EXPECT_EQ(V.cols(), 4u);
}

// ---------------------------------------------------------------------------
// Shape errors.

TEST(HermitianEigensystem, RefusesBadShapes) {
    // Every call fails its checks before touching its operands.
    Matrix<double> V, undefined, m3x2(3, 2, 0.0), m4x4(4, 4, 0.0), m1x1(1, 1, 0.0);
    std::vector<double> items(4);
    // The lists share the start of one buffer, which is harmless as no call gets as far as
    // writing. Their lengths are chosen to match or miss the matrix orders below.
    const BaseList<double> list1(1, items.data()), list3(3, items.data()), list4(4, items.data());
    // The 3x2 cases use lists of length 3, matching the row count, so only squareness can be at
    // fault. tred2 refuses order 1, although hermitian_eigensystem itself solves a 1x1 matrix.
    // Note the argument order: tred2 takes the matrix first, tqli takes it last.
    const ErrorCase cases[] = {
        {"undefined A", [&] { hermitian_eigensystem(V, list3, undefined); }, error<Undefined>("issquare")},
        {"3x2 A", [&] { hermitian_eigensystem(V, list3, m3x2); }, error<NotSquare>("hermitian_eigensystem")},
        {"4x4 A, 3 eigenvalues", [&] { hermitian_eigensystem(V, list3, m4x4); },
         error<Mismatch>("hermitian_eigensystem")},
        {"fast, 3x2 A", [&] { fast_hermitian_eigensystem(V, list3, m3x2); },
         error<NotSquare>("fast_hermitian_eigensystem")},
        {"fast, 4x4 A, 3 eigenvalues", [&] { fast_hermitian_eigensystem(V, list3, m4x4); },
         error<Mismatch>("fast_hermitian_eigensystem")},
        {"tred2 undefined", [&] { tred2(undefined, list3, list3); }, error<Undefined>("issquare")},
        {"tred2 3x2", [&] { tred2(m3x2, list3, list3); }, error<NotSquare>("tred2")},
        {"tred2 short d", [&] { tred2(m4x4, list3, list4); }, error<Mismatch>("tred2")},
        {"tred2 short e", [&] { tred2(m4x4, list4, list3); }, error<Mismatch>("tred2")},
        {"tred2 1x1", [&] { tred2(m1x1, list1, list1); }, error<InvalidParameter>("tred2")},
        {"tqli undefined", [&] { tqli(list3, list3, undefined); }, error<Undefined>("issquare")},
        {"tqli 3x2", [&] { tqli(list3, list3, m3x2); }, error<NotSquare>("tqli")},
        {"tqli short d", [&] { tqli(list3, list4, m4x4); }, error<Mismatch>("tqli")},
        {"tqli short e", [&] { tqli(list4, list3, m4x4); }, error<Mismatch>("tqli")},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(raises(c.op, c.expected));
    }
}

}  // namespace
}  // namespace quorvex
