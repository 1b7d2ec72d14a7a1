// BaseList<T>: a non-owning view of `size` items starting at `data`.
// Element access has no range test; whole-view operations check sizes.
#ifndef QUORVEX_BASE_BASE_LIST_H
#define QUORVEX_BASE_BASE_LIST_H

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "quorvex/base/exceptions.h"

namespace quorvex {

namespace detail {
// Every allocation of list storage asks for at least one item and at least
// as many as must fit (`claim`), both read as signed counts.
inline void check_allocation(int items, int claim) {
    if (items < 1 || items < claim)
        throw InvalidParameter("Bad vector inititalise: list size<=0 or claim too small");
}
}  // namespace detail

template <class T>
class BaseList {
  public:
    typedef unsigned argument_type;
    typedef T result_type;
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    BaseList() : size_(0), data_(nullptr) {}
    BaseList(int n, T* items) : size_(0), data_(nullptr) { create(n, items); }
    // Copying a view gives another view of the same items.
    BaseList(const BaseList&) = default;

    // Points the view at n items; copies nothing.
    void create(int n, T* items) {
        if (n < 0) throw InvalidParameter("BaseList<T>::create");
        size_ = static_cast<unsigned>(n);
        data_ = items;
    }

    // Copies the items of `src` into this view, which keeps its own storage.
    BaseList& operator=(const BaseList& src) {
        if (this == &src) return *this;
        if (size_ != src.size_) throw Mismatch("BaseList::=");
        copy_items(data_, src.data_, size_);
        return *this;
    }

    unsigned size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* vector() { return data_; }
    const T* vector() const { return data_; }
    T& operator()(unsigned i) { return data_[i]; }
    const T& operator()(unsigned i) const { return data_[i]; }
    T& operator[](unsigned i) { return data_[i]; }
    const T& operator[](unsigned i) const { return data_[i]; }

    T& back() {
        if (size_ == 0) throw Failed("BaseList<T>::back");
        return data_[size_ - 1];
    }
    const T& back() const {
        if (size_ == 0) throw Failed("BaseList<T>::back");
        return data_[size_ - 1];
    }

    iterator begin() { return data_; }
    iterator end() { return data_ + size_; }
    const_iterator begin() const { return data_; }
    const_iterator end() const { return data_ + size_; }

  protected:
    static void copy_items(T* dest, const T* src, unsigned n) {
        if (dest == src || n == 0) return;
        if constexpr (std::is_trivially_copyable_v<T>)
            std::memmove(dest, src, sizeof(T) * n);
        else
            std::copy(src, src + n, dest);
    }

    unsigned size_;
    T* data_;
};

}  // namespace quorvex

#endif
