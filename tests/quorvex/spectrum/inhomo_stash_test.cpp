/*
 * Checks the store that keeps a Hamiltonian's eigenvalues and eigenvectors, and the transform that
 * carries an operator into the eigenbases of two such stores. The transform tests fill the stores
 * by hand with random matrices and compare unitary_isimtrans with a plain quadruple sum, for each
 * pairing of transformation kinds. The later tests go through set_H, which picks the kind from the
 * order of the matrix: none for orders 0 and 1, real for the larger ones tried here. The kind
 * field decides which matrix is read, so kind and matrix have to be set together.
 */
#include "quorvex/spectrum/inhomo_stash.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/quorvex/base/expect_error.h"
#include "tests/quorvex/base/random_matrix.h"

namespace quorvex {
namespace {

using test::error;
using test::ErrorCase;
using test::raises;
using test::random_complex;
using test::random_real;

// Items are O(1) and every element is a sum of at most 12 products.
constexpr double kTolerance = 1e-13;

// A store of the given kind whose transformation is a random n x n matrix:
// the similarity transform is only a product, so it need not be unitary.
InhomoStash store_of_kind(int kind, int n, std::mt19937& rng) {
    // Fills just the matrix that matches the kind and sets no frequencies, which the transform
    // does without. Kind 0 leaves both matrices undefined and stands for the identity.
    InhomoStash s;
    s.transform_kind = kind;
    if (kind == InhomoStash::kRealTransform) s.real_transform = random_real(n, n, rng);
    if (kind == InhomoStash::kComplexTransform) s.complex_transform = random_complex(n, n, rng);
    return s;
}

// Element (i, k) of the store's transformation, the identity for kind 0.
complex transform_item(const InhomoStash& s, int i, int k) {
    switch (s.transform_kind) {
        case InhomoStash::kRealTransform:
            return complex(s.real_transform(i, k));
        case InhomoStash::kComplexTransform:
            return s.complex_transform(i, k);
        default:
            return complex(i == k ? 1.0 : 0.0);
    }
}

// <i|A|j> = Σ conj(R(k, i))·A(k, l)·C(l, j), straight from the definition.
Matrix<complex> bra_ket(const InhomoStash& R, const Matrix<complex>& A, const InhomoStash& C) {
    // A fixes the sizes: R must be rows x rows and C cols x cols. R is read as (k, i) and
    // conjugated, which makes it the adjoint on the left, while C multiplies from the right as it
    // stands.
    const int rows = static_cast<int>(A.rows()), cols = static_cast<int>(A.cols());
    Matrix<complex> d(rows, cols, complex());
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            for (int k = 0; k < rows; ++k)
                for (int l = 0; l < cols; ++l)
                    d(i, j) += conj(transform_item(R, k, i)) * A(k, l) * transform_item(C, l, j);
    return d;
}

class UnitaryIsimtrans : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(UnitaryIsimtrans, GivesTheOperatorBetweenTheTwoEigenbases) {
    const auto [row_kind, column_kind] = GetParam();
    // Gives each of the nine kind pairs its own fixed seed, such as 12 for R1C2, so a failure can
    // be repeated.
    std::mt19937 rng(static_cast<unsigned>(10 * row_kind + column_kind));
    // A rectangular block catches a transformation applied on the wrong side.
    const InhomoStash R = store_of_kind(row_kind, 3, rng);
    const InhomoStash C = store_of_kind(column_kind, 4, rng);
    const Matrix<complex> A = random_complex(3, 4, rng);
    Matrix<complex> dest;
    unitary_isimtrans(dest, R, A, C);
    const Matrix<complex> expected = bra_ket(R, A, C);
    // These must stop the test on failure, because the loops below index dest as a 3x4 matrix.
    ASSERT_EQ(dest.rows(), 3u);
    ASSERT_EQ(dest.cols(), 4u);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(dest(i, j).re, expected(i, j).re, kTolerance) << i << "," << j;
            EXPECT_NEAR(dest(i, j).im, expected(i, j).im, kTolerance) << i << "," << j;
        }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, UnitaryIsimtrans,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(0, 1, 2)),
                         [](const auto& kinds) {
                             return "R" + std::to_string(std::get<0>(kinds.param)) + "C" +
                                    std::to_string(std::get<1>(kinds.param));
                         });

TEST(UnitaryIsimtransErrors, RefusesUnknownKindsAndShapesThatDoNotFit) {
    std::mt19937 rng(1);
    const InhomoStash real2 = store_of_kind(InhomoStash::kRealTransform, 2, rng);
    const InhomoStash none;
    InhomoStash bad_row = none, bad_column = none;
    bad_row.transform_kind = 3;
    bad_column.transform_kind = -1;
    const Matrix<complex> A = random_complex(3, 3, rng);
    Matrix<complex> dest;
    const char* undefined = "unitary_isimtrans: transformation undefined";
    // In the first case real2 does not fit the 3x3 A either, so expecting Failed also pins the
    // order: the row kind is rejected before the column product is tried. The shape cases pair
    // real2 with an identity on the other side, so a single product can fail, and the function
    // named in the error tells which side it was.
    const ErrorCase cases[] = {
        {"row kind 3", [&] { unitary_isimtrans(dest, bad_row, A, real2); }, error<Failed>(undefined)},
        {"column kind -1", [&] { unitary_isimtrans(dest, none, A, bad_column); }, error<Failed>(undefined)},
        {"2x2 row transformation, 3x3 A", [&] { unitary_isimtrans(dest, real2, A, none); },
         error<Mismatch>("transpose_multiply (2x2 matrix vs. 3x3)", "transpose_multiply")},
        {"3x3 A, 2x2 column transformation", [&] { unitary_isimtrans(dest, none, A, real2); },
         error<Mismatch>("multiply (3x3 matrix vs. 2x2)", "multiply")},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(raises(c.op, c.expected));
    }
}

// ---------------------------------------------------------------------------

TEST(InhomoStash, OrderZeroEmptiesTheStore) {
    InhomoStash s;
    s.set_H(Matrix<double>(3, 3, 1.0));
    // Propagators are put in by hand so that the test can see set_H discard them: they belong to
    // the old Hamiltonian and must not outlive it.
    s.propagators.create(3, 3, complex(1.0));
    s.propagators_valid = true;
    s.set_H(Matrix<double>());
    EXPECT_EQ(s.transform_kind, InhomoStash::kNoTransform);
    EXPECT_FALSE(s.real_transform.defined());
    EXPECT_FALSE(s.frequencies.defined());
    EXPECT_FALSE(s.propagators.defined());
    EXPECT_FALSE(s.propagators_valid);
    EXPECT_FALSE(s.isset());
}

TEST(InhomoStash, OrderOneNeedsNoTransformation) {
    InhomoStash s;
    // The 2x2 call first leaves a real transformation and two frequencies behind, which the
    // order-one call then has to clear.
    s.set_H(Matrix<double>(2, 2, 1.0));
    s.set_H(Matrix<double>(1, 1, -7.5));
    EXPECT_EQ(s.transform_kind, InhomoStash::kNoTransform);
    EXPECT_FALSE(s.real_transform.defined());
    ASSERT_EQ(s.frequencies.cols(), 1u);
    EXPECT_EQ(s.frequencies(0, 0), -7.5);
    EXPECT_EQ(s.dimension(), 1u);
}

TEST(InhomoStash, LargerOrdersKeepTheEigenvectorsAsARealTransform) {
    InhomoStash s;
    // Starts from a complex transformation that set_H did not make. If it survived the call, the
    // store would hold two transformations at once.
    s.complex_transform.create(2, 2, complex(1.0));
    s.transform_kind = InhomoStash::kComplexTransform;
    Matrix<double> H(3, 3, 0.0);
    H(0, 0) = 3.0;
    H(1, 1) = 1.0;
    H(2, 2) = 2.0;
    s.set_H(H);
    EXPECT_EQ(s.transform_kind, InhomoStash::kRealTransform);
    EXPECT_FALSE(s.complex_transform.defined());
    // Frequencies form a single row with one column per state, whatever the order.
    ASSERT_EQ(s.frequencies.rows(), 1u);
    ASSERT_EQ(s.frequencies.cols(), 3u);
    // A diagonal H leaves its eigenvalues in place, unsorted.
    EXPECT_EQ(s.frequencies(0, 0), 3.0);
    EXPECT_EQ(s.frequencies(0, 1), 1.0);
    EXPECT_EQ(s.frequencies(0, 2), 2.0);
    EXPECT_EQ(s.real_transform.rows(), 3u);
    EXPECT_EQ(s.dimension(), 3u);
}

TEST(InhomoStash, RefusesHamiltoniansThatAreNotSquare) {
    InhomoStash s;
    // The two shapes are refused in different places: a single row by set_H itself, which treats
    // order one without a transformation, and the 3x2 matrix by the eigenvalue routine. Both raise
    // NotSquare, but the name they carry differs.
    const ErrorCase cases[] = {
        {"1x2", [&] { s.set_H(Matrix<double>(1, 2, 0.0)); }, error<NotSquare>("InhomoStash::set_H")},
        {"3x2", [&] { s.set_H(Matrix<double>(3, 2, 0.0)); }, error<NotSquare>("hermitian_eigensystem")},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(raises(c.op, c.expected));
    }
}

}  // namespace
}  // namespace quorvex
