// QL algorithm with implicit shifts for a symmetric tridiagonal matrix,
// accumulating the plane rotations into the eigenvector matrix.
//
// Each sweep chases the bulge from row m up to row l with Givens rotations
// (i = m-1 down to l), after a Wilkinson-type shift taken from the leading
// 2x2 block. The eigenvalue recurrence never reads the eigenvectors, so the
// rotations of several sweeps are stored and applied afterwards together:
// every element still sees exactly the same operations in the same order.
// They are applied to the transpose of V, where rotating columns i and i+1
// becomes a rotation of two contiguous rows, and in blocks of columns so
// that the row carried from one rotation to the next stays in registers and
// a block takes all the stored sweeps while it sits in cache (one sweep at a
// time would stream the whole matrix through memory per sweep).
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "quorvex/base/vector_units.h"
#include "quorvex/spectrum/eigensystem.h"

namespace quorvex {

namespace {

constexpr int kMaxIterations = 30;
// Vectors of columns of the transposed matrix rotated together: enough
// independent chains to hide the latency of the carried row. A block is
// kPacks vectors wide, 16 to 64 columns by the processor's vector width.
constexpr unsigned kPacks = 8;
constexpr unsigned kMaxBlock = 64;
// Sweeps stored before they are applied.
constexpr unsigned kBatch = 32;

void transpose_in_place(double* a, unsigned n) {
    for (unsigned i = 1; i < n; ++i)
        for (unsigned j = 0; j < i; ++j) std::swap(a[i * n + j], a[j * n + i]);
}

// First index m >= l whose sub-diagonal element is negligible against its
// neighbours on the diagonal (the matrix splits there), or n - 1.
QUORVEX_EXACT unsigned split_point(const double* d, const double* e, unsigned l, unsigned n) {
    unsigned m = l;
    for (; m + 1 < n; ++m) {
        const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        if (std::fabs(e[m]) + dd == dd) break;
    }
    return m;
}

// One implicit-shift QL sweep over rows l..m of (d, e); rotation i, acting on
// rows i and i+1, is left in (cs[i], sn[i]).
QUORVEX_EXACT void ql_sweep(double* d, double* e, unsigned l, unsigned m, double* cs, double* sn) {
    double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
    double r = std::sqrt(g * g + 1.0);
    g = d[m] - d[l] + e[l] / (g + (g >= 0.0 ? r : -r));
    double s = 1.0, c = 1.0, p = 0.0;
    for (unsigned i = m; i-- > l;) {
        const double f = s * e[i];
        const double b = c * e[i];
        if (std::fabs(f) >= std::fabs(g)) {
            c = g / f;
            r = std::sqrt(c * c + 1.0);
            e[i + 1] = f * r;
            s = 1.0 / r;
            c *= s;
        } else {
            s = f / g;
            r = std::sqrt(s * s + 1.0);
            e[i + 1] = g * r;
            c = 1.0 / r;
            s *= c;
        }
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0 * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
        cs[i] = c;
        sn[i] = s;
    }
    d[l] -= p;
    e[l] = g;
    e[m] = 0.0;
}

// Rotations m-1 down to l on `width` (at most kMaxBlock) columns of the
// transposed matrix w (row stride n), starting at w. Row i+1 is final once
// rotation i is done; row i is carried into rotation i-1. The columns go
// side by side, so that the chains of different columns overlap.
QUORVEX_EXACT void rotate_columns(double* w, unsigned n, unsigned width, unsigned l, unsigned m,
                                  const double* cs, const double* sn) {
    double x[kMaxBlock];
    for (unsigned k = 0; k < width; ++k) x[k] = w[m * n + k];
    for (unsigned i = m; i-- > l;) {
        const double c = cs[i], s = sn[i];
        const double* wi = w + i * n;
        double* wi1 = w + (i + 1) * n;
        for (unsigned k = 0; k < width; ++k) {
            const double zi = wi[k];
            wi1[k] = s * zi + c * x[k];
            x[k] = c * zi - s * x[k];
        }
    }
    for (unsigned k = 0; k < width; ++k) w[l * n + k] = x[k];
}

#if defined(__GNUC__)
// The same on a block of columns at once, in explicit vectors so that the carried
// row lives in registers (the compiler does not vectorise the chain across a
// local array by itself). Vectors are loaded and stored through memcpy, as
// rows need not be aligned.
template <class Pack>
QUORVEX_EXACT __attribute__((always_inline)) inline void rotate_packs(double* w, unsigned n, unsigned l,
                                                                      unsigned m, const double* cs,
                                                                      const double* sn) {
    constexpr unsigned lanes = sizeof(Pack) / sizeof(double), packs = kPacks;
    Pack x[packs];
    __builtin_memcpy(x, w + m * n, sizeof x);
    for (unsigned i = m; i-- > l;) {
        const double c = cs[i], s = sn[i];
        const double* wi = w + i * n;
        double* wi1 = w + (i + 1) * n;
        for (unsigned k = 0; k < packs; ++k) {
            Pack zi;
            __builtin_memcpy(&zi, wi + k * lanes, sizeof zi);
            const Pack y = s * zi + c * x[k];
            __builtin_memcpy(wi1 + k * lanes, &y, sizeof y);
            x[k] = c * zi - s * x[k];
        }
    }
    __builtin_memcpy(w + l * n, x, sizeof x);
}

using RotationKernel = void (*)(double*, unsigned, unsigned, unsigned, const double*, const double*);

// The kernels the processor runs, widest first; the columns left over by
// one go to the next, so that small matrices are vectorised too.
struct BlockRotations {
    RotationKernel kernels[3];
    unsigned widths[3];  // columns per call
    unsigned count;
};

QUORVEX_EXACT void rotate_block_2(double* w, unsigned n, unsigned l, unsigned m, const double* cs,
                                  const double* sn) {
    rotate_packs<Pack2>(w, n, l, m, cs, sn);
}

#if QUORVEX_VECTOR_DISPATCH
// Four or eight lanes where the processor has them. No product is fused into
// a sum, so the results are those of the two-lane kernel bit for bit.
QUORVEX_TARGET_AVX2 void rotate_block_4(double* w, unsigned n, unsigned l, unsigned m, const double* cs,
                                        const double* sn) {
    rotate_packs<Pack4>(w, n, l, m, cs, sn);
}

QUORVEX_TARGET_AVX512 void rotate_block_8(double* w, unsigned n, unsigned l, unsigned m, const double* cs,
                                          const double* sn) {
    rotate_packs<Pack8>(w, n, l, m, cs, sn);
}
#endif

BlockRotations select_block_rotations() {
    BlockRotations r{};
#if QUORVEX_VECTOR_DISPATCH
    if (cpu_has_avx512()) {
        r.kernels[r.count] = rotate_block_8;
        r.widths[r.count++] = 8 * kPacks;
    }
    if (cpu_has_avx2()) {
        r.kernels[r.count] = rotate_block_4;
        r.widths[r.count++] = 4 * kPacks;
    }
#endif
    r.kernels[r.count] = rotate_block_2;
    r.widths[r.count++] = 2 * kPacks;
    return r;
}
#else
using RotationKernel = void (*)(double*, unsigned, unsigned, unsigned, const double*, const double*);

struct BlockRotations {
    RotationKernel kernels[1];
    unsigned widths[1];
    unsigned count;
};

QUORVEX_EXACT void rotate_block_1(double* w, unsigned n, unsigned l, unsigned m, const double* cs,
                                  const double* sn) {
    rotate_columns(w, n, 2 * kPacks, l, m, cs, sn);
}

BlockRotations select_block_rotations() {
    return {{rotate_block_1}, {2 * kPacks}, 1};
}
#endif

// The rotations of up to kBatch sweeps, applied to the transposed matrix
// column block by column block.
class SweepBatch {
  public:
    SweepBatch(double* w, unsigned n)
        : w_(w), n_(n), capacity_(std::min(kBatch, n)), rotations_(2 * capacity_ * n) {}

    // Where the next sweep leaves its rotations (n items each).
    double* cs() { return rotations_.data() + 2 * count_ * n_; }
    double* sn() { return cs() + n_; }

    // Takes the sweep over rows l..m whose rotations are in cs(), sn().
    QUORVEX_EXACT void push(unsigned l, unsigned m) {
        rows_[count_][0] = l;
        rows_[count_][1] = m;
        if (++count_ == capacity_) flush();
    }

    QUORVEX_EXACT void flush() {
        static const BlockRotations rotations = select_block_rotations();
        unsigned k = 0;
        for (unsigned r = 0; r < rotations.count; ++r)
            for (const unsigned width = rotations.widths[r]; k + width <= n_; k += width)
                for (unsigned s = 0; s < count_; ++s)
                    rotations.kernels[r](w_ + k, n_, rows_[s][0], rows_[s][1], cs_of(s), sn_of(s));
        if (k < n_)
            for (unsigned s = 0; s < count_; ++s)
                rotate_columns(w_ + k, n_, n_ - k, rows_[s][0], rows_[s][1], cs_of(s), sn_of(s));
        count_ = 0;
    }

  private:
    const double* cs_of(unsigned s) const { return rotations_.data() + 2 * s * n_; }
    const double* sn_of(unsigned s) const { return cs_of(s) + n_; }

    double* w_;
    unsigned n_;
    unsigned capacity_;  // sweeps stored at most: fewer for small matrices
    std::vector<double> rotations_;
    unsigned rows_[kBatch][2] = {};
    unsigned count_ = 0;
};

// First index m >= l whose sub-diagonal element is below rounding of the
// whole matrix (norm · ε), or n - 1.
QUORVEX_EXACT unsigned split_against_norm(const double* e, unsigned l, unsigned n, double norm) {
    const double negligible = norm * std::numeric_limits<double>::epsilon();
    unsigned m = l;
    while (m + 1 < n && !(std::fabs(e[m]) <= negligible)) ++m;
    return m;
}

// Returns false when eigenvalue l does not converge within the allowed sweeps.
// The split test compares a sub-diagonal element with its own diagonal
// neighbours only, which a large cluster of eigenvalues at zero (equal shifts
// of 0 ppm, say) may never satisfy: their rounding noise is far above the
// neighbours' scale. Only when the sweeps run out is an element below the
// rounding of the whole matrix taken as the split instead, so every matrix
// the local test handles gives exactly the same result.
QUORVEX_EXACT bool converge(double* d, double* e, unsigned n, unsigned l, SweepBatch& batch, double norm) {
    for (int iteration = 0;; ++iteration) {
        unsigned m = split_point(d, e, l, n);
        if (m == l) return true;
        if (iteration == kMaxIterations) {
            // A zero the local test did not accept means NaN on the diagonal:
            // nothing converges. Otherwise every forced split zeroes one more
            // element, so this happens at most n - 1 times.
            m = split_against_norm(e, l, n, norm);
            if (m + 1 == n || e[m] == 0.0) return false;
            e[m] = 0.0;
            iteration = -1;  // a fresh allowance for the smaller block
            continue;
        }
        ql_sweep(d, e, l, m, batch.cs(), batch.sn());
        batch.push(l, m);
    }
}

}  // namespace

QUORVEX_EXACT void tqli(BaseList<double> d, BaseList<double> e, Matrix<double>& V) {
    if (!V.issquare()) throw NotSquare("tqli");
    const unsigned n = V.rows();
    if (d.size() != n || e.size() != n) throw Mismatch("tqli");
    if (n < 2) return;
    double* pd = d.vector();
    double* pe = e.vector();
    // Renumber the sub-diagonal so that e[i] couples rows i and i+1.
    for (unsigned i = 1; i < n; ++i) pe[i - 1] = pe[i];
    pe[n - 1] = 0.0;
    double norm = 0.0;
    for (unsigned i = 0; i < n; ++i) norm = std::max(norm, std::fabs(pd[i]) + std::fabs(pe[i]));

    double* w = V.vector();
    transpose_in_place(w, n);
    SweepBatch batch(w, n);
    for (unsigned l = 0; l < n; ++l) {
        if (!converge(pd, pe, n, l, batch, norm)) {
            batch.flush();
            transpose_in_place(w, n);
            throw Failed("tqli");
        }
    }
    batch.flush();
    transpose_in_place(w, n);
}

}  // namespace quorvex
