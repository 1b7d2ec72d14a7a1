// Householder reduction of a real symmetric matrix to tridiagonal form, with
// accumulation of the orthogonal transformation.
//
// Row i (from the last up to the second) is reduced by the reflection
// P = 1 - u·uᵀ/h that annihilates its elements left of the sub-diagonal;
// afterwards the reflections are multiplied together into Q.
//
// Numerically this is the classical column-oriented formulation: every sum
// is accumulated over the same terms in the same order, so results agree
// with it bit for bit. Only the memory traffic is reorganised so that the
// inner loops run along rows: the working block above the diagonal is kept
// as a mirror of the lower triangle (the rank-2 update of a symmetric matrix
// gives identical values on both sides, since x + y = y + x in floating
// point), which turns the symmetric matrix-vector product into row updates.
#include <cmath>

#include "quorvex/base/small_list.h"
#include "quorvex/spectrum/eigensystem.h"

namespace quorvex {

namespace {

constexpr int kStackOrder = 128;

// The lower triangle is the input; the upper one becomes its mirror.
void mirror_lower_triangle(double* a, unsigned n) {
    for (unsigned i = 1; i < n; ++i)
        for (unsigned j = 0; j < i; ++j) a[j * n + i] = a[i * n + j];
}

// acc[j] += rows(k)[j]·coef[k] for k = 0 .. count-1 in this order, j < len,
// where rows(k) starts at a + k·n. Four rows at a time, so that acc[j] stays
// in a register between them; the sums are formed in the same order.
void add_scaled_rows(double* acc, const double* a, unsigned n, const double* coef, unsigned count,
                     unsigned len) {
    unsigned k = 0;
    for (; k + 4 <= count; k += 4) {
        const double* r0 = a + k * n;
        const double *r1 = r0 + n, *r2 = r1 + n, *r3 = r2 + n;
        const double c0 = coef[k], c1 = coef[k + 1], c2 = coef[k + 2], c3 = coef[k + 3];
        for (unsigned j = 0; j < len; ++j) {
            double t = acc[j];
            t += r0[j] * c0;
            t += r1[j] * c1;
            t += r2[j] * c2;
            t += r3[j] * c3;
            acc[j] = t;
        }
    }
    for (; k < count; ++k) {
        const double* r = a + k * n;
        const double c = coef[k];
        for (unsigned j = 0; j < len; ++j) acc[j] += r[j] * c;
    }
}

// Scales u = row i (items 0..l) by the sum of magnitudes, which guards the
// squared norm against overflow and underflow, and forms the Householder
// vector in place. Returns h = |u|²/2; e[i] receives the new sub-diagonal.
double householder_vector(double* u, unsigned l, double scale, double& e_i) {
    double h = 0.0;
    for (unsigned k = 0; k <= l; ++k) {
        u[k] /= scale;
        h += u[k] * u[k];
    }
    const double f = u[l];
    const double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
    e_i = scale * g;
    h -= f * g;
    u[l] = f - g;
    return h;
}

// p = A·u/h over the leading (l+1) block into e, column i of a := u/h for
// the later accumulation, then the block's rank-2 update
// A := A - (u·qᵀ + q·uᵀ) with q = p - (uᵀp/2h)·u.
void reflect_block(double* a, unsigned n, unsigned i, double h, double* e) {
    const unsigned l = i - 1;
    const double* u = a + i * n;
    for (unsigned j = 0; j <= l; ++j) e[j] = 0.0;
    add_scaled_rows(e, a, n, u, i, i);
    double f = 0.0;
    for (unsigned j = 0; j <= l; ++j) {
        a[j * n + i] = u[j] / h;
        e[j] /= h;
        f += e[j] * u[j];
    }
    const double hh = f / (h + h);
    for (unsigned j = 0; j <= l; ++j) e[j] -= hh * u[j];
    for (unsigned j = 0; j <= l; ++j) {
        double* aj = a + j * n;
        const double fj = u[j], gj = e[j];
        for (unsigned k = 0; k <= l; ++k) aj[k] -= (fj * e[k] + gj * u[k]);
    }
}

void reduce(double* a, unsigned n, double* d, double* e) {
    for (unsigned i = n - 1; i >= 1; --i) {
        const unsigned l = i - 1;
        double* u = a + i * n;
        double h = 0.0;
        double sigma = 0.0;
        for (unsigned k = 0; k < l; ++k) sigma += std::fabs(u[k]);
        if (l > 0 && sigma != 0.0) {
            // A row already tridiagonal (sigma = 0) needs no reflection.
            h = householder_vector(u, l, sigma + std::fabs(u[l]), e[i]);
            reflect_block(a, n, i, h, e);
        } else {
            e[i] = u[l];
        }
        d[i] = h;
    }
    d[0] = 0.0;
    e[0] = 0.0;
}

// Q = P(n-1)···P(1), built from the smallest leading block outwards. A
// reflection with h ≠ 0 (u in row i, u/h in column i) updates the block as
// g = uᵀ·Q, Q := Q - (u/h)·g; then row and column i become unit vectors.
void accumulate(double* a, unsigned n, double* d, double* g) {
    for (unsigned i = 0; i < n; ++i) {
        double* ai = a + i * n;
        if (d[i] != 0.0) {
            for (unsigned j = 0; j < i; ++j) g[j] = 0.0;
            add_scaled_rows(g, a, n, ai, i, i);
            for (unsigned k = 0; k < i; ++k) {
                double* ak = a + k * n;
                const double vk = ak[i];
                for (unsigned j = 0; j < i; ++j) ak[j] -= g[j] * vk;
            }
        }
        d[i] = ai[i];
        ai[i] = 1.0;
        for (unsigned j = 0; j < i; ++j) a[j * n + i] = ai[j] = 0.0;
    }
}

}  // namespace

void tred2(Matrix<double>& V, BaseList<double> d, BaseList<double> e) {
    if (!V.issquare()) throw NotSquare("tred2");
    const unsigned n = V.rows();
    if (d.size() != n || e.size() != n) throw Mismatch("tred2");
    if (n < 2) throw InvalidParameter("tred2");
    double* a = V.vector();
    mirror_lower_triangle(a, n);
    reduce(a, n, d.vector(), e.vector());
    SmallList<double, kStackOrder> g(static_cast<int>(n));
    accumulate(a, n, d.vector(), g.vector());
}

}  // namespace quorvex
