/*
 * Tests the Kronecker product of two matrices and the forms where a size n stands for the n x n
 * identity. Results are checked against the definition, against an algebraic identity and against
 * one another, using random matrices from a generator with a fixed seed. Further tests cover
 * undefined matrices, which act as neutral factors, and sizes below one, which are refused.
 */
#include "quorvex/base/kronecker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "expect_error.h"
#include "random_matrix.h"
#include "quorvex/base/products.h"

namespace quorvex {
namespace {

using test::error;
using test::raises;
using test::random_complex;

// Allowance for the mixed product test, whose two sides multiply and add in a different order and
// so round differently.
constexpr double kTolerance = 1e-12;

Matrix<complex> identity(int n) {
    Matrix<complex> m;
    m.identity(n);
    return m;
}

// The shapes are asserted first because a failed ASSERT returns from this helper, which keeps the
// loop from indexing outside a smaller matrix. Items must match exactly, so a NaN would fail.
void expect_equal(const Matrix<complex>& actual, const Matrix<complex>& expected) {
    ASSERT_EQ(actual.rows(), expected.rows());
    ASSERT_EQ(actual.cols(), expected.cols());
    for (unsigned i = 0; i < actual.rows(); ++i)
        for (unsigned j = 0; j < actual.cols(); ++j)
            EXPECT_EQ(actual(i, j), expected(i, j)) << "item " << i << "," << j;
}

class KroneckerTest : public ::testing::Test {
  protected:
    // gtest builds a new fixture for each test, so the random matrices do not depend on which
    // tests ran before.
    std::mt19937 rng_{314159u};
};

// Item (i·B.rows + k, j·B.cols + l) = A(i, j)·B(k, l), zero items of A included.
TEST_F(KroneckerTest, ItemsFollowTheDefinition) {
    Matrix<complex> a = random_complex(2, 3, rng_);
    // Blocks that belong to zero items must still come out as zeros and not be left unset.
    a(0, 1) = complex();
    a(1, 2) = complex();
    const Matrix<complex> b = random_complex(3, 2, rng_);
    const Matrix<complex> k = kronecker(a, b);
    ASSERT_EQ(k.rows(), 6u);
    ASSERT_EQ(k.cols(), 6u);
    // For example, a(1, 0) * b(2, 1) belongs at row 1 * 3 + 2 = 5 and column 0 * 2 + 1 = 1.
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned j = 0; j < 3; ++j)
            for (unsigned r = 0; r < 3; ++r)
                for (unsigned c = 0; c < 2; ++c)
                    EXPECT_EQ(k(i * 3 + r, j * 2 + c), a(i, j) * b(r, c)) << i << j << r << c;
}

// (A ⊗ B)(C ⊗ D) = AC ⊗ BD.
TEST_F(KroneckerTest, MixedProductProperty) {
    const Matrix<complex> a = random_complex(2, 3, rng_), b = random_complex(3, 2, rng_);
    const Matrix<complex> c = random_complex(3, 2, rng_), d = random_complex(2, 4, rng_);
    Matrix<complex> left, ac, bd;
    // The left side is 6x6 times 6x8, giving 6x8. On the right, AC is 2x2 and BD is 3x4, which
    // gives 6x8 as well.
    multiply(left, kronecker(a, b), kronecker(c, d));
    multiply(ac, a, c);
    multiply(bd, b, d);
    const Matrix<complex> right = kronecker(ac, bd);
    ASSERT_EQ(left.rows(), right.rows());
    ASSERT_EQ(left.cols(), right.cols());
    for (unsigned i = 0; i < left.size(); ++i) {
        EXPECT_NEAR(left.vector()[i].re, right.vector()[i].re, kTolerance) << "item " << i;
        EXPECT_NEAR(left.vector()[i].im, right.vector()[i].im, kTolerance) << "item " << i;
    }
}

TEST_F(KroneckerTest, IdentityFormsEqualTheProductWithAnIdentity) {
    const Matrix<complex> a = random_complex(2, 3, rng_);
    // Exact equality is fair here because multiplying by 1 or 0 does not round. The order matters:
    // a size on the right spreads each item of a along the diagonal of its own block, a size on
    // the left repeats the whole of a along the diagonal.
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        expect_equal(kronecker(a, n), kronecker(a, identity(n)));
        expect_equal(kronecker(n, a), kronecker(identity(n), a));
    }
}

TEST_F(KroneckerTest, TwoCopiesAlongTheDiagonal) {
    Matrix<complex> a(2, 2, complex());
    a(0, 0) = complex(1.0, 1.0);
    a(0, 1) = complex(2.0);
    a(1, 0) = complex(0.0, -3.0);
    a(1, 1) = complex(4.0);
    const Matrix<complex> k = kronecker(2, a);
    ASSERT_EQ(k.rows(), 4u);
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j) {
            // Both indices in the same half mean a diagonal block: (3, 2) expects a(1, 0), while
            // (3, 1) expects zero.
            const complex expected = (i < 2) == (j < 2) ? a(i % 2, j % 2) : complex();
            EXPECT_EQ(k(i, j), expected) << "item " << i << "," << j;
        }
}

// Only exactly-zero items are skipped: a tiny one (whose squared modulus
// underflows) and a NaN still spread over their block.
TEST_F(KroneckerTest, TinyAndNaNItemsAreNotTreatedAsZero) {
    Matrix<complex> a(1, 2, complex());
    a(0, 0) = complex(1e-200, 0.0);
    a(0, 1) = complex(0.0, std::numeric_limits<double>::quiet_NaN());
    const Matrix<complex> b = identity(1);
    const Matrix<complex> k = kronecker(a, b);
    EXPECT_EQ(k(0, 0), complex(1e-200, 0.0));
    // NaN compares unequal even to itself, so EXPECT_EQ could not be used.
    EXPECT_TRUE(std::isnan(k(0, 1).im));

    const Matrix<complex> spread = kronecker(a, 2);
    // The result is 2x4: a(0, 0) recurs at (1, 1), and a(0, 1) recurs at row 0 * 2 + 1 = 1, column
    // 1 * 2 + 1 = 3.
    EXPECT_EQ(spread(1, 1), complex(1e-200, 0.0));
    EXPECT_TRUE(std::isnan(spread(1, 3).im));
}

TEST_F(KroneckerTest, UndefinedFactorsAreNeutral) {
    const Matrix<complex> a = random_complex(2, 3, rng_), undefined;
    const Matrix<complex> copy_of_a = kronecker(undefined, a);
    expect_equal(copy_of_a, a);
    // Neutral does not mean shared: the result has its own storage, so changing it leaves a alone.
    EXPECT_NE(copy_of_a.vector(), a.vector());
    expect_equal(kronecker(a, undefined), a);
    EXPECT_FALSE(kronecker(undefined, undefined).defined());

    const Matrix<complex> one_copy = kronecker(a, 1);
    expect_equal(one_copy, a);
    EXPECT_NE(one_copy.vector(), a.vector());
    expect_equal(kronecker(1, a), a);
    // With no matrix to multiply, the size still counts and the identity itself comes back.
    expect_equal(kronecker(undefined, 3), identity(3));
    expect_equal(kronecker(1, undefined), identity(1));
}

TEST_F(KroneckerTest, IdentityFormsNeedAPositiveSize) {
    const Matrix<complex> a = random_complex(2, 2, rng_), undefined;
    EXPECT_TRUE(raises([&] { kronecker(a, 0); }, error<InvalidParameter>("kronecker")));
    EXPECT_TRUE(raises([&] { kronecker(-1, a); }, error<InvalidParameter>("kronecker")));
    // An undefined matrix does not bypass the size check.
    EXPECT_TRUE(raises([&] { kronecker(undefined, 0); }, error<InvalidParameter>("kronecker")));
}

}  // namespace
}  // namespace quorvex
