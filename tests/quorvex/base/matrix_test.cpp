/*
 * Checks how Matrix<T> stores, reshapes, copies and combines its items, and which error each
 * refused call raises. The typed tests run once for double and once for complex: they fill a
 * matrix with 1, 2, 3, ..., apply one operation, then flatten the result into a std::vector so
 * that a single expectation covers the items. Error tests put closures and expected exceptions in
 * a table and pass each pair to raises; several then check that the operands kept their items. The
 * last tests cover fills, traces and diagonals for one item type.
 */
#include "quorvex/base/matrix.h"

#include <gtest/gtest.h>

#include <vector>

#include "expect_error.h"
#include "quorvex/base/list.h"

namespace quorvex {
namespace {

using test::error;
using test::ErrorCase;
using test::raises;

// The tests expect this same text from create, identity and diagonal_matrix, so a change to the
// message shows up in three places.
constexpr const char* kBadShape = "Matrix<T>::create: rows/cols cannot be <=0";

// Flattening drops the shape: a 2x3 and a 3x2 matrix with the same storage sequence give equal
// vectors, which is why tests check rows and cols separately.
template <class T>
std::vector<T> items_of(const Matrix<T>& m) {
    return {m.begin(), m.end()};
}

// Items 1, 2, 3, ... in storage order.
template <class T>
Matrix<T> counting(int rows, int cols) {
    // The double i + 1.0 converts to either item type; for complex it becomes the real part.
    // counting(2, 3) gives rows 1 2 3 and 4 5 6.
    Matrix<T> m;
    m.create(rows, cols);
    for (unsigned i = 0; i < m.size(); ++i) m.vector()[i] = T(i + 1.0);
    return m;
}

template <class T>
class MatrixTest : public ::testing::Test {};
using ItemTypes = ::testing::Types<double, complex>;
// This must stand before the first TYPED_TEST of the suite, because it supplies the types that
// TypeParam takes.
TYPED_TEST_SUITE(MatrixTest, ItemTypes);

TYPED_TEST(MatrixTest, ItemsAreStoredRowAfterRow) {
    const Matrix<TypeParam> m = counting<TypeParam>(2, 3);
    EXPECT_EQ(m.rows(), 2u);
    EXPECT_EQ(m.cols(), 3u);
    // Row-major storage puts m(1, 0) at index 1·3 + 0 = 3, whose item is 4. Column-major storage
    // would give 2 here and 5 on the next line.
    EXPECT_EQ(m(1, 0), TypeParam(4.0));
    EXPECT_EQ(m(0, 2), TypeParam(3.0));
    const BaseList<TypeParam> all = m.row();
    EXPECT_EQ(all.size(), 6u);
    // Equal addresses show that row() without an index is a view of the matrix's own storage, not
    // a copy.
    EXPECT_EQ(all.vector(), m.vector());
    EXPECT_FALSE(m.issquare());

    const Matrix<TypeParam> filled(2, 2, TypeParam(5.0));
    EXPECT_EQ(items_of(filled), std::vector<TypeParam>(4, TypeParam(5.0)));
    EXPECT_TRUE(filled.issquare());
}

TYPED_TEST(MatrixTest, CreateKeepsTheItemsWhenOnlyTheShapeChanges) {
    Matrix<TypeParam> m = counting<TypeParam>(3, 2);
    const std::vector<TypeParam> before = items_of(m);
    const TypeParam* storage = m.vector();
    // Both shapes hold six items, so storage and sequence stay while positions shift: m(1, 0) was
    // 3 in the 3x2 shape and is 4 in the 2x3 shape.
    m.create(2, 3);
    EXPECT_EQ(m.rows(), 2u);
    EXPECT_EQ(m.cols(), 3u);
    EXPECT_EQ(m.vector(), storage);
    EXPECT_EQ(items_of(m), before);

    // Going from six items to four changes the count, so nothing is expected of the old items; the
    // next call, with a fill value, must overwrite them even though the shape is already right.
    m.create(2, 2);
    EXPECT_EQ(m.size(), 4u);
    m.create(2, 2, TypeParam(-1.0));
    EXPECT_EQ(items_of(m), std::vector<TypeParam>(4, TypeParam(-1.0)));
}

TYPED_TEST(MatrixTest, BadShapesLeaveTheMatrixAlone) {
    Matrix<TypeParam> m = counting<TypeParam>(2, 2);
    // The closures share one m by reference, so a refused call that altered it would also fail the
    // checks of the cases after it.
    const ErrorCase cases[] = {
        {"no rows", [&] { m.create(0, 5); }, error<InvalidParameter>(kBadShape)},
        {"no columns", [&] { m.create(5, 0, TypeParam(1.0)); }, error<InvalidParameter>(kBadShape)},
        {"negative rows", [&] { m.create(-1, 3); }, error<InvalidParameter>(kBadShape)},
        {"empty identity", [&] { m.identity(0); }, error<InvalidParameter>(kBadShape)},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(raises(c.op, c.expected));
        EXPECT_EQ(m.rows(), 2u);
        EXPECT_EQ(items_of(m), items_of(counting<TypeParam>(2, 2)));
    }
}

TYPED_TEST(MatrixTest, ConstructionFailsAsTheListConstructionDoes) {
    // With zero rows the filling constructor reports the list's message, not the kBadShape text
    // that create gives. The second case has a good shape and fails because of its fourth
    // argument.
    const ErrorCase cases[] = {
        {"no rows", [] { Matrix<TypeParam> m(0, 5, TypeParam(1.0)); },
         error<InvalidParameter>("Bad vector inititalise: list size<=0 or claim too small")},
        {"view", [] { Matrix<TypeParam> m(2, 2, TypeParam(1.0), -2); },
         error<Failed>("DynamicList<T>(): cannot create empty nondynamic object")},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(raises(c.op, c.expected));
    }
}

TYPED_TEST(MatrixTest, IdentityHasOnesOnTheDiagonalOnly) {
    // Starting from ten nonzero items shows that identity replaces both the old shape and the old
    // items.
    Matrix<TypeParam> m = counting<TypeParam>(2, 5);
    m.identity(3);
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j) EXPECT_EQ(m(i, j), TypeParam(i == j ? 1.0 : 0.0)) << i << "," << j;
}

// The shape of an undefined matrix can be read and is 0x0, but asking for its items or for
// squareness throws. Functions that test squareness first therefore report "issquare" for
// undefined operands.
TYPED_TEST(MatrixTest, UndefinedMatrixRefusesToHandOutItems) {
    const Matrix<TypeParam> m;
    EXPECT_FALSE(m.defined());
    EXPECT_EQ(m.rows(), 0u);
    EXPECT_EQ(m.cols(), 0u);
    EXPECT_TRUE(raises([&] { m.row(); }, error<Undefined>("Matrix<T>::row")));
    EXPECT_TRUE(raises([&] { m.vector(); }, error<Undefined>("Matrix<T>::vector")));
    EXPECT_TRUE(raises([&] { m.issquare(); }, error<Undefined>("issquare")));
}

TYPED_TEST(MatrixTest, AssignmentCopiesItemsAndShape) {
    const Matrix<TypeParam> source = counting<TypeParam>(2, 3);
    // Source and target both hold six items but differ in shape, so copying the items alone would
    // not pass.
    Matrix<TypeParam> m = counting<TypeParam>(3, 2);
    m = source;
    EXPECT_EQ(m.rows(), 2u);
    EXPECT_NE(m.vector(), source.vector());
    EXPECT_EQ(items_of(m), items_of(source));

    // Assigning an undefined matrix is no error: the target becomes undefined and its shape
    // returns to 0x0.
    m = Matrix<TypeParam>();
    EXPECT_FALSE(m.defined());
    EXPECT_EQ(m.rows(), 0u);
    EXPECT_EQ(m.cols(), 0u);
}

TYPED_TEST(MatrixTest, SwapExchangesItemsAndShapes) {
    Matrix<TypeParam> a = counting<TypeParam>(1, 2);
    Matrix<TypeParam> b = counting<TypeParam>(3, 1);
    const TypeParam* a_items = a.vector();
    a.swap(b);
    // The address moves from a to b, so swap exchanges storage rather than copying items, and the
    // shape must travel with it.
    EXPECT_EQ(b.vector(), a_items);
    EXPECT_EQ(b.rows(), 1u);
    EXPECT_EQ(b.cols(), 2u);
    EXPECT_EQ(a.rows(), 3u);
    EXPECT_EQ(a.cols(), 1u);
}

TYPED_TEST(MatrixTest, AddingIntoAnUndefinedMatrixCopies) {
    const Matrix<TypeParam> b = counting<TypeParam>(2, 2);
    Matrix<TypeParam> a;
    // An undefined left side counts as zero for +=, so sums can start from a default-constructed
    // matrix. An undefined right side is accepted only when the left side is undefined too.
    a += b;
    EXPECT_EQ(items_of(a), items_of(b));
    a += b;
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ(items_of(a), (std::vector<TypeParam>{2.0, 4.0, 6.0, 8.0}));

    Matrix<TypeParam> stays_undefined;
    stays_undefined += Matrix<TypeParam>();
    EXPECT_FALSE(stays_undefined.defined());
}

TYPED_TEST(MatrixTest, MultiplyAddScalesTheSource) {
    const Matrix<TypeParam> b = counting<TypeParam>(2, 2);
    Matrix<TypeParam> a;
    mla(a, 0.5, b);
    EXPECT_EQ(items_of(a), (std::vector<TypeParam>{0.5, 1.0, 1.5, 2.0}));
    // Adds −2·b to what is there: 0.5 − 2 = −1.5 and 2 − 8 = −6. These values are exact in binary,
    // so EXPECT_EQ is enough.
    mla(a, -2.0, b);
    EXPECT_EQ(items_of(a), (std::vector<TypeParam>{-1.5, -3.0, -4.5, -6.0}));

    a *= -2.0;
    EXPECT_EQ(items_of(a), (std::vector<TypeParam>{3.0, 6.0, 9.0, 12.0}));
    Matrix<TypeParam> undefined;
    undefined *= 3.0;
    EXPECT_FALSE(undefined.defined());
}

TYPED_TEST(MatrixTest, ElementWiseErrorTexts) {
    const Matrix<TypeParam> two = counting<TypeParam>(2, 2), three = counting<TypeParam>(3, 3), undefined;
    Matrix<TypeParam> a = two;
    // An undefined source gives Mismatch for += but Undefined for mla. Filling by assignment needs
    // a shape already set, so it fails on a new matrix.
    const ErrorCase cases[] = {
        {"add other shape", [&] { a += three; }, error<Mismatch>("add_ip<N,N>")},
        {"add undefined", [&] { a += undefined; }, error<Mismatch>("add_ip<N,N>")},
        {"mla other shape", [&] { mla(a, 1.0, three); }, error<Mismatch>("Mla<N,0,N>")},
        {"mla undefined", [&] { mla(a, 1.0, undefined); }, error<Undefined>("Mla<N,0,N>")},
        {"fill undefined",
         [] {
             Matrix<TypeParam> m;
             m = 1.0;
         },
         error<Undefined>("assign<N,0>")},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(raises(c.op, c.expected));
        EXPECT_EQ(items_of(a), items_of(two));
    }
}

TEST(ComplexMatrixTest, FillSetsTheRealPart) {
    // The nonzero imaginary parts are there to show that assigning a real number clears them.
    Matrix<complex> m(2, 3, complex(1.0, 1.0));
    m = -2.5;
    EXPECT_EQ(items_of(m), std::vector<complex>(6, complex(-2.5, 0.0)));
}

TEST(ComplexMatrixTest, DiagonalMatrixFromAList) {
    const List<double> l{1.0, -2.0, 3.0};
    const Matrix<complex> d = diagonal_matrix(l);
    ASSERT_EQ(d.rows(), 3u);
    ASSERT_EQ(d.cols(), 3u);
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j) EXPECT_EQ(d(i, j), complex(i == j ? l(i) : 0.0)) << i << "," << j;

    EXPECT_TRUE(raises([] { diagonal_matrix(List<double>()); }, error<InvalidParameter>(kBadShape)));
}

TEST(RealMatrixTest, TraceAndDiagonalAddition) {
    Matrix<double> m = counting<double>(3, 3);
    // The diagonal of the 3x3 counting matrix sits at storage indexes 0, 4 and 8; adding 10, 20
    // and 30 there gives 11, 25 and 39.
    EXPECT_EQ(trace(m), 1.0 + 5.0 + 9.0);
    add_to_diagonal(m, List<double>{10.0, 20.0, 30.0});
    EXPECT_EQ(items_of(m), (std::vector<double>{11, 2, 3, 4, 25, 6, 7, 8, 39}));
}

TEST(RealMatrixTest, TraceAndDiagonalErrorTexts) {
    const Matrix<double> undefined, wide = counting<double>(2, 3);
    Matrix<double> square = counting<double>(2, 2);
    const List<double> one{1.0};
    // Several cases break two rules at once and so fix the order of checks: undefined comes before
    // not square, and not square before a wrong list length.
    const ErrorCase cases[] = {
        {"trace undefined", [&] { trace(undefined); }, error<Undefined>("issquare")},
        {"trace not square", [&] { trace(wide); }, error<NotSquare>("trace")},
        {"diagonal of undefined",
         [&] {
             Matrix<double> m;
             add_to_diagonal(m, one);
         },
         error<Undefined>("issquare")},
        {"diagonal not square",
         [&] {
             Matrix<double> m = wide;
             add_to_diagonal(m, one);
         },
         error<NotSquare>("diagop")},
        {"diagonal list size", [&] { add_to_diagonal(square, one); }, error<Mismatch>("diagop")},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(raises(c.op, c.expected));
    }
    EXPECT_EQ(items_of(square), items_of(counting<double>(2, 2)));
}

}  // namespace
}  // namespace quorvex
