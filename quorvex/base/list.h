// List<T>: a growable list with spare capacity, for vectors of doubles, index
// lists, lists of lists and the spins of a spin system. Storage comes from
// the global allocator; items of class type are constructed in place.
//
// Growth policy of push_back: up to 8 items of capacity grow to 32, beyond
// that by a factor 1.6 (10 -> 16, 32 -> 51, 51 -> 81).
#ifndef QUORVEX_BASE_LIST_H
#define QUORVEX_BASE_LIST_H

#include <initializer_list>
#include <new>
#include <utility>

#include "quorvex/base/base_list.h"
#include "quorvex/base/dynamic_list.h"
#include "quorvex/base/replicator.h"

namespace quorvex {

// Keeps size_ live items at the front of a raw block with room for capacity_ items. Slots past
// size_ are unconstructed memory, so items enter them by placement new and leave by an explicit
// destructor call; plain assignment is valid only below size_. Constructors and growth obtain
// blocks through take_storage or reserve, and release_storage gives them back. Assignment from
// another list goes through assign_items, which reuses the block when it is large enough.
template <class T>
class List : public BaseList<T> {
  public:
    // Takes no storage; the first push_back finds size and capacity both 0 and allocates.
    explicit List(int mode = -1) : capacity_(0), mode_(detail::stored_mode(mode)) { refuse_view(); }

    List(int n, const T& value, int mode = -1) : capacity_(0), mode_(detail::stored_mode(mode)) {
        refuse_view();
        detail::check_allocation(n, n);
        take_storage(static_cast<unsigned>(n));
        for (unsigned i = 0; i < capacity_; ++i) new (this->data_ + i) T(value);
        this->size_ = capacity_;
    }

    List(int n, const T* items, int mode = -1) : capacity_(0), mode_(detail::stored_mode(mode)) {
        refuse_view();
        detail::check_allocation(n, n);
        copy_construct_from(items, static_cast<unsigned>(n));
    }

    // An empty initialiser list takes no storage at all.
    List(std::initializer_list<T> items) : capacity_(0), mode_(0) {
        if (items.size()) copy_construct_from(items.begin(), static_cast<unsigned>(items.size()));
    }

    // Capacity equals the source's size (0 when the source has no storage).
    List(const List& src, int mode = -1) : BaseList<T>(), capacity_(0), mode_(detail::stored_mode(mode)) {
        if (!src.dynamic() || !dynamic())
            throw Failed("Can't create create dynamic object from non-dynamic or vice versa; use reference!");
        if (src.size_) copy_construct_from(src.data_, src.size_);
    }

    // Copies the items into storage of its own, so the new list does not depend on src afterwards.
    explicit List(const BaseList<T>& src) : capacity_(0), mode_(0) {
        if (src.size()) copy_construct_from(src.vector(), src.size());
    }

    // Takes over the block without touching the items. The source is left with no storage and
    // capacity 0, so its destructor frees nothing and it can be filled again.
    List(List&& src) noexcept : capacity_(src.capacity_), mode_(src.mode_) {
        this->size_ = std::exchange(src.size_, 0u);
        this->data_ = std::exchange(src.data_, nullptr);
        src.capacity_ = 0;
    }

    explicit List(const replicator<T>& rep) : capacity_(0), mode_(0) {
        take_storage(rep.size());
        // size_ rises with each item, so it counts the items built so far.
        for (const T& item : rep) new (this->data_ + this->size_++) T(item);
    }

    ~List() {
        if (dynamic()) release_storage();
    }

    List& operator=(const List& src) {
        if (this == &src) return *this;
        assign_items(src.data_, src.size_);
        return *this;
    }
    List& operator=(const BaseList<T>& src) {
        assign_items(src.vector(), src.size());
        return *this;
    }
    // The old items are destroyed before the block of src is taken over. mode_ is not transferred.
    List& operator=(List&& src) noexcept {
        if (this == &src) return *this;
        release_storage();
        this->size_ = std::exchange(src.size_, 0u);
        this->data_ = std::exchange(src.data_, nullptr);
        capacity_ = std::exchange(src.capacity_, 0u);
        return *this;
    }
    // Sets every item to x; an empty list has nothing to set.
    List& operator=(const T& x) {
        if (this->size_ == 0) throw Undefined("assign<N,0>");
        std::fill(this->data_, this->data_ + this->size_, x);
        return *this;
    }

    // Size n; storage is replaced (contents not kept) only when n exceeds the capacity.
    void create(int n) {
        if (!dynamic() && static_cast<unsigned>(n) != this->size_)
            throw Failed("Cannot resize nondynamic list");
        const unsigned un = static_cast<unsigned>(n);
        if (un > capacity_) {
            detail::check_allocation(n, n);
            // This also sets size_ to 0, so set_size below builds all n items. When the capacity
            // suffices, surviving items keep their old values instead.
            release_storage();
            take_storage(un);
        }
        set_size(un);
    }

    // Unlike create(n), this leaves no old values behind: surviving items are overwritten too.
    void create(int n, const T& value) {
        create(n);
        std::fill(this->data_, this->data_ + this->size_, value);
    }

    // Keeps the first min(n, size) items; new items are value-initialised.
    void resize(int n) {
        if (static_cast<unsigned>(n) == this->size_) return;
        if (n < 0) throw InvalidParameter("List size cannot be negative");
        if (!dynamic()) throw Failed("non-dynamic objects can't be resized");
        if (static_cast<unsigned>(n) > capacity_) reserve(n);
        set_size(static_cast<unsigned>(n));
    }

    // Makes room for n items without changing the size. It never shrinks: a negative n, or one
    // within the capacity, is ignored. Otherwise the block moves, and pointers into the old one
    // become invalid.
    void reserve(int n) {
        const unsigned un = static_cast<unsigned>(n);
        if (n < 0 || un <= capacity_) return;
        if (!dynamic() && un != this->size_) throw Failed("Cannot resize nondynamic list");
        if (this->size_) detail::check_allocation(n, static_cast<int>(this->size_));
        T* fresh = static_cast<T*>(::operator new(sizeof(T) * un));
        for (unsigned i = 0; i < this->size_; ++i) {
            // Each item is moved into raw memory and its old shell destroyed at once, so the old
            // block holds no live items when it is freed.
            new (fresh + i) T(std::move(this->data_[i]));
            this->data_[i].~T();
        }
        ::operator delete(this->data_);
        this->data_ = fresh;
        capacity_ = un;
    }

    void push_back(const T& x) {
        if (this->size_ == capacity_) {
            T copy(x);  // x may live inside the storage about to move
            grow();
            new (this->data_ + this->size_++) T(std::move(copy));
            return;
        }
        // With room to spare nothing moves, so x can be read directly even if it is an item of
        // this list.
        new (this->data_ + this->size_++) T(x);
    }
    void push_back(T&& x) {
        if (this->size_ == capacity_) {
            // Taken out before grow, which would otherwise move from x and destroy it if x is an
            // item of this list.
            T moved(std::move(x));
            grow();
            new (this->data_ + this->size_++) T(std::move(moved));
            return;
        }
        new (this->data_ + this->size_++) T(std::move(x));
    }

    // The capacity stays, so a following push_back needs no allocation.
    void pop_back() {
        if (this->size_ == 0) throw Failed("List<T>::pop_back");
        this->data_[--this->size_].~T();
    }

    void kill() {
        if (!dynamic()) throw Failed("Can't explicitly kill non-dynamic objects");
        release_storage();
    }

    // Exchanges the blocks without touching any item; each list keeps its own mode_.
    void swap(List& other) noexcept {
        std::swap(this->size_, other.size_);
        std::swap(this->data_, other.data_);
        std::swap(capacity_, other.capacity_);
    }

    unsigned capacity() const { return capacity_; }
    bool dynamic() const { return mode_ != detail::nondynamic_mode; }
    int mode() const { return mode_; }

  private:
    void refuse_view() const {
        if (!dynamic()) throw Failed("DynamicList<T>(): cannot create empty nondynamic object");
    }

    // Called when the list is full, so the target must exceed the capacity. The fraction is cut
    // off, but even the smallest scaled case gains room: 9 gives 14.4, hence 14.
    void grow() {
        const unsigned target = capacity_ <= 8 ? 32u : static_cast<unsigned>(capacity_ * 1.6);
        reserve(static_cast<int>(target));
    }

    // Overwrites data_ without freeing it and builds no items: the caller must hold no block and
    // must construct items and set size_ itself.
    void take_storage(unsigned n) {
        this->data_ = static_cast<T*>(::operator new(sizeof(T) * n));
        capacity_ = n;
    }

    void copy_construct_from(const T* items, unsigned n) {
        take_storage(n);
        for (unsigned i = 0; i < n; ++i) new (this->data_ + i) T(items[i]);
        this->size_ = n;
    }

    // Destroys the items before freeing their memory, then resets all three fields so that the
    // list is empty and reusable. Calling it without storage is harmless, as deleting null does
    // nothing.
    void release_storage() {
        for (unsigned i = 0; i < this->size_; ++i) this->data_[i].~T();
        ::operator delete(this->data_);
        this->data_ = nullptr;
        this->size_ = 0;
        capacity_ = 0;
    }

    // Constructs or destroys items at the end so that exactly n are alive.
    void set_size(unsigned n) {
        // At most one of the two loops runs. The capacity must already cover n, as nothing is
        // allocated here.
        for (unsigned i = this->size_; i < n; ++i) new (this->data_ + i) T();
        for (unsigned i = n; i < this->size_; ++i) this->data_[i].~T();
        this->size_ = n;
    }

    void assign_items(const T* items, unsigned n) {
        // Keeps the block for later use and never reads items, which may be null here.
        if (n == 0) {
            set_size(0);
            return;
        }
        if (n > capacity_) {
            // The copy is complete before the old block goes, so items may point into it. After
            // the swap, fresh owns the old block and frees it on leaving the scope.
            List fresh(static_cast<int>(n), items);
            swap(fresh);
            return;
        }
        // Surplus items go first, live ones are assigned and the rest are constructed. With
        // capacity 8 and size 5, n = 7 assigns five and constructs two; n = 3 destroys two and
        // assigns three.
        set_size(std::min(n, this->size_));
        for (unsigned i = 0; i < this->size_; ++i) this->data_[i] = items[i];
        for (unsigned i = this->size_; i < n; ++i) new (this->data_ + i) T(items[i]);
        this->size_ = n;
    }

    // Number of items the block has room for; size_ must not exceed it.
    unsigned capacity_;
    // Fixed at construction: neither assignment nor swap changes it.
    int mode_;
};

}  // namespace quorvex

#endif
