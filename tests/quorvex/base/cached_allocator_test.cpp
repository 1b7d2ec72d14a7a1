#include "quorvex/base/cached_allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "expect_error.h"
#include "quorvex/base/exceptions.h"
#include "quorvex/base/matrix.h"

namespace quorvex {
namespace {

using test::error;
using test::raises;

TEST(CachedAllocatorTest, ReleasedBlocksComeBackLastReleasedFirst) {
    CachedAllocator pool;
    void* first = pool.allocate(4096);
    void* second = pool.allocate(4096);
    pool.release(first, 4096);
    pool.release(second, 4096);
    EXPECT_EQ(pool.cached_blocks(4096), 2u);
    void* again_second = pool.allocate(4096);
    void* again_first = pool.allocate(4096);
    EXPECT_EQ(again_second, second);
    EXPECT_EQ(again_first, first);
    pool.release(again_first, 4096);
    pool.release(again_second, 4096);
}

TEST(CachedAllocatorTest, BlocksAboveTheMaximumAreNeverCached) {
    CachedAllocator pool;
    pool.release(pool.allocate(4097), 4097);
    EXPECT_EQ(pool.cached_blocks(4097), 0u);
}

// New sizes are inserted between old ones; each size must still find its own
// blocks, whichever bucket the hints last pointed at.
TEST(CachedAllocatorTest, EachSizeKeepsItsOwnBlocks) {
    const std::size_t sizes[] = {64, 16, 32, 48, 8, 4096};
    CachedAllocator pool;
    std::vector<void*> blocks;
    for (std::size_t bytes : sizes) blocks.push_back(pool.allocate(bytes));
    for (std::size_t i : {2, 0, 5, 1, 4, 3}) pool.release(blocks[i], sizes[i]);
    for (std::size_t i : {4, 0, 3, 5, 1, 2}) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_EQ(pool.cached_blocks(sizes[i]), 1u);
        EXPECT_EQ(pool.allocate(sizes[i]), blocks[i]);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) pool.release(blocks[i], sizes[i]);
}

struct LimitCase {
    int max_block_kb, cache_limit_kb;
    std::size_t bytes;
    std::size_t bucket_capacity;  // cache limit / block size
};

// Releases one block more than the bucket holds: the last goes to the system.
TEST(CachedAllocatorTest, BucketHoldsAtMostTheCacheLimit) {
    const LimitCase cases[] = {
        {4, 128, 16, 8192},
        {4, 128, 4096, 32},
        {4, 128, 24, 5461},
        {1, 2, 1024, 2},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        CachedAllocator pool(c.max_block_kb, c.cache_limit_kb);
        EXPECT_EQ(pool.max_block(), static_cast<unsigned>(c.max_block_kb) * 1024);
        EXPECT_EQ(pool.cache_limit(), static_cast<unsigned>(c.cache_limit_kb) * 1024);
        std::vector<void*> blocks(c.bucket_capacity + 1);
        for (void*& p : blocks) p = pool.allocate(c.bytes);
        for (std::size_t i = 0; i < c.bucket_capacity; ++i) pool.release(blocks[i], c.bytes);
        EXPECT_EQ(pool.cached_blocks(c.bytes), c.bucket_capacity);
        pool.release(blocks.back(), c.bytes);
        EXPECT_EQ(pool.cached_blocks(c.bytes), c.bucket_capacity);
    }
}

TEST(CachedAllocatorTest, BadCacheLimits) {
    for (const auto& limits : {std::make_pair(8, 4), std::make_pair(0, -1), std::make_pair(-2, -1)}) {
        SCOPED_TRACE(limits.first);
        EXPECT_TRUE(raises([&] { CachedAllocator pool(limits.first, limits.second); },
                           error<InvalidParameter>("CachedAllocator: bad cache limits")));
    }
    const CachedAllocator equal_limits(4, 4);
    EXPECT_EQ(equal_limits.cache_limit(), 4096u);
}

// After the kill at exit a late release must neither touch the freed buckets
// nor fail; the block is deliberately not handed back.
TEST(CachedAllocatorTest, ReleaseIntoAKilledAllocatorDoesNothing) {
    CachedAllocator pool;
    void* kept = pool.allocate(64);
    pool.release(pool.allocate(64), 64);
    pool.kill();
    EXPECT_TRUE(pool.dead());
    EXPECT_EQ(pool.cached_blocks(64), 0u);
    pool.release(kept, 64);
    EXPECT_EQ(pool.cached_blocks(64), 0u);
    ::operator delete(kept);
}

TEST(CachedAllocatorTest, EqualSizedMatricesShareStorageThroughTheGlobalPool) {
#ifdef QUORVEX_POOL_PASSTHROUGH
    GTEST_SKIP() << "pools bypassed in this build";
#else
    const complex* first;
    const complex* second;
    {
        const Matrix<complex> a(16, 16, complex()), b(16, 16, complex());
        first = a.vector();
        second = b.vector();
    }  // b is released first, then a
    const Matrix<complex> c(16, 16, complex()), d(16, 16, complex());
    EXPECT_EQ(c.vector(), first);
    EXPECT_EQ(d.vector(), second);
#endif
}

// A release that finds no pool at all. It needs a process in which nothing
// has allocated yet, so it runs in a freshly started copy of this program.
TEST(SingletonHolderDeathTest, ReleaseWithoutAPoolReportsADeadHolder) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto release_without_pool = [] {
        if (SingletonHolder<ComplexPoolTag>::exists()) std::_Exit(2);
        try {
            SingletonHolder<ComplexPoolTag>::get(true);
        } catch (const InternalError& e) {
            std::_Exit(e.message == "This shouldn't happen!:2" ? 3 : 4);
        }
        std::_Exit(5);
    };
    EXPECT_EXIT(release_without_pool(), ::testing::ExitedWithCode(3), "Dead SingletonHolder detected");
}

}  // namespace
}  // namespace quorvex
