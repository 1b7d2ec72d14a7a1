// Eigen decomposition of a real symmetric matrix: A = V·diag(λ)·Vᵀ with V
// orthogonal, eigenvector k in column k of V. Eigenvalues are left in the
// order the algorithm produces them, never sorted.
//
// Matrices of order 1 are trivial, order 2 is solved in closed form by one
// Jacobi rotation, larger ones by Householder reduction to tridiagonal form
// (tred2) followed by the QL algorithm with implicit shifts (tqli).
#ifndef QUORVEX_SPECTRUM_EIGENSYSTEM_H
#define QUORVEX_SPECTRUM_EIGENSYSTEM_H

#include "quorvex/base/base_list.h"
#include "quorvex/base/matrix.h"

namespace quorvex {

// V := eigenvectors of A as columns, eigenvalues := the matching eigenvalues.
// A is assumed symmetric and not checked: order 2 reads the diagonal and
// A(0, 1), larger orders the diagonal and the lower triangle. V may be A
// itself (the decomposition then runs in place with the same results);
// otherwise A is not changed and V is re-created n x n. `eigenvalues` is a
// view of exactly n items supplied by the caller.
// Throws Undefined "issquare" (A has no storage), NotSquare
// "hermitian_eigensystem", Mismatch "hermitian_eigensystem" (list length
// differs from n) and Failed "tqli" (no convergence; V and the eigenvalues
// are then partly transformed).
void hermitian_eigensystem(Matrix<double>& V, BaseList<double> eigenvalues, const Matrix<double>& A);

// The same decomposition, faster for orders in the hundreds, for callers
// that sort the eigenvalues or do not depend on their positions: the
// eigenvalues and their vectors agree with hermitian_eigensystem's to
// rounding, but where a row of A is partly tridiagonal already they may come
// out at other positions. Its Householder reduction sums its dot products in
// vector lanes, which can leave rounding noise where the classical sums
// cancel exactly and so reflect a row hermitian_eigensystem passes through.
// Same contract and failures otherwise, with "fast_hermitian_eigensystem"
// in place of "hermitian_eigensystem".
void fast_hermitian_eigensystem(Matrix<double>& V, BaseList<double> eigenvalues, const Matrix<double>& A);

// Householder reduction of the symmetric matrix in V (only its lower triangle
// is read) to T = Qᵀ·A·Q. On exit V holds Q, d the diagonal of T and e its
// sub-diagonal: e[i] couples rows i - 1 and i, e[0] = 0. d and e have n items.
// Throws Undefined "issquare", NotSquare "tred2", Mismatch "tred2" (d or e
// not of length n) and InvalidParameter "tred2" (n < 2).
void tred2(Matrix<double>& V, BaseList<double> d, BaseList<double> e);

// QL iteration with implicit shifts on the tridiagonal matrix (d, e) left by
// tred2, accumulating the rotations into V = Q. On exit d holds the
// eigenvalues, V the eigenvectors as columns in the same order, and e is
// destroyed. Order n < 2 is returned unchanged.
// Throws Undefined "issquare", NotSquare "tqli", Mismatch "tqli" (d or e not
// of length n) and Failed "tqli" when an eigenvalue needs more than 30
// iterations.
void tqli(BaseList<double> d, BaseList<double> e, Matrix<double>& V);

}  // namespace quorvex

#endif
