/*
 * Keeps the eigenbasis and eigenvalues of a real symmetric matrix in a store and carries an
 * operator into the bases of two such stores. set_H fills the store and picks its transform_kind;
 * unitary_isimtrans later goes by that kind to choose the matrix it reads, so kind and matrix must
 * change together. The products refuse a destination that shares storage with an input, so
 * two-sided transformations go through a local matrix.
 */
#include "quorvex/spectrum/inhomo_stash.h"

#include "quorvex/base/products.h"
#include "quorvex/spectrum/eigensystem.h"

namespace quorvex {

void InhomoStash::release_transform() {
    real_transform.kill();
    complex_transform.kill();
    transform_kind = kNoTransform;
}

void InhomoStash::set_H(const Matrix<double>& H) {
    // Cleared before anything can throw, so the flag stops vouching for propagators of the
    // previous H even if the decomposition fails.
    propagators_valid = false;
    const unsigned n = H.rows();
    if (n == 0) {
        release_transform();
        frequencies.kill();
        propagators.kill();
        return;
    }
    if (n == 1) {
        if (!H.issquare()) throw NotSquare("InhomoStash::set_H");
        // A single state is its own eigenvector.
        release_transform();
        frequencies.create(1, 1, H(0, 0));
        return;
    }
    // hermitian_eigensystem writes into a view of exactly n items, so the row must have its full
    // length before the call.
    frequencies.create(1, static_cast<int>(n));
    if (transform_kind != kRealTransform) {
        release_transform();
        transform_kind = kRealTransform;
    }
    hermitian_eigensystem(real_transform, frequencies.row(), H);
}

namespace {

bool known_kind(int kind) {
    return kind >= InhomoStash::kNoTransform && kind <= InhomoStash::kComplexTransform;
}

// dest := B·C for a store C that has a transformation.
void right_multiply(Matrix<complex>& dest, const Matrix<complex>& B, const InhomoStash& C) {
    if (C.transform_kind == InhomoStash::kRealTransform)
        multiply(dest, B, C.real_transform);
    else
        multiply(dest, B, C.complex_transform);
}

}  // namespace

void unitary_isimtrans(Matrix<complex>& dest, const InhomoStash& R, const Matrix<complex>& A,
                       const InhomoStash& C) {
    // Both kinds are checked before dest is touched, so an unknown kind leaves it unchanged.
    if (!known_kind(R.transform_kind) || !known_kind(C.transform_kind))
        throw Failed("unitary_isimtrans: transformation undefined");
    const bool right = C.transform_kind != InhomoStash::kNoTransform;
    Matrix<complex> partial;
    switch (R.transform_kind) {
        case InhomoStash::kRealTransform:
            if (!right) {
                transpose_multiply(dest, R.real_transform, A);
                return;
            }
            transpose_multiply(partial, R.real_transform, A);
            right_multiply(dest, partial, C);
            return;
        case InhomoStash::kComplexTransform:
            if (!right) {
                conj_transpose_multiply(dest, R.complex_transform, A);
                return;
            }
            // With a 2 x 2 R and a 3 x 3 C, A is 2 x 3, and so are partial and dest.
            right_multiply(partial, A, C);
            conj_transpose_multiply(dest, R.complex_transform, partial);
            return;
        default:
            if (right)
                right_multiply(dest, A, C);
            else
                dest = A;
    }
}

}  // namespace quorvex
