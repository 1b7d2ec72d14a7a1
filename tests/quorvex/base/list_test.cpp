/*
 * Tests List, which tracks its size apart from its capacity: when a call keeps the block, when it
 * moves the items to a new one and how large that one is. Strings and nested lists serve as items
 * too, because they own memory and so depend on proper construction, moving and destruction. The
 * last test builds a List from a replicator, which presents a source list repeated a number of
 * times.
 */
#include "quorvex/base/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_error.h"
#include "quorvex/base/replicator.h"

namespace quorvex {
namespace {

using test::error;
using test::ErrorCase;
using test::raises;

constexpr const char* kBadAllocation = "Bad vector inititalise: list size<=0 or claim too small";

template <class T>
std::vector<T> items_of(const List<T>& l) {
    return {l.begin(), l.end()};
}

struct GrowthCase {
    int capacity;  // a full list of this many items
    // Capacity expected after one more push_back.
    unsigned grown;
};

// Small lists jump to 32 items; larger ones grow by 1.6, truncated.
TEST(ListTest, PushBackOnAFullListGrowsByThePolicy) {
    // 10 * 1.6 = 16, 32 * 1.6 = 51.2 becomes 51, and 51 * 1.6 = 81.6 becomes 81. A full list of 8
    // still jumps to 32, so the policy changes somewhere between 8 and 10.
    const GrowthCase cases[] = {{0, 32}, {1, 32}, {8, 32}, {10, 16}, {32, 51}, {51, 81}};
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.capacity);
        List<int> l;
        // A fill constructor refuses size 0, so the empty case keeps the default list.
        if (c.capacity) l = List<int>(c.capacity, 7);
        ASSERT_EQ(l.capacity(), static_cast<unsigned>(c.capacity));
        l.push_back(1);
        EXPECT_EQ(l.capacity(), c.grown);
        ASSERT_EQ(l.size(), static_cast<unsigned>(c.capacity) + 1);
        EXPECT_EQ(l.back(), 1);
        // With capacity 0 there is no old item to look at, and the unsigned subtraction would wrap
        // around.
        if (c.capacity) {
            EXPECT_EQ(l[static_cast<unsigned>(c.capacity) - 1], 7);
        }
    }
}

// The pushed item lives in the storage that the growth releases.
TEST(ListTest, PushBackOfOwnItemSurvivesGrowth) {
    // Forty characters exceed the in-object buffer of the usual std::string implementations, so
    // the text lives on the heap and reading it after release would touch freed memory. Eight
    // items fill the list, which forces the push to reallocate.
    List<std::string> l(8, std::string(40, 'a'));
    l.push_back(l[0]);
    EXPECT_EQ(l.capacity(), 32u);
    EXPECT_EQ(l.back(), std::string(40, 'a'));
}

TEST(ListTest, CreateReplacesStorageOnlyBeyondTheCapacity) {
    List<double> l(10, 1.0);
    const double* storage = l.vector();
    l.create(5);
    EXPECT_EQ(l.size(), 5u);
    EXPECT_EQ(l.capacity(), 10u);
    EXPECT_EQ(l.vector(), storage);

    // 20 is beyond the capacity of 10, so the block is replaced. The new capacity is exactly the
    // request, without the spare room that push_back adds.
    l.create(20, 2.0);
    EXPECT_EQ(l.capacity(), 20u);
    EXPECT_EQ(items_of(l), std::vector<double>(20, 2.0));

    EXPECT_TRUE(raises([&] { l.create(-1); }, error<InvalidParameter>(kBadAllocation)));
    // The bad size has to be refused before size, capacity or storage change.
    EXPECT_EQ(l.size(), 20u);
    EXPECT_EQ(l.capacity(), 20u);
}

TEST(ListTest, ResizeKeepsItemsZeroesNewOnesAndNeverShrinksStorage) {
    List<double> l;
    l.resize(3);
    EXPECT_EQ(items_of(l), std::vector<double>(3, 0.0));
    EXPECT_EQ(l.capacity(), 3u);
    // Size 0 is accepted and keeps the storage for later use; kill is what gives it back.
    l.resize(0);
    EXPECT_EQ(l.size(), 0u);
    EXPECT_EQ(l.capacity(), 3u);

    List<double> m{1.0, 2.0, 3.0};
    m.resize(5);
    EXPECT_EQ(items_of(m), (std::vector<double>{1.0, 2.0, 3.0, 0.0, 0.0}));
    EXPECT_EQ(m.capacity(), 5u);
    m.resize(2);
    EXPECT_EQ(items_of(m), (std::vector<double>{1.0, 2.0}));

    EXPECT_TRUE(raises([&] { m.resize(-1); }, error<InvalidParameter>("List size cannot be negative")));
    EXPECT_EQ(m.size(), 2u);
}

TEST(ListTest, ReserveGrowsToExactlyTheRequestAndKeepsTheItems) {
    List<int> l{4, 5, 6};
    const int* storage = l.vector();
    // A request below the present capacity of 3 is ignored and does not shrink the storage.
    l.reserve(2);
    EXPECT_EQ(l.vector(), storage);
    l.reserve(40);
    EXPECT_EQ(l.capacity(), 40u);
    EXPECT_EQ(items_of(l), (std::vector<int>{4, 5, 6}));
}

// Lists of lists move their items when they grow and destroy them when done.
TEST(ListTest, ItemsOfClassTypeSurviveGrowthAndShrinking) {
    List<List<int>> outer;
    // Item i holds i + 1 copies of i, so its size and its value both identify it after a move. The
    // first push gives capacity 32, and the 33rd raises it to 51, which is enough for 40.
    for (int i = 0; i < 40; ++i) outer.push_back(List<int>(i + 1, i));
    ASSERT_EQ(outer.size(), 40u);
    EXPECT_EQ(outer.capacity(), 51u);
    for (unsigned i = 0; i < outer.size(); ++i) {
        ASSERT_EQ(outer[i].size(), i + 1);
        EXPECT_EQ(outer[i].back(), static_cast<int>(i));
    }
    outer.pop_back();
    outer.resize(3);
    EXPECT_EQ(outer[2].size(), 3u);
    // Slot 4 held a list of five items before the shrink. Growing again must build a new empty
    // list there and not bring the old one back.
    outer.resize(5);
    EXPECT_EQ(outer[4].size(), 0u);
}

TEST(ListTest, CopyHasCapacityOfTheSourceSize) {
    List<int> source{1, 2, 3};
    // Reserved room is not copied: the source has capacity 32 but three items, so the copy gets
    // capacity 3.
    source.reserve(32);
    const List<int> copy(source);
    EXPECT_EQ(copy.capacity(), 3u);
    EXPECT_EQ(items_of(copy), items_of(source));
    const List<int> empty;
    EXPECT_EQ(List<int>(empty).capacity(), 0u);
}

TEST(ListTest, KillReleasesEverything) {
    List<int> l(5, 1);
    l.kill();
    EXPECT_EQ(l.size(), 0u);
    EXPECT_EQ(l.capacity(), 0u);
    EXPECT_EQ(l.vector(), nullptr);
}

TEST(ListTest, ErrorTexts) {
    const char* const empty_view = "DynamicList<T>(): cannot create empty nondynamic object";
    const int items[2] = {1, 2};
    // A List has to be able to replace its storage, so mode -2, which makes a view in DynamicList,
    // is refused in the constructor forms tried here. As a lone argument, -2 is read as a mode and
    // not as a size.
    const ErrorCase cases[] = {
        {"empty view", [] { List<int> l(-2); }, error<Failed>(empty_view)},
        {"filled view", [] { List<int> l(3, 1, -2); }, error<Failed>(empty_view)},
        {"copied view", [&] { List<int> l(2, items, -2); }, error<Failed>(empty_view)},
        {"no items", [] { List<int> l(0, 1); }, error<InvalidParameter>(kBadAllocation)},
        {"copy as view",
         [] {
             const List<int> source{1, 2};
             // Copying from another List with the view mode has its own message, unlike the three
             // forms above.
             List<int> l(source, -2);
         },
         error<Failed>("Can't create create dynamic object from non-dynamic or vice versa; use reference!")},
        {"pop empty", [] { List<int>().pop_back(); }, error<Failed>("List<T>::pop_back")},
        {"back empty", [] { List<int>().back(); }, error<Failed>("BaseList<T>::back")},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(raises(c.op, c.expected));
    }
}

TEST(ReplicatorTest, RepeatsTheSourceCountTimes) {
    const List<int> source{1, 2, 3};
    const replicator<int> twice(source, 2);
    EXPECT_EQ(twice.size(), 6u);
    // The replicator knows its total of 3 * 2 = 6 items, so the List is built with exactly that
    // capacity and no growth steps.
    const List<int> l(twice);
    EXPECT_EQ(items_of(l), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(l.capacity(), 6u);

    // A zero count is refused as soon as the replicator is built, before a List can be made from
    // it.
    EXPECT_TRUE(
        raises([&] { replicator<int>(source, 0); }, error<InvalidParameter>("replicator: zero count")));
}

}  // namespace
}  // namespace quorvex
