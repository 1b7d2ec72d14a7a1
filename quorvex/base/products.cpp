#include "quorvex/base/products.h"

#include <algorithm>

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

inline void accumulate(complex& sum, const complex& a, const complex& b) { sum += a * b; }
inline void accumulate(complex& sum, const complex& a, double b) { sum += a * b; }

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
// working blocks of a, b and d stay in cache.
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
                    for (unsigned j = j0; j < j1; ++j) {
                        complex sum = pd[i * cols + j];
                        for (unsigned k = k0; k < k1; ++k) accumulate(sum, pa[i * inner + k], pb[k * cols + j]);
                        pd[i * cols + j] = sum;
                    }
            }
        }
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
    for (unsigned i = 0; i < rows; ++i)
        for (unsigned j = 0; j < cols; ++j) {
            complex sum;
            for (unsigned k = inner; k-- > 0;) sum += pb[k * cols + j] * pa[k * rows + i];
            pd[i * cols + j] = sum;
        }
}

void conj_transpose_multiply(Matrix<complex>& d, const Matrix<complex>& a, const Matrix<complex>& b) {
    if (!a.defined()) throw Undefined("conj_transpose_multiply");
    if (d.defined()) {
        if (d.vector() == a.vector()) throw ArgumentClash("conj_transpose_multiply");
        check_operand(d, b, "conj_transpose_multiply");
    }
    if (b.rows() != a.rows()) throw Mismatch("conj_transpose_multiply", a.rows(), a.cols(), b.rows(), b.cols());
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
                        for (unsigned j = j0; j < j1; ++j) pd[i * cols + j] += conj_multiply(aki, pb[k * cols + j]);
                    }
            }
        }
    }
}

}  // namespace quorvex
