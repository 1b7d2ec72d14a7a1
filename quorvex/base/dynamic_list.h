// DynamicList<T>: exact-size storage, no spare room; the storage behind every
// Matrix. double and complex items come from the two block-caching pools.
//
// A list is dynamic (owns its items) unless constructed with mode -2 onto
// someone else's storage; a non-dynamic list never frees or resizes it.
#ifndef QUORVEX_BASE_DYNAMIC_LIST_H
#define QUORVEX_BASE_DYNAMIC_LIST_H

#include <new>
#include <type_traits>
#include <utility>

#include "quorvex/base/base_list.h"
#include "quorvex/base/cached_allocator.h"
#include "quorvex/base/complex.h"

namespace quorvex {

namespace detail {
template <class T>
struct list_storage {
    static T* allocate(unsigned n) { return static_cast<T*>(::operator new(sizeof(T) * n)); }
    static void release(T* p, unsigned) { ::operator delete(p); }
};
template <>
struct list_storage<double> {
    static double* allocate(unsigned n) {
        return static_cast<double*>(pool_allocate(false, sizeof(double) * n));
    }
    static void release(double* p, unsigned n) { pool_release(false, p, sizeof(double) * n); }
};
template <>
struct list_storage<complex> {
    static complex* allocate(unsigned n) {
        return static_cast<complex*>(pool_allocate(true, sizeof(complex) * n));
    }
    static void release(complex* p, unsigned n) { pool_release(true, p, sizeof(complex) * n); }
};

constexpr int nondynamic_mode = -2;
inline int stored_mode(int mode) {
    return mode == -1 ? 0 : mode;
}
}  // namespace detail

template <class T>
class DynamicList : public BaseList<T> {
    static_assert(std::is_trivially_copyable_v<T>, "DynamicList holds plain numbers only");
    using Storage = detail::list_storage<T>;

  public:
    explicit DynamicList(int mode = -1) : mode_(detail::stored_mode(mode)) { refuse_empty_view(); }

    DynamicList(int n, const T& value, int mode = -1) : mode_(detail::stored_mode(mode)) {
        refuse_empty_view();
        allocate_items(n);
        std::fill(this->data_, this->data_ + n, value);
    }

    // Mode -2 makes a view of the n items at `items`; otherwise they are copied.
    DynamicList(int n, const T* items, int mode = -1) : mode_(detail::stored_mode(mode)) {
        if (!dynamic()) {
            BaseList<T>::create(n, const_cast<T*>(items));
            return;
        }
        allocate_items(n);
        this->copy_items(this->data_, items, this->size_);
    }

    // The copy takes the source's mode: a view of a view, a copy of owned items.
    DynamicList(const DynamicList& src) : DynamicList(src, src.mode_) {}

    DynamicList(const DynamicList& src, int mode) : BaseList<T>(), mode_(detail::stored_mode(mode)) {
        if (!dynamic()) {
            this->size_ = src.size_;
            this->data_ = src.data_;
        } else if (src.size_) {
            allocate_items(static_cast<int>(src.size_));
            this->copy_items(this->data_, src.data_, src.size_);
        }
    }

    DynamicList(DynamicList&& src) noexcept : BaseList<T>(), mode_(src.mode_) {
        this->size_ = src.size_;
        this->data_ = src.data_;
        if (src.dynamic()) {
            src.size_ = 0;
            src.data_ = nullptr;
        }
    }

    ~DynamicList() { release_items(); }

    DynamicList& operator=(const DynamicList& src) {
        if (this == &src) return *this;
        if (src.size_ == 0)
            kill();
        else
            create(static_cast<int>(src.size_), src.data_);
        return *this;
    }

    DynamicList& operator=(DynamicList&& src) {
        if (this == &src) return *this;
        if (dynamic() && src.dynamic()) {
            release_items();
            this->size_ = std::exchange(src.size_, 0u);
            this->data_ = std::exchange(src.data_, nullptr);
            return *this;
        }
        return *this = static_cast<const DynamicList&>(src);
    }

    // New storage of n items (contents undefined) unless the size is already n.
    void create(int n) {
        if (static_cast<unsigned>(n) == this->size_ && n >= 0) return;
        detail::check_allocation(n, n);
        T* fresh = Storage::allocate(static_cast<unsigned>(n));
        if (!dynamic()) {
            Storage::release(fresh, static_cast<unsigned>(n));
            throw Failed("DynamicList<T>: cannot resize nondynamic object");
        }
        release_items();
        this->size_ = static_cast<unsigned>(n);
        this->data_ = fresh;
    }

    void create(int n, const T& value) {
        refill(n, [&](T* items) { std::fill(items, items + n, value); });
    }

    void create(int n, const T* items) {
        refill(n, [&](T* dest) { this->copy_items(dest, items, static_cast<unsigned>(n)); });
    }

    void kill() {
        if (!this->data_) return;
        if (!dynamic()) throw Failed("Can't explicitly kill non-dynamic objects");
        release_items();
    }

    void swap(DynamicList& other) {
        if (dynamic() == other.dynamic()) {
            std::swap(this->size_, other.size_);
            std::swap(this->data_, other.data_);
            return;
        }
        if (dynamic()) throw Failed("swap: cannot swap non-dynamic object into dynamic object");
        *this = other;
        other.kill();
    }

    bool dynamic() const { return mode_ != detail::nondynamic_mode; }
    int mode() const { return mode_; }

  private:
    void refuse_empty_view() const {
        if (!dynamic()) throw Failed("DynamicList<T>(): cannot create empty nondynamic object");
    }

    void allocate_items(int n) {
        detail::check_allocation(n, n);
        this->data_ = Storage::allocate(static_cast<unsigned>(n));
        this->size_ = static_cast<unsigned>(n);
    }

    void release_items() {
        if (this->data_ && dynamic()) Storage::release(this->data_, this->size_);
        if (dynamic()) {
            this->data_ = nullptr;
            this->size_ = 0;
        }
    }

    // Shared by the filling forms of create: the same size keeps the storage;
    // otherwise the new block is filled before the old one goes, so a source
    // inside the old items stays readable.
    template <class Fill>
    void refill(int n, Fill fill) {
        if (static_cast<unsigned>(n) == this->size_ && n >= 0) {
            fill(this->data_);
            return;
        }
        if (!dynamic()) throw Mismatch("DynamicList::create");
        detail::check_allocation(n, n);
        T* fresh = Storage::allocate(static_cast<unsigned>(n));
        fill(fresh);
        release_items();
        this->size_ = static_cast<unsigned>(n);
        this->data_ = fresh;
    }

  protected:
    int mode_;
};

}  // namespace quorvex

#endif
