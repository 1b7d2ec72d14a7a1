/*
 * Checks that BaseList is a view over items stored elsewhere and that SmallList keeps its items
 * inside the object up to its buffer size. Plain arrays serve as storage, so writes through one
 * side can be seen on the other; bad sizes must raise the expected error.
 */
#include "quorvex/base/base_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "expect_error.h"
#include "quorvex/base/small_list.h"

namespace quorvex {
namespace {

using test::error;
using test::raises;

TEST(BaseListTest, CreatePointsAtItemsWithoutCopying) {
    double items[3] = {1.0, 2.0, 3.0};
    BaseList<double> view;
    view.create(3, items);
    // Written after create, so the 30 seen by back() shows that the view reads the array itself.
    items[2] = 30.0;
    EXPECT_EQ(view.size(), 3u);
    EXPECT_EQ(view.vector(), items);
    EXPECT_EQ(view.back(), 30.0);
    EXPECT_EQ(view(1), 2.0);

    EXPECT_TRUE(raises([&] { view.create(-1, items); }, error<InvalidParameter>("BaseList<T>::create")));
    // The refused create leaves the earlier view in place.
    EXPECT_EQ(view.size(), 3u);
}

TEST(BaseListTest, BackOfAnEmptyViewFails) {
    const BaseList<double> empty;
    EXPECT_TRUE(raises([&] { empty.back(); }, error<Failed>("BaseList<T>::back")));
}

TEST(BaseListTest, AssignmentCopiesItemsIntoTheViewsOwnStorage) {
    double mine[2] = {0.0, 0.0};
    double theirs[2] = {5.0, 6.0};
    double other[3] = {};
    BaseList<double> a(2, mine);
    const BaseList<double> b(2, theirs);
    a = b;
    EXPECT_EQ(a.vector(), mine);
    EXPECT_EQ(mine[0], 5.0);
    EXPECT_EQ(mine[1], 6.0);

    // Assignment cannot resize: three items do not fit a view of two.
    EXPECT_TRUE(raises([&] { a = BaseList<double>(3, other); }, error<Mismatch>("BaseList::=")));
}

// Up to N items live inside the object, beyond that on the heap.
TEST(SmallListTest, ItemsStayInsideUpToTheBufferSize) {
    struct Case {
        int n;
        bool heap;
    };
    for (const Case c : {Case{0, false}, Case{96, false}, Case{97, true}, Case{500, true}}) {
        SCOPED_TRACE(c.n);
        SmallList<double, 96> l(c.n);
        EXPECT_EQ(l.on_heap(), c.heap);
        for (int i = 0; i < c.n; ++i) l[static_cast<unsigned>(i)] = i;
        const BaseList<double> view = l.view();
        ASSERT_EQ(view.size(), static_cast<unsigned>(c.n));
        EXPECT_EQ(view.vector(), l.vector());
        // back() raises an error on an empty list, so size 0 is left out.
        if (c.n) {
            EXPECT_EQ(view.back(), c.n - 1);
        }
    }
}

}  // namespace
}  // namespace quorvex
