/*
 * Holds the diagonal helpers for real matrices and the step from a real list to a complex diagonal
 * matrix. The shape tests come first because item access checks no range.
 */
#include "quorvex/base/matrix.h"

namespace quorvex {

double trace(const Matrix<double>& a) {
    // issquare itself throws Undefined for a matrix without storage.
    if (!a.issquare()) throw NotSquare("trace");
    double sum = 0.0;
    for (unsigned i = a.rows(); i-- > 0;) sum += a(i, i);
    return sum;
}

void add_to_diagonal(Matrix<double>& m, const BaseList<double>& l) {
    if (!m.issquare()) throw NotSquare("diagop");
    if (l.size() != m.rows()) throw Mismatch("diagop");
    for (unsigned i = 0; i < m.rows(); ++i) m(i, i) += l(i);
}

Matrix<complex> diagonal_matrix(const BaseList<double>& l) {
    const int n = static_cast<int>(l.size());
    Matrix<complex> d;
    // An empty list gives n = 0, which create rejects with InvalidParameter.
    d.create(n, n, complex(0.0));
    for (int i = 0; i < n; ++i) d(i, i) = complex(l(i));
    return d;
}

}  // namespace quorvex
