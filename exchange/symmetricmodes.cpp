#include "exchange/symmetricmodes.h"

#include <cmath>
#include <complex>
#include <limits>
#include <random>

namespace tessaly {

namespace {

using Complex = std::complex<double>;

constexpr double kMaxGrowth = 1e4;        // norm of one transformation
constexpr double kMomentTol = 1e-9;       // of the sum of the terms' moduli
constexpr double kMaxCancellation = 1e4;  // Σ|c_k| over uᵀu
constexpr int kMaxSweeps = 60;            // per eigenvalue
constexpr int kAttempts = 3;              // starts of the reduction
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// xᵀy, without the conjugation of a complex dot product.
template <typename X, typename Y>
Complex bilinear(const X& x, const Y& y) {
    return x.cwiseProduct(y).sum();
}

// a := H·a·H and y := H·y for H = 1 − β·v·vᵀ (a symmetric); p is work.
void reflect(Eigen::Ref<Eigen::MatrixXcd> a, Eigen::Ref<Eigen::VectorXcd> y, Eigen::Ref<Eigen::VectorXcd> p,
             const Eigen::Ref<const Eigen::VectorXcd>& v, Complex beta) {
    // H·a·H = a − v·wᵀ − w·vᵀ, w = β·a·v − (β²/2)(vᵀav)·v.
    p.noalias() = beta * (a * v);
    p -= (0.5 * beta * bilinear(v, p)) * v;
    a.noalias() -= v * p.transpose();
    a.noalias() -= p * v.transpose();
    y -= (beta * bilinear(v, y)) * v;
}

// a := T = QᵀaQ, tridiagonal, in (diagonal, off): off[k] couples k and
// k + 1; y := Qᵀy. False when a reflection grows beyond kMaxGrowth.
bool tridiagonalise(Eigen::MatrixXcd& a, Eigen::VectorXcd& diagonal, Eigen::VectorXcd& off,
                    Eigen::VectorXcd& y) {
    const Eigen::Index n = a.rows();
    diagonal.resize(n);
    off.setZero(n);
    Eigen::VectorXcd v(n), p(n);
    for (Eigen::Index k = 0; k + 2 < n; ++k) {
        const Eigen::Index m = n - k - 1;
        diagonal(k) = a(k, k);
        const auto x = a.col(k).tail(m);
        if (x.tail(m - 1).squaredNorm() == 0.0) {  // already tridiagonal here
            off(k) = x(0);
            continue;
        }
        // H·x = α·e1 needs α² = xᵀx; the sign keeps v = x − α·e1 large.
        Complex alpha = std::sqrt(bilinear(x, x));
        if (std::abs(x(0) - alpha) < std::abs(x(0) + alpha)) alpha = -alpha;
        auto vm = v.head(m);
        vm = x;
        vm(0) -= alpha;
        const Complex vv = bilinear(vm, vm);
        if (!(std::abs(vv) * kMaxGrowth > 2.0 * vm.squaredNorm())) return false;
        reflect(a.bottomRightCorner(m, m), y.tail(m), p.head(m), vm, 2.0 / vv);
        off(k) = alpha;
    }
    if (n >= 2) {
        diagonal(n - 2) = a(n - 2, n - 2);
        off(n - 2) = a(n - 1, n - 2);
    }
    diagonal(n - 1) = a(n - 1, n - 1);
    return true;
}

// The eigenvalues of the tridiagonal (diagonal, off) into `diagonal`, y
// := yᵀZ for its eigenvectors Z; the implicit QL of tqli with complex
// orthogonal rotations. False on a rotation beyond kMaxGrowth or no
// convergence.
bool tridiagonal_ql(Eigen::VectorXcd& d, Eigen::VectorXcd& e, Eigen::VectorXcd& y) {
    const int n = static_cast<int>(d.size());
    for (int l = 0; l < n; ++l) {
        int sweeps = 0, m = l;
        do {
            for (m = l; m < n - 1; ++m)
                if (std::abs(e(m)) <= kEpsilon * (std::abs(d(m)) + std::abs(d(m + 1)))) break;
            if (m == l) break;
            if (++sweeps > kMaxSweeps) return false;
            // The shift: the eigenvalue of the leading 2 × 2 nearer d(l).
            Complex g = (d(l + 1) - d(l)) / (2.0 * e(l));
            Complex r = std::sqrt(g * g + 1.0);
            if (std::abs(g + r) < std::abs(g - r)) r = -r;
            g = d(m) - d(l) + e(l) / (g + r);
            Complex s = 1.0, c = 1.0, p = 0.0;
            bool underflow = false;
            for (int i = m - 1; i >= l; --i) {
                const Complex f = s * e(i), b = c * e(i);
                const double size = std::norm(f) + std::norm(g);
                r = std::sqrt(f * f + g * g);
                e(i + 1) = r;
                if (size == 0.0) {  // both zero: the chase ends here
                    d(i + 1) -= p;
                    e(m) = 0.0;
                    underflow = true;
                    break;
                }
                if (!(std::norm(r) * kMaxGrowth > size)) return false;  // |c|² + |s|² too large
                s = f / r;
                c = g / r;
                g = d(i + 1) - p;
                r = (d(i) - g) * s + 2.0 * c * b;
                p = s * r;
                d(i + 1) = g + p;
                g = c * r - b;
                const Complex next = y(i + 1);
                y(i + 1) = s * y(i) + c * next;
                y(i) = c * y(i) - s * next;
            }
            if (underflow) continue;
            d(l) -= p;
            e(l) = g;
            e(m) = 0.0;
        } while (m != l);
    }
    return true;
}

// Whether Σ terms = expected to kMomentTol of Σ|terms|.
bool moment_holds(Complex sum, double moduli, Complex expected) {
    return std::abs(sum - expected) <= kMomentTol * moduli;
}

}  // namespace

bool complex_symmetric_modes(std::vector<ExchangeMode>& dest, Eigen::MatrixXcd& a, const Eigen::VectorXd& u,
                             double scale) {
    const Eigen::Index n = a.rows();
    const double uu = u.squaredNorm();
    if (n == 0 || uu == 0.0) return true;
    // The mean of the diagonal (the common offset of the coherences'
    // frequencies) removed: the errors scale with ‖A − σ‖.
    const Complex shift = a.diagonal().mean();
    a.diagonal().array() -= shift;
    const Eigen::VectorXcd au = a * u;
    const Complex firstMoment = u.dot(au.real()) + Complex(0.0, 1.0) * u.dot(au.imag());
    const Complex secondMoment = bilinear(au, au);
    const Eigen::MatrixXcd shifted = a;  // for every attempt
    Eigen::VectorXcd diagonal, off, y, work(n);
    Eigen::VectorXd start(n);
    std::mt19937 numbers(1);  // fixed: the same modes every time
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The reduction starts from a pseudo-random direction, by a real
        // reflection (unitary and orthogonal at once, so it grows nothing):
        // from e1, where L's columns are sparse, it broke down on a third of
        // the blocks of 300 tried, from a dense start on one in a hundred.
        a = shifted;
        y = u.cast<Complex>();
        for (Eigen::Index k = 0; k < n; ++k) start(k) = numbers() / 4294967296.0 - 0.5;
        reflect(a, y, work, start.cast<Complex>(), Complex(2.0 / start.squaredNorm()));
        if (!tridiagonalise(a, diagonal, off, y) || !tridiagonal_ql(diagonal, off, y)) continue;
        Complex sums[3] = {0.0, 0.0, 0.0};
        double moduli[3] = {0.0, 0.0, 0.0};
        for (Eigen::Index k = 0; k < n; ++k) {
            const Complex c = y(k) * y(k), lambda = diagonal(k);
            sums[0] += c;
            sums[1] += lambda * c;
            sums[2] += lambda * lambda * c;
            moduli[0] += std::abs(c);
            moduli[1] += std::abs(lambda * c);
            moduli[2] += std::abs(lambda * lambda * c);
        }
        if (!(moduli[0] <= kMaxCancellation * uu) || !moment_holds(sums[0], moduli[0], uu) ||
            !moment_holds(sums[1], moduli[1], firstMoment) || !moment_holds(sums[2], moduli[2], secondMoment))
            continue;
        for (Eigen::Index k = 0; k < n; ++k) dest.push_back({diagonal(k) + shift, scale * y(k) * y(k)});
        return true;
    }
    return false;
}

}  // namespace tessaly
