// InhomoStash: what is known about one Hilbert space of a spectrum
// calculation (its eigenbasis and eigenfrequencies), and unitary_isimtrans,
// which expresses an operator in the eigenbases of two such spaces.
#ifndef QUORVEX_SPECTRUM_INHOMO_STASH_H
#define QUORVEX_SPECTRUM_INHOMO_STASH_H

#include "quorvex/base/complex.h"
#include "quorvex/base/matrix.h"

namespace quorvex {

class InhomoStash {
  public:
    // transform_kind values.
    static constexpr int kNoTransform = 0;       // the basis is the eigenbasis
    static constexpr int kRealTransform = 1;     // real_transform is in use
    static constexpr int kComplexTransform = 2;  // complex_transform is in use

    int transform_kind = kNoTransform;
    Matrix<double> real_transform;      // eigenvectors as columns, column k for frequency k
    Matrix<complex> complex_transform;  // the same for a complex basis
    Matrix<double> frequencies;         // one row: eigenvalue k in column k
    Matrix<complex> propagators;        // filled by propagating calculations, only sized here
    bool propagators_valid = false;

    // Makes the eigen decomposition of the real symmetric H this store's
    // basis and frequencies. Order 0 empties the store; order 1 needs no
    // transformation; larger orders go through hermitian_eigensystem and
    // raise what it raises. Throws Undefined "issquare" and NotSquare
    // "InhomoStash::set_H" for a one-row H that is not 1 x 1.
    void set_H(const Matrix<double>& H);

    // Kind 0 with both transformation matrices released.
    void release_transform();
    // Frequencies or propagators are present.
    bool isset() const { return frequencies.defined() || propagators.defined(); }
    // The number of states: columns of `frequencies`, else rows of `propagators`.
    unsigned dimension() const { return frequencies.defined() ? frequencies.cols() : propagators.rows(); }
};

// dest := R′·A·C, where R′ is the transpose (conjugate transpose when complex)
// of the row store's transformation and a store of kind 0 stands for the
// identity; element (i, j) is <i|A|j> for row eigenvector i and column
// eigenvector j. Real·complex pairs are evaluated as (Rᵀ·A)·C, complex row
// transformations as Rᴴ·(A·C); with two kind-0 stores dest is a copy of A.
// Throws Failed "unitary_isimtrans: transformation undefined" for a kind
// other than 0, 1, 2 on either side, and the products' Mismatch when the
// shapes do not fit.
void unitary_isimtrans(Matrix<complex>& dest, const InhomoStash& R, const Matrix<complex>& A,
                       const InhomoStash& C);

}  // namespace quorvex

#endif
