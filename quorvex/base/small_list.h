// SmallList<T, N>: a fixed-size scratch list whose items live inside the
// object when there are at most N of them, off the heap.
#ifndef QUORVEX_BASE_SMALL_LIST_H
#define QUORVEX_BASE_SMALL_LIST_H

#include <type_traits>

#include "quorvex/base/base_list.h"

namespace quorvex {

template <class T, int N>
class SmallList {
    static_assert(std::is_trivially_copyable_v<T>, "SmallList holds plain values only");

  public:
    explicit SmallList(int n) : size_(static_cast<unsigned>(n)) {
        if (n < 0) throw InvalidParameter("BaseList<T>::create");
        data_ = n <= N ? inline_items_ : new T[static_cast<unsigned>(n)];
    }
    ~SmallList() {
        if (size_ > static_cast<unsigned>(N)) delete[] data_;
    }
    SmallList(const SmallList&) = delete;
    SmallList& operator=(const SmallList&) = delete;

    unsigned size() const { return size_; }
    T* vector() { return data_; }
    const T* vector() const { return data_; }
    T& operator[](unsigned i) { return data_[i]; }
    const T& operator[](unsigned i) const { return data_[i]; }
    // A view for the operations that take lists.
    BaseList<T> view() { return BaseList<T>(static_cast<int>(size_), data_); }
    bool on_heap() const { return data_ != inline_items_; }

  private:
    unsigned size_;
    T* data_;
    T inline_items_[N];
};

}  // namespace quorvex

#endif
