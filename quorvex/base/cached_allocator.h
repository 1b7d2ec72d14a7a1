// Block-caching allocator: keeps released blocks of each size and hands them
// out again, last released first, so that the many equal-sized temporaries of
// operator construction never go back to the system allocator.
//
// Two process-wide pools exist, one for double and one for complex storage,
// each owned by a SingletonHolder that creates it on first use and kills it at
// program exit. A release that arrives after the kill is ignored, so objects
// destroyed late during exit never touch freed buckets. The lists' storage
// goes through the pools under one lock, so lists may be made and freed on
// any thread (an allocator used directly is not locked).
//
// Built with QUORVEX_POOL_PASSTHROUGH the pools are bypassed and every block
// goes straight to new/delete, so AddressSanitizer sees each one.
#ifndef QUORVEX_BASE_CACHED_ALLOCATOR_H
#define QUORVEX_BASE_CACHED_ALLOCATOR_H

#include <cstddef>
#include <vector>

namespace quorvex {

class CachedAllocator {
  public:
    struct Bucket {
        unsigned block_size;             // bytes
        std::vector<void*> free_blocks;  // capacity fixed at cache_limit / block_size
        unsigned stack_limit;
    };

    // Limits in kilobytes; throws InvalidParameter "CachedAllocator: bad cache limits"
    // when max_block_kb > cache_limit_kb or cache_limit_kb < 0.
    explicit CachedAllocator(int max_block_kb = 4, int cache_limit_kb = 128);
    ~CachedAllocator();
    CachedAllocator(const CachedAllocator&) = delete;
    CachedAllocator& operator=(const CachedAllocator&) = delete;

    void* allocate(std::size_t bytes);
    void release(void* block, std::size_t bytes);

    // Returns every cached block to the system and marks the allocator dead;
    // later releases are ignored. Run by the destructor and at program exit.
    void kill();

    unsigned max_block() const { return max_block_; }
    unsigned cache_limit() const { return cache_limit_; }
    bool dead() const { return dead_; }
    // Number of cached blocks waiting in the bucket of `bytes` (0 if none).
    std::size_t cached_blocks(std::size_t bytes) const;

  private:
    Bucket* find_bucket(Bucket* hint, std::size_t bytes, bool make);

    unsigned max_block_;
    unsigned cache_limit_;
    std::vector<Bucket*> buckets_;  // ascending block_size, no two equal
    Bucket* last_alloc_ = nullptr;
    Bucket* last_release_ = nullptr;
    bool dead_ = false;
};

// Owns the one allocator of a kind. get(false) creates it on first use;
// get(true) requires it to exist and otherwise reports "Dead SingletonHolder
// detected" on standard error and throws InternalError "This shouldn't happen!:2".
template <class Tag>
class SingletonHolder {
  public:
    static CachedAllocator& get(bool require_existing);
    static bool exists() { return instance_ != nullptr; }

  private:
    static CachedAllocator* instance_;
};

struct DoublePoolTag {};
struct ComplexPoolTag {};
extern template class SingletonHolder<DoublePoolTag>;
extern template class SingletonHolder<ComplexPoolTag>;

namespace detail {
void* pool_allocate(bool complex_pool, std::size_t bytes);
void pool_release(bool complex_pool, void* block, std::size_t bytes);
}  // namespace detail

}  // namespace quorvex

#endif
