// replicator: a list seen `count` times over, without copying it. Iterating
// yields the source's items in order, wrapping to the start `count` times.
#ifndef QUORVEX_BASE_REPLICATOR_H
#define QUORVEX_BASE_REPLICATOR_H

#include "quorvex/base/base_list.h"

namespace quorvex {

template <class T>
class replicator {
  public:
    // Throws InvalidParameter "replicator: zero count" for count 0.
    replicator(const BaseList<T>& source, unsigned count)
        : source_(source), count_(count), total_(count * source.size()) {
        if (count == 0) throw InvalidParameter("replicator: zero count");
    }

    class const_iterator {
      public:
        const_iterator(const BaseList<T>& source, unsigned remaining)
            : source_(&source), index_(0), remaining_(source.size() ? remaining : 0) {}
        const T& operator*() const { return (*source_)[index_]; }
        const_iterator& operator++() {
            if (++index_ == source_->size()) {
                index_ = 0;
                --remaining_;
            }
            return *this;
        }
        bool operator!=(const const_iterator& other) const {
            return index_ != other.index_ || remaining_ != other.remaining_;
        }

      private:
        const BaseList<T>* source_;
        unsigned index_;
        unsigned remaining_;
    };

    const_iterator begin() const { return const_iterator(source_, count_); }
    const_iterator end() const { return const_iterator(source_, 0); }
    unsigned size() const { return total_; }
    unsigned count() const { return count_; }

  private:
    const BaseList<T>& source_;
    unsigned count_;
    unsigned total_;
};

}  // namespace quorvex

#endif
