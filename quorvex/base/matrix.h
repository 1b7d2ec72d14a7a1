// Matrix<T>: a dense row-major matrix (T = double or complex) on DynamicList
// storage. A matrix without storage is undefined and has rows = cols = 0;
// item (i, j) is item i*cols + j, with no range test.
//
// Element-wise arithmetic lives here too: in-place addition, real-coefficient
// multiply-add, scaling, filling, the trace and diagonal helpers.
#ifndef QUORVEX_BASE_MATRIX_H
#define QUORVEX_BASE_MATRIX_H

#include <utility>

#include "quorvex/base/base_list.h"
#include "quorvex/base/complex.h"
#include "quorvex/base/dynamic_list.h"

namespace quorvex {

template <class T>
class Matrix : public DynamicList<T> {
  public:
    typedef T value_type;

    explicit Matrix(int mode = -1) : DynamicList<T>(mode), rows_(0), cols_(0) {}
    // Fails as the list construction does (a view mode, or fewer than one item).
    Matrix(int m, int n, const T& value, int mode = -1)
        : DynamicList<T>(m < 1 || n < 1 ? 0 : m * n, value, mode), rows_(m), cols_(n) {}
    Matrix(const Matrix&) = default;
    Matrix(Matrix&& src) noexcept : DynamicList<T>(std::move(src)), rows_(src.rows_), cols_(src.cols_) {
        if (src.data_ == nullptr) src.rows_ = src.cols_ = 0;
    }

    Matrix& operator=(const Matrix& src) {
        if (this == &src) return *this;
        DynamicList<T>::operator=(src);
        rows_ = src.rows_;
        cols_ = src.cols_;
        return *this;
    }
    Matrix& operator=(Matrix&& src) {
        if (this == &src) return *this;
        DynamicList<T>::operator=(std::move(src));
        rows_ = src.rows_;
        cols_ = src.cols_;
        if (src.data_ == nullptr) src.rows_ = src.cols_ = 0;
        return *this;
    }
    // Fills every item with x; an undefined matrix has nothing to fill.
    Matrix& operator=(double x) {
        if (!this->data_) throw Undefined("assign<N,0>");
        std::fill(this->data_, this->data_ + this->size_, T(x));
        return *this;
    }

    // Reshapes to m x n; the storage stays when the item count is unchanged.
    void create(int m, int n) {
        DynamicList<T>::create(checked_count(m, n));
        rows_ = static_cast<unsigned>(m);
        cols_ = static_cast<unsigned>(n);
    }
    void create(int m, int n, const T& value) {
        DynamicList<T>::create(checked_count(m, n), value);
        rows_ = static_cast<unsigned>(m);
        cols_ = static_cast<unsigned>(n);
    }
    void identity(int n) {
        create(n, n, T(0.0));
        for (int i = 0; i < n; ++i) (*this)(i, i) = T(1.0);
    }

    void kill() {
        DynamicList<T>::kill();
        rows_ = cols_ = 0;
    }
    void swap(Matrix& other) {
        DynamicList<T>::swap(other);
        std::swap(rows_, other.rows_);
        std::swap(cols_, other.cols_);
        if (!other.data_) other.rows_ = other.cols_ = 0;  // a view took the items over
    }

    unsigned rows() const { return rows_; }
    unsigned cols() const { return cols_; }
    bool defined() const { return this->data_ != nullptr; }

    T& operator()(unsigned i, unsigned j) { return this->data_[i * cols_ + j]; }
    const T& operator()(unsigned i, unsigned j) const { return this->data_[i * cols_ + j]; }

    // All items in storage order, as a view.
    BaseList<T> row() const {
        if (!this->data_) throw Undefined("Matrix<T>::row");
        return BaseList<T>(static_cast<int>(this->size_), this->data_);
    }
    T* vector() {
        if (!this->data_) throw Undefined("Matrix<T>::vector");
        return this->data_;
    }
    const T* vector() const {
        if (!this->data_) throw Undefined("Matrix<T>::vector");
        return this->data_;
    }
    bool issquare() const {
        if (!this->data_) throw Undefined("issquare");
        return rows_ == cols_;
    }

    // a += b; an undefined a becomes a copy of b.
    Matrix& operator+=(const Matrix& b) {
        if (!this->data_) return *this = b;
        if (rows_ != b.rows_ || cols_ != b.cols_) throw Mismatch("add_ip<N,N>");
        T* a = this->data_;
        const T* src = b.data_;
        for (unsigned i = 0, n = this->size_; i < n; ++i) a[i] += src[i];
        return *this;
    }
    Matrix& operator*=(double x) {
        T* a = this->data_;
        for (unsigned i = 0, n = this->size_; i < n; ++i) a[i] *= x;
        return *this;
    }

  private:
    static int checked_count(int m, int n) {
        if (m < 1 || n < 1) throw InvalidParameter("Matrix<T>::create: rows/cols cannot be <=0");
        return m * n;
    }

    unsigned rows_;
    unsigned cols_;
};

// a += x·b; an undefined a becomes x·b.
template <class T>
void mla(Matrix<T>& a, double x, const Matrix<T>& b) {
    if (!a.defined()) {
        a = b;
        a *= x;
        return;
    }
    if (a.rows() != b.rows() || a.cols() != b.cols()) {
        if (!b.defined()) throw Undefined("Mla<N,0,N>");
        throw Mismatch("Mla<N,0,N>");
    }
    T* d = a.vector();
    const T* s = b.vector();
    for (unsigned i = 0, n = a.size(); i < n; ++i) d[i] += x * s[i];
}

// Sum of the diagonal, accumulated from the last item to the first.
double trace(const Matrix<double>& a);

// m(i, i) += l(i).
void add_to_diagonal(Matrix<double>& m, const BaseList<double>& l);

// The n x n complex matrix with l on its diagonal and zeros elsewhere.
Matrix<complex> diagonal_matrix(const BaseList<double>& l);

}  // namespace quorvex

#endif
