/*
 * Compares the matrix products with their definition, a plain triple loop. Each parameterized test
 * draws operands from a seeded generator, runs one product into d, and compares d item by item
 * with the plain sum; a small reader function tells that loop whether a's items are taken as they
 * are, transposed, or conjugated and transposed. Tests with hand-picked items cover NaN, infinity
 * and exact small results. The remaining ones check that the destination reuses its storage and
 * which error wins when a call breaks more than one rule.
 */
#include "quorvex/base/products.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "expect_error.h"
#include "random_matrix.h"
#include "tests/case_names.h"

namespace quorvex {
namespace {

using test::error;
using test::ErrorCase;
using test::raises;
using test::random_complex;
using test::random_real;

// Items are O(1) and sums have at most 40 terms: rounding stays far below this.
constexpr double kTolerance = 1e-12;

// The two overloads let plain_product read the right operand as complex whatever its item type; a
// real item gets a zero imaginary part.
complex item(const Matrix<complex>& m, unsigned i, unsigned j) {
    return m(i, j);
}
complex item(const Matrix<double>& m, unsigned i, unsigned j) {
    return complex(m(i, j));
}

// The plain sum over k of left(a, i, k)·b(k, j); `left` reads a's item as the
// product under test sees it (itself, transposed, or conjugated and transposed).
template <class A, class B, class LeftItem>
Matrix<complex> plain_product(unsigned rows, unsigned inner, unsigned cols, const A& a, const B& b,
                              LeftItem left) {
    // The sums below add into d, so it must start at zero. The result shape comes from the caller,
    // not from a, because a transposed operand has its rows and columns exchanged.
    Matrix<complex> d(static_cast<int>(rows), static_cast<int>(cols), complex());
    for (unsigned i = 0; i < rows; ++i)
        for (unsigned j = 0; j < cols; ++j)
            for (unsigned k = 0; k < inner; ++k) d(i, j) += left(a, i, k) * item(b, k, j);
    return d;
}

// The ASSERT lines leave this function on a wrong shape, before the loops could index past the
// smaller matrix. They do not stop the calling test.
void expect_near(const Matrix<complex>& actual, const Matrix<complex>& expected) {
    ASSERT_EQ(actual.rows(), expected.rows());
    ASSERT_EQ(actual.cols(), expected.cols());
    for (unsigned i = 0; i < actual.rows(); ++i)
        for (unsigned j = 0; j < actual.cols(); ++j) {
            EXPECT_NEAR(actual(i, j).re, expected(i, j).re, kTolerance) << "item " << i << "," << j;
            EXPECT_NEAR(actual(i, j).im, expected(i, j).im, kTolerance) << "item " << i << "," << j;
        }
}

// The result is rows x cols and inner is the summed index. The left operand is rows x inner for
// multiply but inner x rows for the two transposed products.
struct Shape {
    unsigned rows, inner, cols;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Shape's namespace.
// Shape{5, 3, 2} prints as "5x3 by 3x2".
void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.rows << "x" << s.inner << " by " << s.inner << "x" << s.cols;
}

class ProductTest : public ::testing::TestWithParam<Shape> {
  protected:
    // GoogleTest builds a new fixture for each test and shape, so the sequence restarts from this
    // seed and the operands do not depend on which other tests ran.
    std::mt19937 rng_{20240611u};
};

// Up to 3 rows (complex by complex) or 3 columns of a (complex by real) take
// the direct path; the rest go through blocks of 16, with ragged last blocks.
INSTANTIATE_TEST_SUITE_P(DirectAndBlockedPaths, ProductTest,
                         ::testing::Values(Shape{1, 1, 1}, Shape{3, 4, 4}, Shape{5, 3, 2}, Shape{4, 4, 4},
                                           Shape{40, 40, 40}, Shape{17, 33, 18}),
                         tessaly::test::PrintedName());

TEST_P(ProductTest, ComplexByComplexIsThePlainSum) {
    const Shape s = GetParam();
    const Matrix<complex> a = random_complex(s.rows, s.inner, rng_),
                          b = random_complex(s.inner, s.cols, rng_);
    // Left undefined here, so multiply has to give the destination its shape itself; the tests
    // below start from a filled one.
    Matrix<complex> d;
    multiply(d, a, b);
    expect_near(d, plain_product(s.rows, s.inner, s.cols, a, b,
                                 [](const Matrix<complex>& m, unsigned i, unsigned k) { return m(i, k); }));
}

TEST_P(ProductTest, ComplexByRealIsThePlainSum) {
    const Shape s = GetParam();
    const Matrix<complex> a = random_complex(s.rows, s.inner, rng_);
    const Matrix<double> b = random_real(s.inner, s.cols, rng_);
    Matrix<complex> d = random_complex(s.rows, s.cols, rng_);  // stale items must not leak in
    multiply(d, a, b);
    expect_near(d, plain_product(s.rows, s.inner, s.cols, a, b,
                                 [](const Matrix<complex>& m, unsigned i, unsigned k) { return m(i, k); }));
}

// Here inner is the shared row count of a and b.
TEST_P(ProductTest, TransposeProductIsThePlainSum) {
    const Shape s = GetParam();
    // For Shape{5, 3, 2}, a is 3x5 and b is 3x2, so the transposed a times b is 5x2, the shape
    // already given to d.
    const Matrix<double> a = random_real(s.inner, s.rows, rng_);
    const Matrix<complex> b = random_complex(s.inner, s.cols, rng_);
    Matrix<complex> d = random_complex(s.rows, s.cols, rng_);
    transpose_multiply(d, a, b);
    expect_near(
        d, plain_product(s.rows, s.inner, s.cols, a, b,
                         [](const Matrix<double>& m, unsigned i, unsigned k) { return complex(m(k, i)); }));
}

TEST_P(ProductTest, ConjugateTransposeProductIsThePlainSum) {
    const Shape s = GetParam();
    const Matrix<complex> a = random_complex(s.inner, s.rows, rng_),
                          b = random_complex(s.inner, s.cols, rng_);
    Matrix<complex> d = random_complex(s.rows, s.cols, rng_);
    // The reader below swaps the indexes and conjugates, so a product that only transposed would
    // differ in the sign of a's imaginary parts.
    conj_transpose_multiply(d, a, b);
    expect_near(
        d, plain_product(s.rows, s.inner, s.cols, a, b,
                         [](const Matrix<complex>& m, unsigned i, unsigned k) { return conj(m(k, i)); }));
}

// Spin operators are real and mostly exact zeros; those operands take their
// own routes through the products and must still give the plain sums.
TEST_P(ProductTest, RealAndSparseOperandsGiveThePlainSum) {
    const Shape s = GetParam();
    Matrix<complex> real_valued = random_complex(s.rows, s.inner, rng_);
    // The matrix keeps its complex type while its values become real, so the general overload is
    // called with items that have no imaginary part.
    for (complex& z : real_valued) z.im = 0.0;
    const Matrix<double> b = random_real(s.inner, s.cols, rng_);
    Matrix<complex> d;
    multiply(d, real_valued, b);
    expect_near(d, plain_product(s.rows, s.inner, s.cols, real_valued, b,
                                 [](const Matrix<complex>& m, unsigned i, unsigned k) { return m(i, k); }));

    const Matrix<double> a = random_real(s.inner, s.rows, rng_);
    Matrix<complex> sparse = random_complex(s.inner, s.cols, rng_);
    // Keeps every third item in storage order. With 4 columns, row 0 keeps columns 0 and 3 and row
    // 1 keeps column 2; with 18 columns the pattern lines up, so whole columns become zero.
    for (unsigned k = 0; k < sparse.size(); ++k)
        if (k % 3 != 0) sparse.vector()[k] = complex();
    // Here d still holds the previous product in the right shape, so leftover sums would show up
    // as differences.
    transpose_multiply(d, a, sparse);
    expect_near(
        d, plain_product(s.rows, s.inner, s.cols, a, sparse,
                         [](const Matrix<double>& m, unsigned i, unsigned k) { return complex(m(k, i)); }));
}

TEST(ProductByHandTest, NotANumberReachesEveryItemItTouches) {
    Matrix<double> a(4, 4, 1.0);
    // In the transposed product a(2, 1) is a factor of row 1 of d only, in the term k = 2. Item
    // d(0, 0) uses column 0 of a and must stay exactly zero.
    a(2, 1) = std::nan("");
    Matrix<complex> zeros(4, 4, complex());
    Matrix<complex> d;
    transpose_multiply(d, a, zeros);  // NaN·0 is NaN: zeros of b may not be skipped
    EXPECT_TRUE(std::isnan(d(1, 0).re));
    EXPECT_EQ(d(0, 0), complex());

    Matrix<complex> real_valued(4, 4, complex(1.0));
    Matrix<double> b(4, 4, 0.0);
    // b(3, 2) enters column 2 of d. The real part of d(0, 2) is three terms 1·0 plus 1·infinity,
    // so it must be infinite and not NaN.
    b(3, 2) = std::numeric_limits<double>::infinity();
    multiply(d, real_valued, b);
    EXPECT_TRUE(std::isinf(d(0, 2).re));
}

TEST(ProductByHandTest, SmallProducts) {
    Matrix<complex> a(1, 2, complex());
    a(0, 0) = complex(1.0, 0.0);
    a(0, 1) = complex(0.0, 1.0);
    Matrix<complex> b(2, 1, complex());
    b(0, 0) = complex(0.0, 1.0);
    b(1, 0) = complex(1.0, 0.0);

    Matrix<complex> d;
    multiply(d, a, b);  // 1·i + i·1
    EXPECT_EQ(d(0, 0), complex(0.0, 2.0));
    // Both operands may be the same matrix; what is refused is a destination that is also an
    // operand. The result is the squared length of b's column, 1 + 1, with no imaginary part.
    conj_transpose_multiply(d, b, b);  // (-i)·i + 1·1
    EXPECT_EQ(d(0, 0), complex(2.0, 0.0));
}

// A destination with the right item count keeps its storage.
TEST(ProductByHandTest, DestinationIsReshapedInPlace) {
    std::mt19937 rng(7u);
    const Matrix<complex> a = random_complex(2, 4, rng), b = random_complex(4, 8, rng);
    // The 4x4 destination holds 16 items, as many as the 2x8 result, so only its shape has to
    // change.
    Matrix<complex> d = random_complex(4, 4, rng);
    const complex* storage = d.vector();
    multiply(d, a, b);
    EXPECT_EQ(d.vector(), storage);
    EXPECT_EQ(d.rows(), 2u);
    EXPECT_EQ(d.cols(), 8u);
}

TEST(ProductErrorTest, ChecksComeInTheirOrder) {
    std::mt19937 rng(11u);
    const Matrix<complex> c23 = random_complex(2, 3, rng), c44 = random_complex(4, 4, rng), undefined;
    const Matrix<double> r44 = random_real(4, 4, rng), r32 = random_real(3, 2, rng), r_undefined;
    // fresh stays undefined so the end of the test can tell whether a refused call shaped it. a
    // and b are writable copies, needed where an operand is also the destination.
    Matrix<complex> d = random_complex(4, 4, rng), fresh, a = c44, b = c44;
    const auto clash = [](const char* context) { return error<ArgumentClash>(context); };
    // Raised when the items of an undefined matrix are asked for, so the text names the accessor
    // and not the product.
    const auto unread = error<Undefined>("Matrix<T>::vector");
    // Calls that break two rules show the order. multiply(a, a, undefined) reports the clash
    // before the undefined b, while transpose_multiply with an undefined a reports that before the
    // clash with b. An undefined right operand gives Undefined when complex, but a 0x0 mismatch
    // when real. In the transposed products the row counts must agree, so 3x2 against 4x4 fails on
    // 3 and 4.
    const ErrorCase cases[] = {
        {"multiply shapes", [&] { multiply(fresh, c23, c44); },
         error<Mismatch>("multiply (2x3 matrix vs. 4x4)", "multiply")},
        {"multiply into a", [&] { multiply(a, a, b); }, clash("multiply")},
        {"multiply into b", [&] { multiply(b, a, b); }, clash("multiply")},
        {"multiply into a, b undefined", [&] { multiply(a, a, undefined); }, clash("multiply")},
        {"multiply a undefined", [&] { multiply(d, undefined, c23); }, unread},
        {"multiply b undefined", [&] { multiply(d, c44, undefined); }, unread},
        {"multiply both undefined", [&] { multiply(fresh, undefined, undefined); },
         error<InvalidParameter>("Matrix<T>::create: rows/cols cannot be <=0")},
        {"real multiply into a", [&] { multiply(a, a, r44); }, clash("multiply")},
        {"real multiply a undefined", [&] { multiply(d, undefined, r44); }, unread},
        {"real multiply b undefined", [&] { multiply(d, c44, r_undefined); },
         error<Mismatch>("multiply (4x4 matrix vs. 0x0)", "multiply")},
        {"transpose a undefined", [&] { transpose_multiply(b, r_undefined, b); },
         error<Undefined>("transpose_multiply")},
        {"transpose b undefined", [&] { transpose_multiply(d, r44, undefined); }, unread},
        {"transpose into b", [&] { transpose_multiply(b, r44, b); }, clash("transpose_multiply")},
        {"transpose shapes", [&] { transpose_multiply(d, r32, c44); },
         error<Mismatch>("transpose_multiply (3x2 matrix vs. 4x4)", "transpose_multiply")},
        {"conj a undefined", [&] { conj_transpose_multiply(b, undefined, b); },
         error<Undefined>("conj_transpose_multiply")},
        {"conj into a, b undefined", [&] { conj_transpose_multiply(a, a, undefined); },
         clash("conj_transpose_multiply")},
        {"conj b undefined", [&] { conj_transpose_multiply(d, c44, undefined); }, unread},
        {"conj into b", [&] { conj_transpose_multiply(b, c44, b); }, clash("conj_transpose_multiply")},
        {"conj shapes", [&] { conj_transpose_multiply(fresh, c23, c44); },
         error<Mismatch>("conj_transpose_multiply (2x3 matrix vs. 4x4)", "conj_transpose_multiply")},
    };
    // Taken before the loop because d is the destination of several refused calls, which must
    // leave its shape and items as they were.
    const Matrix<complex> d_before = d;
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(raises(c.op, c.expected));
    }
    // Neither a shape mismatch nor the refused 0x0 creation may leave the destination defined.
    EXPECT_FALSE(fresh.defined());
    expect_near(d, d_before);
}

}  // namespace
}  // namespace quorvex
