// The process-wide pools at program exit: storage released by an object that
// is destroyed after its pool has been killed must be ignored: neither cached
// into freed buckets, nor handed back to the system, nor reported. It needs
// the order of exit-time destruction of a real process, so it runs in a
// freshly started copy of this program.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "quorvex/base/cached_allocator.h"
#include "quorvex/base/matrix.h"

namespace quorvex {
namespace {

#ifndef QUORVEX_POOL_PASSTHROUGH
constexpr int kOrder = 4;  // a 4 x 4 double matrix: 128 bytes, a cached size
constexpr std::size_t kBlockBytes = kOrder * kOrder * sizeof(double);

// Constructed (empty) before the pool exists, so destroyed after the pool's
// exit-time kill, which was registered later. Exit codes tell what it found.
struct LateOwner {
    Matrix<double> storage;
    ~LateOwner() {
        CachedAllocator& pool = SingletonHolder<DoublePoolTag>::get(true);
        if (!pool.dead()) std::_Exit(3);
        const void* block = storage.vector();
        storage.kill();  // the release into the dead pool
        if (pool.cached_blocks(kBlockBytes) != 0) std::_Exit(4);
        // A block handed back to the system would be the next one of its size
        // (the allocator reuses the last freed first); one kept never can be.
        if (::operator new(kBlockBytes) == block) std::_Exit(5);
        std::fputs("late release done\n", stderr);
    }
};

void releaseAfterThePoolIsGone() {
    if (SingletonHolder<DoublePoolTag>::exists()) std::_Exit(2);
    static LateOwner owner;
    owner.storage.create(kOrder, kOrder, 1.0);  // creates the pool: its kill is registered now
    std::exit(0);
}
#endif

TEST(CachedAllocatorExitDeathTest, ReleaseAfterThePoolIsKilledIsIgnored) {
#ifdef QUORVEX_POOL_PASSTHROUGH
    GTEST_SKIP() << "pools bypassed in this build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A release that reached for a missing pool would throw out of a
    // destructor during exit, which aborts: exit code 0 and the owner's last
    // word mean the release was quietly dropped.
    EXPECT_EXIT(releaseAfterThePoolIsGone(), ::testing::ExitedWithCode(0), "late release done");
#endif
}

}  // namespace
}  // namespace quorvex
