/*
 * Exercises element-wise list operations: product, scaling, scaled copy, fill and multiply-add.
 * The destination is either a List, which can take on a new size, or a BaseList laid over existing
 * memory, which cannot. The error table shows how that difference, and empty operands, decide
 * which exception is raised.
 */
#include "quorvex/base/list_ops.h"

#include <gtest/gtest.h>

#include <vector>

#include "expect_error.h"

namespace quorvex {
namespace {

using test::error;
using test::ErrorCase;
using test::raises;

std::vector<double> items_of(const BaseList<double>& l) {
    return {l.begin(), l.end()};
}

TEST(ListOpsTest, ElementWiseProductMultipliesItemByItem) {
    List<double> a{1.0, -2.0, 3.0, 4.0, 5.0};
    const List<double> b{2.0, 2.0, 0.5, -1.0, 0.0};
    a *= b;
    EXPECT_EQ(items_of(a), (std::vector<double>{2.0, -4.0, 1.5, -4.0, 0.0}));

    // The same list may be both source and destination when the sizes agree, since each result
    // depends on one position alone.
    a *= a;  // squares every item
    EXPECT_EQ(items_of(a), (std::vector<double>{4.0, 16.0, 2.25, 16.0, 0.0}));
}

TEST(ListOpsTest, ElementWiseProductIntoAnEmptyListCopies) {
    List<double> a;
    const List<double> b{1.5, 2.5};
    // An empty destination takes over b's values in storage of its own, where a non-empty one of
    // another size is refused.
    a *= b;
    EXPECT_EQ(items_of(a), items_of(b));
    EXPECT_NE(a.vector(), b.vector());
}

TEST(ListOpsTest, ScaledCopyResizesTheDestination) {
    List<double> a{9.0};
    const List<double> b{1.0, 2.0, 3.0};
    assign_scaled(a, -2.0, b);
    EXPECT_EQ(items_of(a), (std::vector<double>{-2.0, -4.0, -6.0}));

    // The view lies over a's storage, so scaling it shows up in a.
    BaseList<double> view(static_cast<int>(a.size()), a.vector());
    view *= 0.5;
    EXPECT_EQ(items_of(a), (std::vector<double>{-1.0, -2.0, -3.0}));

    // A scalar fills the list at its present size of 3; an empty list has nothing to fill and
    // raises Undefined.
    a = 7.0;
    EXPECT_EQ(items_of(a), std::vector<double>(3, 7.0));
}

TEST(ListOpsTest, MultiplyAddIntoAView) {
    double target[3] = {1.0, 1.0, 1.0};
    BaseList<double> a(3, target);
    const List<double> b{1.0, 2.0, 4.0};
    // Adds 0.5 * b to what is there: the last item becomes 1 + 0.5 * 4 = 3.
    mla(a, 0.5, b);
    EXPECT_EQ(items_of(a), (std::vector<double>{1.5, 2.0, 3.0}));

    BaseList<double> empty;
    // Two empty sides are accepted and do nothing, while one empty side is an error.
    mla(empty, 2.0, BaseList<double>());
    EXPECT_EQ(empty.size(), 0u);
}

TEST(ListOpsTest, ErrorTexts) {
    double three[3] = {1.0, 2.0, 3.0};
    double four[4] = {1.0, 2.0, 3.0, 4.0};
    const ErrorCase cases[] = {
        {"product into a list sharing the source",
         [&] {
             List<double> a{1.0, 2.0};
             a.resize(0);  // empty, but the storage stays
             // An empty destination would copy its source, but this source lies in the
             // destination's own kept storage, hence the clash.
             a *= BaseList<double>(2, a.vector());
         },
         error<ArgumentClash>("duplicate_structure<1,1>")},
        {"product of other size",
         [&] {
             List<double> a{1.0, 2.0};
             a *= BaseList<double>(3, three);
         },
         error<Mismatch>("Apply_ip2")},
        {"fill empty",
         [] {
             List<double> a;
             a = 1.0;
         },
         error<Undefined>("assign<N,0>")},
        {"mla into empty view",
         [&] {
             BaseList<double> a;
             // The destination would first have to grow to 4 items, so the message comes from the
             // resize and not from the multiply-add.
             mla(a, 1.0, BaseList<double>(4, four));
         },
         error<Mismatch>("Cannot resize BaseList<T>")},
        {"mla of empty source",
         [&] {
             BaseList<double> a(3, three);
             mla(a, 1.0, BaseList<double>());
         },
         error<Undefined>("Mla<N,0,N>")},
        {"mla of other size",
         [&] {
             BaseList<double> a(3, three);
             mla(a, 1.0, BaseList<double>(4, four));
         },
         error<Mismatch>("Mla<N,0,N>")},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(raises(c.op, c.expected));
    }
    // The refused calls on this array must fail before their first write.
    EXPECT_EQ(std::vector<double>(three, three + 3), (std::vector<double>{1.0, 2.0, 3.0}));
}

}  // namespace
}  // namespace quorvex
