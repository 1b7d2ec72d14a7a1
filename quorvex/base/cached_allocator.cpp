/*
 * Hands out blocks of up to max_block_ bytes from stacks of returned ones, one Bucket for each
 * exact size, and passes larger requests straight to operator new. A block must come back through
 * release() with the size it was asked for, since that size decides which bucket, or the system,
 * takes it. SingletonHolder makes one allocator for each tag and has kill() run at exit.
 * pool_allocate() and pool_release() choose the pool and hold a single mutex while they use it.
 */
#include "quorvex/base/cached_allocator.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <new>

#include "quorvex/base/exceptions.h"

namespace quorvex {

CachedAllocator::CachedAllocator(int max_block_kb, int cache_limit_kb) {
    // With the largest block no bigger than the limit, each bucket has room for at least one
    // block: the default 4 and 128 become 4096 and 131072 bytes, so 32 blocks of the largest size.
    if (max_block_kb > cache_limit_kb || cache_limit_kb < 0)
        throw InvalidParameter("CachedAllocator: bad cache limits");
    max_block_ = static_cast<unsigned>(max_block_kb) << 10;
    cache_limit_ = static_cast<unsigned>(cache_limit_kb) << 10;
}

CachedAllocator::~CachedAllocator() {
    kill();
}

void CachedAllocator::kill() {
    dead_ = true;
    for (Bucket*& bucket : buckets_) {
        while (!bucket->free_blocks.empty()) {
            ::operator delete(bucket->free_blocks.back());
            bucket->free_blocks.pop_back();
        }
        delete bucket;
        bucket = nullptr;
    }
    buckets_.clear();
    buckets_.shrink_to_fit();
    last_alloc_ = last_release_ = nullptr;
}

CachedAllocator::Bucket* CachedAllocator::find_bucket(Bucket* hint, std::size_t bytes, bool make) {
    if (hint && hint->block_size == bytes) return hint;
    auto pos = std::lower_bound(buckets_.begin(), buckets_.end(), bytes,
                                [](const Bucket* b, std::size_t n) { return b->block_size < n; });
    if (pos != buckets_.end() && (*pos)->block_size == bytes) return *pos;
    if (!make) return nullptr;
    // `bytes` must not be zero, as it divides. The limit holds for each size, not for the whole
    // pool: 1024-byte blocks stack up to 128 by default. Reserving that room now means push_back
    // in release() never allocates, which matters because lists release from their destructors.
    auto* bucket = new Bucket{static_cast<unsigned>(bytes), {}, static_cast<unsigned>(cache_limit_ / bytes)};
    bucket->free_blocks.reserve(bucket->stack_limit);
    buckets_.insert(pos, bucket);
    // The hints are only a first guess, since find_bucket() compares the size, so any live bucket
    // will do. They point at the Bucket itself, and growing buckets_ does not upset them.
    last_alloc_ = bucket;
    last_release_ = buckets_.front();
    return bucket;
}

void* CachedAllocator::allocate(std::size_t bytes) {
    if (bytes > max_block_) return ::operator new(bytes);
    Bucket* bucket = find_bucket(last_alloc_, bytes, true);
    last_alloc_ = bucket;
    if (!bucket->free_blocks.empty()) {
        void* block = bucket->free_blocks.back();
        bucket->free_blocks.pop_back();
        return block;
    }
    return ::operator new(bucket->block_size);
}

void CachedAllocator::release(void* block, std::size_t bytes) {
    if (dead_) return;
    if (bytes > max_block_) {
        ::operator delete(block);
        return;
    }
    Bucket* bucket = find_bucket(last_release_, bytes, false);
    // A block of a cached size always came through allocate(), which made its
    // bucket; one that did not is simply handed back to the system.
    if (!bucket) {
        ::operator delete(block);
        return;
    }
    last_release_ = bucket;
    if (bucket->free_blocks.size() >= bucket->stack_limit)
        ::operator delete(block);
    else
        bucket->free_blocks.push_back(block);
}

std::size_t CachedAllocator::cached_blocks(std::size_t bytes) const {
    for (const Bucket* b : buckets_)
        if (b->block_size == bytes) return b->free_blocks.size();
    return 0;
}

template <class Tag>
CachedAllocator* SingletonHolder<Tag>::instance_ = nullptr;

template <class Tag>
CachedAllocator& SingletonHolder<Tag>::get(bool require_existing) {
    if (instance_) return *instance_;
    if (require_existing) {
        std::cerr << "Dead SingletonHolder detected" << std::endl;
        throw InternalError("This shouldn't happen!:2");
    }
    // The instance itself is never destroyed: at exit it is only killed, so a
    // release arriving later still finds a valid object with `dead` set.
    static CachedAllocator* const pool = new CachedAllocator();
    instance_ = pool;
    std::atexit([] { instance_->kill(); });
    return *instance_;
}

// The member definitions live here and the header declares these two as extern, so a further tag
// needs a line in both places.
template class SingletonHolder<DoublePoolTag>;
template class SingletonHolder<ComplexPoolTag>;

namespace detail {

#ifndef QUORVEX_POOL_PASSTHROUGH
namespace {
// Simulations run on worker threads (fits, live re-simulation) while the
// program's own thread keeps allocating, and the pools are shared by all.
std::mutex& pool_mutex() {
    // A local static is built on first use, so a list made by a static initialiser elsewhere finds
    // it ready.
    static std::mutex mutex;
    return mutex;
}
}  // namespace
#endif

void* pool_allocate(bool complex_pool, std::size_t bytes) {
#ifdef QUORVEX_POOL_PASSTHROUGH
    (void)complex_pool;
    return ::operator new(bytes);
#else
    // Held from before get(), so two threads cannot both create the pool.
    const std::lock_guard<std::mutex> lock(pool_mutex());
    return complex_pool ? SingletonHolder<ComplexPoolTag>::get(false).allocate(bytes)
                        : SingletonHolder<DoublePoolTag>::get(false).allocate(bytes);
#endif
}

void pool_release(bool complex_pool, void* block, std::size_t bytes) {
#ifdef QUORVEX_POOL_PASSTHROUGH
    (void)complex_pool;
    (void)bytes;
    ::operator delete(block);
#else
    const std::lock_guard<std::mutex> lock(pool_mutex());
    if (complex_pool)
        SingletonHolder<ComplexPoolTag>::get(true).release(block, bytes);
    else
        SingletonHolder<DoublePoolTag>::get(true).release(block, bytes);
#endif
}

}  // namespace detail
}  // namespace quorvex
