// Kronecker products of complex matrices, each returning a new matrix.
// Exactly-zero items of the left factor are skipped: operators built from
// single-spin matrices are mostly zero.
#ifndef QUORVEX_BASE_KRONECKER_H
#define QUORVEX_BASE_KRONECKER_H

#include "quorvex/base/matrix.h"

namespace quorvex {

// A ⊗ B: item (i·B.rows + k, j·B.cols + l) = A(i, j)·B(k, l). An undefined
// factor is neutral (the other is copied); both undefined give undefined.
Matrix<complex> kronecker(const Matrix<complex>& a, const Matrix<complex>& b);
// A ⊗ 1ₙ. n < 1 throws InvalidParameter "kronecker"; undefined A gives 1ₙ.
Matrix<complex> kronecker(const Matrix<complex>& a, int n);
// 1ₙ ⊗ A: n copies of A on the diagonal blocks. Same rules as above.
Matrix<complex> kronecker(int n, const Matrix<complex>& a);

}  // namespace quorvex

#endif
