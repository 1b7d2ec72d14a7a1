// The symmetric eigensystem written out step by step, as plainly as possible:
// scalar loops over a row-major array, every sum formed left to right, no
// blocking and no fused passes. It is slow on purpose. The library must leave
// every eigenvalue and eigenvector column in the position these steps give,
// which hinges on exact zeros: a row whose elements left of the sub-diagonal
// sum to exactly zero is passed through without a reflection.
#ifndef TESTS_QUORVEX_SPECTRUM_STEPWISE_EIGENSYSTEM_H
#define TESTS_QUORVEX_SPECTRUM_STEPWISE_EIGENSYSTEM_H

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#include "quorvex/base/vector_units.h"

namespace quorvex::test {

struct StepwiseResult {
    std::vector<double> a;  // eigenvectors as columns, row-major n x n
    std::vector<double> d;  // eigenvalues in the order they converge
};

// Householder reduction; a (row-major n x n) becomes Q, d the diagonal and e
// the sub-diagonal of the tridiagonal matrix.
QUORVEX_EXACT inline void stepwise_tred2(std::vector<double>& a, int n, std::vector<double>& d,
                                         std::vector<double>& e) {
    const std::size_t stride = static_cast<std::size_t>(n);
    auto at = [&](int i, int j) -> double& {
        return a[static_cast<std::size_t>(i) * stride + static_cast<std::size_t>(j)];
    };
    for (int i = n - 1; i >= 1; --i) {
        const int l = i - 1;
        double h = 0.0;
        double sigma = 0.0;
        for (int k = 0; k < l; ++k) sigma += std::fabs(at(i, k));
        if (l > 0 && sigma != 0.0) {
            const double scale = sigma + std::fabs(at(i, l));
            for (int k = 0; k <= l; ++k) {
                at(i, k) /= scale;
                h += at(i, k) * at(i, k);
            }
            double f = at(i, l);
            double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
            e[i] = scale * g;
            h -= f * g;
            at(i, l) = f - g;
            f = 0.0;
            for (int j = 0; j <= l; ++j) {
                at(j, i) = at(i, j) / h;
                g = 0.0;
                for (int k = 0; k <= j; ++k) g += at(j, k) * at(i, k);
                for (int k = j + 1; k <= l; ++k) g += at(k, j) * at(i, k);
                e[j] = g / h;
                f += e[j] * at(i, j);
            }
            const double hh = f / (h + h);
            for (int j = 0; j <= l; ++j) {
                f = at(i, j);
                g = e[j] - hh * f;
                e[j] = g;
                for (int k = 0; k <= j; ++k) at(j, k) -= f * e[k] + g * at(i, k);
            }
        } else {
            e[i] = at(i, l);
        }
        d[i] = h;
    }
    d[0] = 0.0;
    e[0] = 0.0;
    double* const q = a.data();  // the accumulation, in flat indices
    for (std::size_t i = 0; i < stride; ++i) {
        if (d[i] != 0.0) {
            for (std::size_t j = 0; j < i; ++j) {
                double g = 0.0;
                for (std::size_t k = 0; k < i; ++k) g += q[i * stride + k] * q[k * stride + j];
                for (std::size_t k = 0; k < i; ++k) q[k * stride + j] -= g * q[k * stride + i];
            }
        }
        d[i] = q[i * stride + i];
        q[i * stride + i] = 1.0;
        for (std::size_t j = 0; j < i; ++j) q[j * stride + i] = q[i * stride + j] = 0.0;
    }
}

// Implicit-shift QL on (d, e), rotations applied to the columns of z.
// Throws std::runtime_error after 30 iterations on one eigenvalue.
QUORVEX_EXACT inline void stepwise_tqli(std::vector<double>& d, std::vector<double>& e,
                                        std::vector<double>& z, int n) {
    if (n < 2) return;
    for (int i = 1; i < n; ++i) e[i - 1] = e[i];
    e[n - 1] = 0.0;
    for (int l = 0; l < n; ++l) {
        int iterations = 0;
        for (;;) {
            int m = l;
            for (; m <= n - 2; ++m) {
                const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                if (std::fabs(e[m]) + dd == dd) break;
            }
            if (m == l) break;
            if (iterations == 30) throw std::runtime_error("stepwise_tqli: no convergence");
            ++iterations;
            double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
            double r = std::sqrt(g * g + 1.0);
            g = d[m] - d[l] + e[l] / (g + (g >= 0.0 ? r : -r));
            double sn = 1.0, cs = 1.0, p = 0.0;
            for (int i = m - 1; i >= l; --i) {
                double f = sn * e[i];
                const double b = cs * e[i];
                if (std::fabs(f) >= std::fabs(g)) {
                    cs = g / f;
                    r = std::sqrt(cs * cs + 1.0);
                    e[i + 1] = f * r;
                    sn = 1.0 / r;
                    cs *= sn;
                } else {
                    sn = f / g;
                    r = std::sqrt(sn * sn + 1.0);
                    e[i + 1] = g * r;
                    cs = 1.0 / r;
                    sn *= cs;
                }
                g = d[i + 1] - p;
                r = (d[i] - g) * sn + 2.0 * cs * b;
                p = sn * r;
                d[i + 1] = g + p;
                g = cs * r - b;
                for (int k = 0; k < n; ++k) {
                    double* row = &z[static_cast<std::size_t>(k) * n];
                    f = row[i + 1];
                    row[i + 1] = sn * row[i] + cs * f;
                    row[i] = cs * row[i] - sn * f;
                }
            }
            d[l] -= p;
            e[l] = g;
            e[m] = 0.0;
        }
    }
}

// The whole decomposition of the row-major symmetric matrix `a` (n x n,
// n >= 3, the orders tred2 and tqli serve).
QUORVEX_EXACT inline StepwiseResult stepwise_eigensystem(std::vector<double> a, int n) {
    StepwiseResult r;
    r.d.assign(n, 0.0);
    std::vector<double> e(n, 0.0);
    stepwise_tred2(a, n, r.d, e);
    stepwise_tqli(r.d, e, a, n);
    r.a = std::move(a);
    return r;
}

}  // namespace quorvex::test

#endif
