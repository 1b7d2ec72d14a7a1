// Matrix products into a caller's destination (destination first). The
// destination is re-created through Matrix::create, so one that already has
// the right item count keeps its storage. A destination that shares storage
// with an input is refused with ArgumentClash.
#ifndef QUORVEX_BASE_PRODUCTS_H
#define QUORVEX_BASE_PRODUCTS_H

#include "quorvex/base/matrix.h"

namespace quorvex {

// d = a·b. Operands with at most 3 rows take a direct path; larger ones are
// multiplied in cache blocks of 16 in all three loop dimensions.
void multiply(Matrix<complex>& d, const Matrix<complex>& a, const Matrix<complex>& b);
// d = a·b with real b; the direct path serves a with at most 3 columns.
void multiply(Matrix<complex>& d, const Matrix<complex>& a, const Matrix<double>& b);
// d = aᵀ·b, summed from the last row of a and b to the first.
void transpose_multiply(Matrix<complex>& d, const Matrix<double>& a, const Matrix<complex>& b);
// d = a†·b (a conjugated and transposed), blocked over the summation index.
void conj_transpose_multiply(Matrix<complex>& d, const Matrix<complex>& a, const Matrix<complex>& b);

}  // namespace quorvex

#endif
