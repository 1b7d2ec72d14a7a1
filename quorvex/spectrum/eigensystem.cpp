#include "quorvex/spectrum/eigensystem.h"

#include <cmath>

#include "quorvex/base/small_list.h"
#include "quorvex/base/vector_units.h"
#include "quorvex/spectrum/tridiagonalize.h"

namespace quorvex {

namespace {

// Systems of up to six spin-1/2 nuclei keep the off-diagonal off the heap.
constexpr int kStackOrder = 96;

// One Jacobi rotation annihilates A(0, 1). tan θ is taken as the smaller
// root of t² + 2·θ·t - 1 = 0, so the rotation angle stays below π/4; when
// f is negligible against the diagonal difference t ≈ f/δ avoids θ²
// overflowing.
QUORVEX_EXACT void eigensystem2(Matrix<double>& V, BaseList<double> eigenvalues, const Matrix<double>& A) {
    const double a = A(0, 0), b = A(1, 1), f = A(0, 1);
    const double delta = a - b;
    double t;
    if (100.0 * std::fabs(f) + delta != delta) {
        const double theta = 0.5 * delta / f;
        t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        if (theta < 0.0) t = -t;
    } else if (delta != 0.0) {
        t = f / delta;
    } else {
        eigenvalues[0] = a;
        eigenvalues[1] = b;
        V.identity(2);
        return;
    }
    const double cs = 1.0 / std::sqrt(t * t + 1.0);
    V.create(2, 2);
    V(0, 0) = t * cs;
    V(0, 1) = cs;
    V(1, 0) = -cs;
    V(1, 1) = t * cs;
    eigenvalues[0] = b - f * t;
    eigenvalues[1] = a + f * t;
}

using Reduction = void (*)(Matrix<double>&, BaseList<double>, BaseList<double>);

void eigensystem(Matrix<double>& V, BaseList<double> eigenvalues, const Matrix<double>& A, Reduction reduce,
                 const char* name) {
    if (!A.issquare()) throw NotSquare(name);
    const unsigned n = A.rows();
    if (n != eigenvalues.size()) throw Mismatch(name);
    if (n == 1) {
        eigenvalues[0] = A(0, 0);
        V.create(1, 1, 1.0);
        return;
    }
    if (n == 2) {
        eigensystem2(V, eigenvalues, A);
        return;
    }
    if (&V != &A) V = A;
    SmallList<double, kStackOrder> offdiagonal(static_cast<int>(n));
    reduce(V, eigenvalues, offdiagonal.view());
    tqli(eigenvalues, offdiagonal.view(), V);
}

}  // namespace

void hermitian_eigensystem(Matrix<double>& V, BaseList<double> eigenvalues, const Matrix<double>& A) {
    eigensystem(V, eigenvalues, A, tred2, "hermitian_eigensystem");
}

void fast_hermitian_eigensystem(Matrix<double>& V, BaseList<double> eigenvalues, const Matrix<double>& A) {
    eigensystem(V, eigenvalues, A, tridiagonalize_fast, "fast_hermitian_eigensystem");
}

}  // namespace quorvex
