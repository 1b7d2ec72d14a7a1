// Householder reduction of a real symmetric matrix to tridiagonal form, with
// accumulation of the orthogonal transformation (the tred2 formulation of
// Martin, Reinsch and Wilkinson, Numer. Math. 11 (1968) 181).
//
// Row i (from the last up to the second) is reduced by the reflection
// P = 1 - u·uᵀ/h that annihilates its elements left of the sub-diagonal;
// afterwards the reflections are multiplied together into Q.
//
// Only the lower triangle of the working block is read and written, and the
// rank-2 update of one reflection shares its pass over the triangle with
// the matrix-vector product of the next (whose vector is the first row
// updated): each step reads and writes the triangle once instead of reading
// the whole block three times, which is what limits large orders.
//
// Every element of that product is summed left to right, as the classical
// column-oriented code sums it, so tred2 gives the same bits. That matters
// beyond rounding: a row is passed through without a reflection only when
// its elements left of the sub-diagonal are exactly zero, and a spin
// Hamiltonian has many elements that are zero only by exact cancellation.
// Another order of the sums leaves rounding noise there, reflects a row the
// classical steps pass through and so puts eigenvalues at other positions.
// The fast reduction (tridiagonalize_fast, for callers that do not depend on
// positions) sums the dot products in vector lanes instead.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "quorvex/base/small_list.h"
#include "quorvex/base/vector_units.h"
#include "quorvex/spectrum/eigensystem.h"
#include "quorvex/spectrum/tridiagonalize.h"

namespace quorvex {

namespace {

constexpr int kStackOrder = 128;

// The row loops below are compiled for the wider vector units too and the
// best the processor has is taken at run time. Each element's sum keeps its
// order and no product is fused into it (QUORVEX_CLONES, QUORVEX_EXACT), so
// every target and every build gives the same bits.

// acc[j] += rows(k)[j]·coef[k] for k = 0 .. count-1 in this order, j < len,
// where rows(k) starts at a + k·n. Four rows at a time, so that acc[j] stays
// in a register between them; the sums are formed in the same order.
QUORVEX_CLONES void add_scaled_rows(double* acc, const double* a, unsigned n, const double* coef,
                                    unsigned count, unsigned len) {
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
// vector in place. Returns h = |u|²/2; e_i receives the new sub-diagonal.
QUORVEX_EXACT double householder_vector(double* u, unsigned l, double scale, double& e_i) {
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

// The reflection of row i (l = i − 1), or h = 0 when the row is already
// tridiagonal and needs none (then e[i] is its sub-diagonal as it stands).
QUORVEX_EXACT double prepare_row(double* a, unsigned n, unsigned i, double* e) {
    const unsigned l = i - 1;
    double* u = a + i * n;
    double sigma = 0.0;
    for (unsigned k = 0; k < l; ++k) sigma += std::fabs(u[k]);
    if (l == 0 || sigma == 0.0) {
        e[i] = u[l];
        return 0.0;
    }
    return householder_vector(u, l, sigma + std::fabs(u[l]), e[i]);
}

using Pack = Pack8;
constexpr unsigned kLanes = sizeof(Pack) / sizeof(double);

// Packs are moved through memcpy, as rows need not be aligned; the helpers
// are macros because a function returning a Pack would change the calling
// convention between the targets a row loop is compiled for.
#define QUORVEX_LOAD(v, p) __builtin_memcpy(&(v), (p), sizeof(Pack))
#define QUORVEX_STORE(p, v) __builtin_memcpy((p), &(v), sizeof(Pack))

// p[k] += row[k]·x for k < len: the column sums, each still left to right
// over the rows.
QUORVEX_EXACT __attribute__((always_inline)) inline void add_column_share(double* p, const double* row,
                                                                          double x, unsigned len) {
    unsigned k = 0;
    for (const unsigned packed = len - len % kLanes; k < packed; k += kLanes) {
        Pack r, pk;
        QUORVEX_LOAD(r, row + k);
        QUORVEX_LOAD(pk, p + k);
        pk += r * x;
        QUORVEX_STORE(p + k, pk);
    }
    for (; k < len; ++k) p[k] += row[k] * x;
}

QUORVEX_EXACT __attribute__((always_inline)) inline double dot_left_to_right(const double* x, const double* y,
                                                                             unsigned len) {
    double total = 0.0;
    for (unsigned k = 0; k < len; ++k) total += x[k] * y[k];
    return total;
}

// One pass over rows 0..len−1 of the lower triangle: when `u` is given, the
// rank-2 update row_j −= u_j·q + q_j·u; then, when `next` is given, the
// product p = B·next of the (updated, symmetric) block, each row supplying
// its dot product with `next` and its share of the columns above it. p
// must hold zeros on entry. Reading the triangle once for both halves the
// memory traffic of the reduction. With kLeftToRight each row's dot product
// is one sum from its first element on (the classical order); otherwise it
// is split over vector lanes.
QUORVEX_CLONES void update_and_multiply(double* a, unsigned n, unsigned len, const double* u, const double* q,
                                        const double* next, double* p, bool left_to_right) {
    for (unsigned j = 0; j < len; ++j) {
        double* aj = a + j * n;
        if (u != nullptr) {
            const double uj = u[j], qj = q[j];
            const unsigned width = j + 1, packed = width - width % kLanes;
            unsigned k = 0;
            for (; k < packed; k += kLanes) {
                Pack row, qk, uk;
                QUORVEX_LOAD(row, aj + k);
                QUORVEX_LOAD(qk, q + k);
                QUORVEX_LOAD(uk, u + k);
                row -= uj * qk + qj * uk;
                QUORVEX_STORE(aj + k, row);
            }
            for (; k < width; ++k) aj[k] -= uj * q[k] + qj * u[k];
        }
        if (next == nullptr) continue;
        const double xj = next[j];
        if (left_to_right) {
            add_column_share(p, aj, xj, j);
            p[j] += dot_left_to_right(aj, next, j + 1);
            continue;
        }
        const unsigned below = j - j % kLanes;
        Pack dot = {};
        unsigned k = 0;
        for (; k < below; k += kLanes) {
            Pack row, x, pk;
            QUORVEX_LOAD(row, aj + k);
            QUORVEX_LOAD(x, next + k);
            QUORVEX_LOAD(pk, p + k);
            dot += row * x;
            pk += row * xj;
            QUORVEX_STORE(p + k, pk);
        }
        double total = 0.0;
        for (unsigned lane = 0; lane < kLanes; ++lane) total += dot[lane];
        for (; k < j; ++k) {
            total += aj[k] * next[k];
            p[k] += aj[k] * xj;
        }
        p[j] += total + aj[j] * xj;
    }
}

// p := p/h; column i := u/h for the later accumulation; p := q = p − (uᵀp/2h)·u.
QUORVEX_EXACT void form_q(double* a, unsigned n, unsigned i, double h, const double* u, double* p) {
    const unsigned l = i - 1;
    double f = 0.0;
    for (unsigned j = 0; j <= l; ++j) {
        a[j * n + i] = u[j] / h;
        p[j] /= h;
        f += p[j] * u[j];
    }
    const double hh = f / (h + h);
    for (unsigned j = 0; j <= l; ++j) p[j] -= hh * u[j];
}

// Rows i = n−1 down to 1. A reflection's rank-2 update of the leading block
// and the product the next reflection needs are made in one pass: row l of
// the block is updated first, as it is the next row to reduce.
QUORVEX_EXACT void reduce(double* a, unsigned n, double* d, double* e, double* p, double* next,
                          bool left_to_right) {
    double h = prepare_row(a, n, n - 1, e);
    bool ready = false;  // p already holds B·u for this row
    for (unsigned i = n - 1; i >= 1; --i) {
        const unsigned l = i - 1;
        const double* u = a + i * n;
        d[i] = h;
        if (h == 0.0) {
            if (l > 0) h = prepare_row(a, n, l, e);
            ready = false;
            continue;
        }
        if (!ready) {
            std::fill(p, p + l + 1, 0.0);
            update_and_multiply(a, n, l + 1, nullptr, nullptr, u, p, left_to_right);
        }
        form_q(a, n, i, h, u, p);
        double* al = a + l * n;
        for (unsigned k = 0; k <= l; ++k) al[k] -= u[l] * p[k] + p[l] * u[k];
        h = l > 0 ? prepare_row(a, n, l, e) : 0.0;
        ready = h != 0.0;
        std::fill(next, next + l, 0.0);
        update_and_multiply(a, n, l, u, p, ready ? al : nullptr, next, left_to_right);
        std::swap(p, next);
    }
    d[0] = 0.0;
    e[0] = 0.0;
}

// Q = P(n-1)···P(1), built from the smallest leading block outwards: the
// leading i x i block holds the product so far, and the reflection of row i
// (u in row i, u/h in column i) acts on it as P = 1 − (u/h)·uᵀ. The
// reflections are taken up to kReflectors at a time in the compact WY form
// of Schreiber and Van Loan (SIAM J. Sci. Stat. Comput. 10 (1989) 53):
// P(s−1)···P(i0) = 1 − V·S·Uᵀ with S unit lower triangular, so that the
// block is read twice per batch rather than three times per reflection.
// Small matrices take smaller batches: the products of a batch treat the
// whole leading block as dense, which would cost more than it saves.
constexpr unsigned kReflectors = 32;

class Accumulation {
  public:
    explicit Accumulation(unsigned n)
        : n_(n),
          width_(std::min(kReflectors, std::max(4u, n / 4))),
          work_(4 * static_cast<std::size_t>(width_) * n + width_ * width_) {}

    QUORVEX_EXACT void run(double* a, double* d) {
        for (unsigned i0 = 0; i0 < n_; i0 += width_) batch(a, d, i0, std::min(width_, n_ - i0));
    }

  private:
    double* u(unsigned r) { return work_.data() + static_cast<std::size_t>(r) * n_; }  // uᵀ of reflection r
    double* y(unsigned r) { return u(width_) + static_cast<std::size_t>(r) * n_; }
    double* z(unsigned r) { return y(width_) + static_cast<std::size_t>(r) * n_; }
    double* v(unsigned k) { return z(width_) + static_cast<std::size_t>(k) * width_; }  // −(u/h)[k]
    double* s(unsigned r) { return v(n_) + r * width_; }

    // Reflections i0 .. i0+b−1 taken out of a, their rows and columns made
    // unit vectors, d[i] set to the diagonal they held.
    QUORVEX_EXACT void take(double* a, double* d, unsigned i0, unsigned b) {
        const unsigned end = i0 + b;
        for (unsigned r = 0; r < b; ++r) {
            const unsigned i = i0 + r;
            double* ur = u(r);
            std::fill(ur, ur + end, 0.0);
            for (unsigned k = 0; k < end; ++k) v(k)[r] = 0.0;
            if (d[i] != 0.0)
                for (unsigned k = 0; k < i; ++k) {
                    ur[k] = a[i * n_ + k];
                    v(k)[r] = -a[k * n_ + i];
                }
            d[i] = a[i * n_ + i];
        }
        for (unsigned i = i0; i < end; ++i) {
            for (unsigned k = 0; k < end; ++k) a[i * n_ + k] = a[k * n_ + i] = 0.0;
            a[i * n_ + i] = 1.0;
        }
    }

    // S row by row: S(r, q) = −Σ_{q ≤ q' < r} (u_rᵀ·v_q')·S(q', q).
    QUORVEX_EXACT void form_s(unsigned b, unsigned end) {
        double c[kReflectors];
        for (unsigned r = 0; r < b; ++r) {
            for (unsigned q = 0; q < r; ++q) {
                double dot = 0.0;
                for (unsigned k = 0; k < end; ++k) dot -= u(r)[k] * v(k)[q];
                c[q] = dot;
            }
            double* sr = s(r);
            for (unsigned q = 0; q < r; ++q) {
                double t = 0.0;
                for (unsigned q2 = q; q2 < r; ++q2) t -= c[q2] * s(q2)[q];
                sr[q] = t;
            }
            sr[r] = 1.0;
        }
    }

    QUORVEX_EXACT void batch(double* a, double* d, unsigned i0, unsigned b) {
        const unsigned end = i0 + b;
        take(a, d, i0, b);
        form_s(b, end);
        // Y = Uᵀ·X over the leading end x end block X, eight rows of X at a
        // time so that they stay in cache for every row of Y.
        for (unsigned r = 0; r < b; ++r) std::fill(y(r), y(r) + end, 0.0);
        for (unsigned k0 = 0; k0 < end; k0 += 8)
            for (unsigned r = 0; r < b; ++r) {
                const unsigned support = i0 + r;  // u_r is zero from here on
                if (k0 >= support) continue;
                add_scaled_rows(y(r), a + k0 * n_, n_, u(r) + k0, std::min(8u, support - k0), end);
            }
        // Z = S·Y, then X := X − V·Z.
        for (unsigned r = 0; r < b; ++r) {
            std::fill(z(r), z(r) + end, 0.0);
            add_scaled_rows(z(r), y(0), n_, s(r), r + 1, end);
        }
        for (unsigned k = 0; k < end; ++k) add_scaled_rows(a + k * n_, z(0), n_, v(k), b, end);
    }

    unsigned n_;
    unsigned width_;  // reflections per batch
    std::vector<double> work_;
};

QUORVEX_EXACT void reduce_and_accumulate(Matrix<double>& V, BaseList<double> d, BaseList<double> e,
                                         bool left_to_right) {
    const unsigned n = V.rows();
    double* a = V.vector();
    SmallList<double, 2 * kStackOrder> work(static_cast<int>(2 * n));
    reduce(a, n, d.vector(), e.vector(), work.vector(), work.vector() + n, left_to_right);
    Accumulation(n).run(a, d.vector());
}

}  // namespace

QUORVEX_EXACT void tred2(Matrix<double>& V, BaseList<double> d, BaseList<double> e) {
    if (!V.issquare()) throw NotSquare("tred2");
    const unsigned n = V.rows();
    if (d.size() != n || e.size() != n) throw Mismatch("tred2");
    if (n < 2) throw InvalidParameter("tred2");
    reduce_and_accumulate(V, d, e, true);
}

QUORVEX_EXACT void tridiagonalize_fast(Matrix<double>& V, BaseList<double> d, BaseList<double> e) {
    reduce_and_accumulate(V, d, e, false);
}

}  // namespace quorvex
