/*
 * Pins down how DynamicList<double> treats storage it owns and storage it merely views: when items
 * are copied, when a block is reused and which calls are refused. Tests compare vector() pointers
 * to tell sharing from copying, and use items_of to compare contents. Refused calls go through
 * raises, which checks kind, message and what() together. The last test turns to the number pools
 * and follows a block out of the cache and back.
 */
#include "quorvex/base/dynamic_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "expect_error.h"

namespace quorvex {
namespace {

using test::error;
using test::ErrorCase;
using test::raises;

// Mode that builds a view: the list then works in the caller's array and reports dynamic() as
// false.
constexpr int kView = -2;
// raises compares the whole text, so this has to match the library's string character for
// character.
constexpr const char* kBadAllocation = "Bad vector inititalise: list size<=0 or claim too small";

std::vector<double> items_of(const DynamicList<double>& l) {
    return {l.begin(), l.end()};
}

TEST(DynamicListTest, ModeMinusOneIsStoredAsZeroAndOthersUnchanged) {
    EXPECT_EQ(DynamicList<double>().mode(), 0);
    // A mode such as 5 is reported back as given, and the list still owns its items.
    EXPECT_EQ(DynamicList<double>(2, 1.0, 5).mode(), 5);
    EXPECT_TRUE(DynamicList<double>(2, 1.0, 5).dynamic());
}

TEST(DynamicListTest, ConstructionCopiesItemsUnlessAskedForAView) {
    double source[3] = {1.0, 2.0, 3.0};
    DynamicList<double> copy(3, source);
    DynamicList<double> view(3, source, kView);
    // Writing to the array after construction separates the two lists: the copy still reads 2.0,
    // the view reads 20.0.
    source[1] = 20.0;

    EXPECT_NE(copy.vector(), source);
    EXPECT_EQ(items_of(copy), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(view.vector(), source);
    EXPECT_EQ(items_of(view), (std::vector<double>{1.0, 20.0, 3.0}));
    EXPECT_FALSE(view.dynamic());
}

TEST(DynamicListTest, CopyTakesTheSourceModeUnlessGivenOne) {
    double storage[2] = {1.0, 2.0};
    const DynamicList<double> view(2, storage, kView);
    const DynamicList<double> owned(2, storage);

    // No mode is passed, so the source decides: copying a view gives another view of the same
    // array, while copying an owner gives a block of its own.
    const DynamicList<double> view_of_view(view);
    EXPECT_EQ(view_of_view.vector(), storage);
    EXPECT_FALSE(view_of_view.dynamic());

    const DynamicList<double> copy_of_owned(owned);
    EXPECT_NE(copy_of_owned.vector(), owned.vector());
    EXPECT_EQ(items_of(copy_of_owned), items_of(owned));

    // An explicit mode overrides the source's. This view borrows the block of owned, so owned has
    // to outlive it; being declared earlier, it is destroyed later.
    const DynamicList<double> view_of_owned(owned, kView);
    EXPECT_EQ(view_of_owned.vector(), owned.vector());
    const DynamicList<double> copy_of_view(view, 0);
    EXPECT_NE(copy_of_view.vector(), storage);
    EXPECT_EQ(items_of(copy_of_view), (std::vector<double>{1.0, 2.0}));
}

TEST(DynamicListTest, ViewLeavesItsItemsAloneWhenDestroyed) {
    // The vector frees this memory itself, so a view that released it as well would cause a double
    // free.
    std::vector<double> storage{4.0, 5.0};
    { DynamicList<double> view(2, storage.data(), kView); }
    EXPECT_EQ(storage, (std::vector<double>{4.0, 5.0}));
}

TEST(DynamicListTest, CreateKeepsTheStorageOnlyForTheSameSize) {
    DynamicList<double> l(4, 7.0);
    const double* before = l.vector();
    // An equal size without a fill value leaves both the block and its four 7.0 items alone.
    l.create(4);
    EXPECT_EQ(l.vector(), before);
    EXPECT_EQ(items_of(l), (std::vector<double>(4, 7.0)));

    l.create(4, 2.0);
    EXPECT_EQ(l.vector(), before);
    EXPECT_EQ(items_of(l), (std::vector<double>(4, 2.0)));

    const double source[6] = {1, 2, 3, 4, 5, 6};
    l.create(6, source);
    EXPECT_EQ(items_of(l), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // Just the size is checked: nothing is promised here about the items after a change of size
    // without a value.
    l.create(2);
    EXPECT_EQ(l.size(), 2u);
}

TEST(DynamicListTest, FailedCreateKeepsTheItems) {
    DynamicList<double> l(4, 3.0);
    const double* before = l.vector();
    // The size has to be refused before the old block is let go, or the pointer and the four items
    // would not outlive the exception.
    EXPECT_TRUE(raises([&] { l.create(0); }, error<InvalidParameter>(kBadAllocation)));
    EXPECT_EQ(l.vector(), before);
    EXPECT_EQ(items_of(l), (std::vector<double>(4, 3.0)));

    // create(0) is refused above, so kill is what takes an owner to size 0 and a null vector().
    l.kill();
    EXPECT_EQ(l.size(), 0u);
    EXPECT_EQ(l.vector(), nullptr);
}

TEST(DynamicListTest, ViewRefusingToResizeIsUnchanged) {
    double storage[3] = {1.0, 2.0, 3.0};
    DynamicList<double> view(3, storage, kView);
    // A view has no block of its own to replace. Plain create reports this as Failed, while the
    // forms with a value or a source array report Mismatch, as ErrorTexts shows.
    EXPECT_TRUE(
        raises([&] { view.create(5); }, error<Failed>("DynamicList<T>: cannot resize nondynamic object")));
    EXPECT_EQ(view.vector(), storage);
    EXPECT_EQ(view.size(), 3u);

    view.create(3, 9.0);  // same size: filled in place
    EXPECT_EQ(storage[2], 9.0);
}

TEST(DynamicListTest, AssignmentCopiesIntoTheDestinationOrEmptiesIt) {
    double storage[2] = {0.0, 0.0};
    DynamicList<double> view(2, storage, kView);
    const DynamicList<double> source(2, 6.0);
    // Assigning to a view of equal size writes through to the caller's array; the view is not
    // rebound to the source's block.
    view = source;
    EXPECT_EQ(view.vector(), storage);
    EXPECT_EQ(storage[1], 6.0);

    DynamicList<double> owned(3, 1.0);
    // Going through a reference keeps compilers from warning about self-assignment, which must
    // leave the items intact.
    const DynamicList<double>& same = owned;
    owned = same;
    EXPECT_EQ(items_of(owned), (std::vector<double>(3, 1.0)));
    owned = source;
    EXPECT_EQ(items_of(owned), (std::vector<double>(2, 6.0)));
    owned = DynamicList<double>();
    EXPECT_EQ(owned.vector(), nullptr);
}

TEST(DynamicListTest, SwapExchangesOwnedItemsAndFillsAViewFromAnOwner) {
    DynamicList<double> a(2, 1.0), b(3, 2.0);
    const double* a_items = a.vector();
    // Two owners trade blocks without copying items, which is why b ends up with a's old pointer.
    a.swap(b);
    EXPECT_EQ(b.vector(), a_items);
    EXPECT_EQ(items_of(a), (std::vector<double>(3, 2.0)));

    double storage[3] = {0.0, 0.0, 0.0};
    DynamicList<double> view(3, storage, kView);
    // After the first swap a holds three items, matching the view. A view cannot give its memory
    // away, so the items are copied into storage and a is left empty: the exchange runs one way.
    view.swap(a);
    EXPECT_EQ(view.vector(), storage);
    EXPECT_EQ(storage[0], 2.0);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.vector(), nullptr);
}

TEST(DynamicListTest, ErrorTexts) {
    double storage[3] = {1.0, 2.0, 3.0};
    const char* const empty_view = "DynamicList<T>(): cannot create empty nondynamic object";
    const char* const kill_view = "Can't explicitly kill non-dynamic objects";
    const ErrorCase cases[] = {
        {"empty view", [] { DynamicList<double> l(kView); }, error<Failed>(empty_view)},
        {"filled view", [] { DynamicList<double> l(3, 1.0, kView); }, error<Failed>(empty_view)},
        {"no items", [] { DynamicList<double> l(0, 1.0); }, error<InvalidParameter>(kBadAllocation)},
        {"negative copy", [&] { DynamicList<double> l(-1, storage); },
         error<InvalidParameter>(kBadAllocation)},
        {"view create value",
         [&] {
             DynamicList<double> v(3, storage, kView);
             v.create(2, 0.0);
         },
         error<Mismatch>("DynamicList::create")},
        {"view create copy",
         [&] {
             DynamicList<double> v(3, storage, kView);
             v.create(1, storage);
         },
         error<Mismatch>("DynamicList::create")},
        {"view kill",
         [&] {
             DynamicList<double> v(3, storage, kView);
             v.kill();
         },
         error<Failed>(kill_view)},
        {"owner takes view",
         [&] {
             DynamicList<double> v(3, storage, kView), owned(3, 0.0);
             // The sizes agree at 3, so the refusal comes from ownership alone: an owner cannot
             // take over memory that belongs to the caller.
             owned.swap(v);
         },
         error<Failed>("swap: cannot swap non-dynamic object into dynamic object")},
        {"view takes empty owner",
         [&] {
             DynamicList<double> v(3, storage, kView), owned;
             // Taking from an empty owner would mean emptying the view, so the error is the one
             // that kill gives.
             v.swap(owned);
         },
         error<Failed>(kill_view)},
        {"view takes other size",
         [&] {
             DynamicList<double> v(3, storage, kView), owned(2, 0.0);
             v.swap(owned);
         },
         error<Mismatch>("DynamicList::create")},
        {"view assigned other size",
         [&] {
             DynamicList<double> v(3, storage, kView);
             v = DynamicList<double>(4, 0.0);
         },
         error<Mismatch>("DynamicList::create")},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(raises(c.op, c.expected));
    }
    // Several refused calls carry the value 0.0, such as create(2, 0.0), so they have to fail
    // before writing the first item.
    EXPECT_EQ(storage[0], 1.0);
}

// double items come from the double pool in size x 8 byte blocks, complex
// items from the complex pool in size x 16 byte blocks.
template <class T, class Tag>
void expect_block_from_pool(std::size_t bytes) {
    { DynamicList<T> warm(5, T()); }
    // warm has already returned its block, so the pool holds at least one of this size. Without it
    // the count could not drop when the next list is built.
    const CachedAllocator& pool = SingletonHolder<Tag>::get(false);
    const std::size_t cached = pool.cached_blocks(bytes);
    ASSERT_GE(cached, 1u);
    {
        const DynamicList<T> l(5, T());
        // Taking the block lowers the count by one and the end of the scope restores it; a list
        // served by another pool would leave this count unchanged.
        EXPECT_EQ(pool.cached_blocks(bytes), cached - 1);
    }
    EXPECT_EQ(pool.cached_blocks(bytes), cached);
}

TEST(DynamicListTest, NumbersComeFromTheirOwnPool) {
#ifdef QUORVEX_POOL_PASSTHROUGH
    GTEST_SKIP() << "pools bypassed in this build";
#else
    // The lists have five items, so the blocks are 5 x 8 = 40 bytes for double and 5 x 16 = 80
    // bytes for complex.
    expect_block_from_pool<double, DoublePoolTag>(40);
    expect_block_from_pool<complex, ComplexPoolTag>(80);
#endif
}

}  // namespace
}  // namespace quorvex
