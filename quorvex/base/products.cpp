#include "quorvex/base/products.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex {

namespace {

constexpr unsigned kBlock = 16;

// Checks of a destination that already has storage: a defined operand that
// does not share the destination's items.
template <class A>
void check_operand(const Matrix<complex>& d, const Matrix<A>& operand, const char* context) {
    operand.vector();
    if (static_cast<const void*>(d.vector()) == static_cast<const void*>(operand.vector()))
        throw ArgumentClash(context);
}

inline void accumulate(complex& sum, const complex& a, const complex& b) {
    sum += a * b;
}
inline void accumulate(complex& sum, const complex& a, double b) {
    sum += a * b;
}

// d = a·b, the plain row-by-column sum starting from the k = 0 product.
template <class B>
void multiply_direct(Matrix<complex>& d, const Matrix<complex>& a, const Matrix<B>& b) {
    const unsigned rows = a.rows(), cols = b.cols(), inner = a.cols();
    const complex* pa = a.vector();
    const B* pb = b.vector();
    complex* pd = d.vector();
    for (unsigned i = 0; i < rows; ++i)
        for (unsigned j = 0; j < cols; ++j) {
            complex sum = pa[i * inner] * pb[j];
            for (unsigned k = 1; k < inner; ++k) accumulate(sum, pa[i * inner + k], pb[k * cols + j]);
            pd[i * cols + j] = sum;
        }
}

// d = a·b over blocks of 16 rows, 16 inner indices and 16 columns, so that the
// working blocks of a, b and d stay in cache. Within a block the inner index
// runs outside the column loop, so rows of b and d are swept contiguously;
// every item still receives its products in increasing inner index.
template <class B>
void multiply_blocked(Matrix<complex>& d, const Matrix<complex>& a, const Matrix<B>& b) {
    const unsigned rows = a.rows(), cols = b.cols(), inner = a.cols();
    const complex* pa = a.vector();
    const B* pb = b.vector();
    complex* pd = d.vector();
    std::fill(pd, pd + d.size(), complex());
    for (unsigned i0 = 0; i0 < rows; i0 += kBlock) {
        const unsigned i1 = std::min(i0 + kBlock, rows);
        for (unsigned k0 = 0; k0 < inner; k0 += kBlock) {
            const unsigned k1 = std::min(k0 + kBlock, inner);
            for (unsigned j0 = 0; j0 < cols; j0 += kBlock) {
                const unsigned j1 = std::min(j0 + kBlock, cols);
                for (unsigned i = i0; i < i1; ++i)
                    for (unsigned k = k0; k < k1; ++k) {
                        const complex aik = pa[i * inner + k];
                        const B* brow = pb + k * cols;
                        complex* drow = pd + i * cols;
                        for (unsigned j = j0; j < j1; ++j) accumulate(drow[j], aik, brow[j]);
                    }
            }
        }
    }
}

bool all_finite(const double* p, unsigned n) {
    for (unsigned k = 0; k < n; ++k)
        if (!std::isfinite(p[k])) return false;
    return true;
}

bool all_real(const complex* p, unsigned n) {
    for (unsigned k = 0; k < n; ++k)
        if (p[k].im != 0.0) return false;
    return true;
}

// d = a·b for a whose items are all real and b finite: the imaginary parts of
// the products are zeros, so only the real parts are summed (same order).
void multiply_real_parts(Matrix<complex>& d, const Matrix<complex>& a, const Matrix<double>& b) {
    const unsigned rows = a.rows(), cols = b.cols(), inner = a.cols();
    const complex* pa = a.vector();
    const double* pb = b.vector();
    complex* pd = d.vector();
    std::vector<double> row(cols);
    for (unsigned i = 0; i < rows; ++i) {
        std::fill(row.begin(), row.end(), 0.0);
        double* r = row.data();
        for (unsigned k = 0; k < inner; ++k) {
            const double aik = pa[i * inner + k].re;
            const double* brow = pb + k * cols;
            for (unsigned j = 0; j < cols; ++j) r[j] += aik * brow[j];
        }
        for (unsigned j = 0; j < cols; ++j) pd[i * cols + j] = complex(r[j], 0.0);
    }
}

}  // namespace

void multiply(Matrix<complex>& d, const Matrix<complex>& a, const Matrix<complex>& b) {
    if (d.defined()) {
        check_operand(d, a, "multiply");
        check_operand(d, b, "multiply");
    }
    if (a.cols() != b.rows()) throw Mismatch("multiply", a.rows(), a.cols(), b.rows(), b.cols());
    d.create(static_cast<int>(a.rows()), static_cast<int>(b.cols()));
    if (a.rows() <= 3)
        multiply_direct(d, a, b);
    else
        multiply_blocked(d, a, b);
}

void multiply(Matrix<complex>& d, const Matrix<complex>& a, const Matrix<double>& b) {
    if (d.defined()) check_operand(d, a, "multiply");
    if (a.cols() != b.rows()) throw Mismatch("multiply", a.rows(), a.cols(), b.rows(), b.cols());
    d.create(static_cast<int>(a.rows()), static_cast<int>(b.cols()));
    if (a.cols() <= 3)
        multiply_direct(d, a, b);
    else if (all_real(a.vector(), a.size()) && all_finite(b.vector(), b.size()))
        multiply_real_parts(d, a, b);
    else
        multiply_blocked(d, a, b);
}

void transpose_multiply(Matrix<complex>& d, const Matrix<double>& a, const Matrix<complex>& b) {
    if (!a.defined()) throw Undefined("transpose_multiply");
    if (d.defined()) check_operand(d, b, "transpose_multiply");
    if (b.rows() != a.rows()) throw Mismatch("transpose_multiply", a.rows(), a.cols(), b.rows(), b.cols());
    d.create(static_cast<int>(a.cols()), static_cast<int>(b.cols()));
    const unsigned rows = a.cols(), cols = b.cols(), inner = a.rows();
    const double* pa = a.vector();
    const complex* pb = b.vector();
    complex* pd = d.vector();
    std::fill(pd, pd + d.size(), complex());
    // Row by row of b, last first: each item still sums from the last row up,
    // while b and d are swept contiguously. With a finite a, exact zeros of b
    // add nothing and are passed over, which pays for sparse operators.
    const bool skip_zeros = all_finite(pa, a.size());
    std::vector<unsigned> nonzero;
    nonzero.reserve(cols);
    for (unsigned k = inner; k-- > 0;) {
        const complex* brow = pb + k * cols;
        const double* arow = pa + k * rows;
        if (skip_zeros) {
            nonzero.clear();
            for (unsigned j = 0; j < cols; ++j)
                if (brow[j].re != 0.0 || brow[j].im != 0.0) nonzero.push_back(j);
            for (unsigned i = 0; i < rows; ++i) {
                const double aki = arow[i];
                complex* drow = pd + i * cols;
                for (unsigned j : nonzero) drow[j] += brow[j] * aki;
            }
            continue;
        }
        for (unsigned i = 0; i < rows; ++i) {
            const double aki = arow[i];
            complex* drow = pd + i * cols;
            for (unsigned j = 0; j < cols; ++j) drow[j] += brow[j] * aki;
        }
    }
}

void conj_transpose_multiply(Matrix<complex>& d, const Matrix<complex>& a, const Matrix<complex>& b) {
    if (!a.defined()) throw Undefined("conj_transpose_multiply");
    if (d.defined()) {
        if (d.vector() == a.vector()) throw ArgumentClash("conj_transpose_multiply");
        check_operand(d, b, "conj_transpose_multiply");
    }
    if (b.rows() != a.rows())
        throw Mismatch("conj_transpose_multiply", a.rows(), a.cols(), b.rows(), b.cols());
    d.create(static_cast<int>(a.cols()), static_cast<int>(b.cols()));
    const unsigned rows = a.cols(), cols = b.cols(), inner = a.rows();
    const complex* pa = a.vector();
    const complex* pb = b.vector();
    complex* pd = d.vector();
    std::fill(pd, pd + d.size(), complex());
    for (unsigned k0 = 0; k0 < inner; k0 += kBlock) {
        const unsigned k1 = std::min(k0 + kBlock, inner);
        for (unsigned i0 = 0; i0 < rows; i0 += kBlock) {
            const unsigned i1 = std::min(i0 + kBlock, rows);
            for (unsigned j0 = 0; j0 < cols; j0 += kBlock) {
                const unsigned j1 = std::min(j0 + kBlock, cols);
                for (unsigned k = k0; k < k1; ++k)
                    for (unsigned i = i0; i < i1; ++i) {
                        const complex aki = pa[k * rows + i];
                        for (unsigned j = j0; j < j1; ++j)
                            pd[i * cols + j] += conj_multiply(aki, pb[k * cols + j]);
                    }
            }
        }
    }
}

}  // namespace quorvex
