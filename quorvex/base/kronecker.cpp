/*
 * Builds Kronecker products by starting from a zero-filled matrix and writing blocks into it. The
 * general form scales b by each non-zero item of a; the two identity forms need no multiplication
 * and place items of a directly. Those two share a helper that first settles bad sizes, undefined
 * input and n = 1.
 */
#include "quorvex/base/kronecker.h"

namespace quorvex {

namespace {
// NaN parts count as non-zero: only items that are exactly zero are skipped.
inline bool exactly_zero(const complex& z) {
    return z.re == 0.0 && z.im == 0.0;
}

Matrix<complex> zero_matrix(unsigned rows, unsigned cols) {
    Matrix<complex> m;
    m.create(static_cast<int>(rows), static_cast<int>(cols), complex());
    return m;
}

// The neutral cases of the identity forms.
bool neutral_identity_case(Matrix<complex>& result, const Matrix<complex>& a, int n) {
    // Tested before a, so a bad n throws even when a is undefined.
    if (n < 1) throw InvalidParameter("kronecker");
    if (!a.defined()) {
        result.identity(n);
        return true;
    }
    if (n == 1) {
        result = a;
        return true;
    }
    return false;
}
}  // namespace

Matrix<complex> kronecker(const Matrix<complex>& a, const Matrix<complex>& b) {
    if (!a.defined()) return b;
    if (!b.defined()) return a;
    const unsigned br = b.rows(), bc = b.cols();
    Matrix<complex> result = zero_matrix(a.rows() * br, a.cols() * bc);
    const unsigned cols = result.cols();
    complex* out = result.vector();
    const complex* pb = b.vector();
    for (unsigned i = a.rows(); i-- > 0;)
        for (unsigned j = a.cols(); j-- > 0;) {
            const complex aij = a(i, j);
            // The block already holds zeros, and stays zero even where b has infinities or NaNs.
            if (exactly_zero(aij)) continue;
            for (unsigned k = 0; k < br; ++k) {
                // Start of row k of block (i, j): for two 2x2 factors, i = 1, k = 0, j = 1 gives
                // offset 2 * 4 + 2 = 10, which is item (2, 2).
                complex* row = out + (i * br + k) * cols + j * bc;
                for (unsigned l = 0; l < bc; ++l) row[l] = aij * pb[k * bc + l];
            }
        }
    return result;
}

Matrix<complex> kronecker(const Matrix<complex>& a, int n) {
    Matrix<complex> result;
    if (neutral_identity_case(result, a, n)) return result;
    const unsigned un = static_cast<unsigned>(n);
    result = zero_matrix(a.rows() * un, a.cols() * un);
    for (unsigned i = 0; i < a.rows(); ++i)
        for (unsigned j = 0; j < a.cols(); ++j) {
            const complex aij = a(i, j);
            if (exactly_zero(aij)) continue;
            // aij runs down the diagonal of its own n x n block: with n = 3, a(0, 1) lands on (0,
            // 3), (1, 4) and (2, 5).
            for (unsigned t = 0; t < un; ++t) result(i * un + t, j * un + t) = aij;
        }
    return result;
}

Matrix<complex> kronecker(int n, const Matrix<complex>& a) {
    Matrix<complex> result;
    if (neutral_identity_case(result, a, n)) return result;
    const unsigned un = static_cast<unsigned>(n), ar = a.rows(), ac = a.cols();
    result = zero_matrix(ar * un, ac * un);
    // Copy s starts at row s * ar, column s * ac; blocks off the diagonal keep their zeros.
    for (unsigned s = un; s-- > 0;)
        for (unsigned k = 0; k < ar; ++k)
            for (unsigned l = 0; l < ac; ++l) result(s * ar + k, s * ac + l) = a(k, l);
    return result;
}

}  // namespace quorvex
