// The complex symmetric path against Eigen's general eigensolver on a small
// matrix, and its refusal where every reduction breaks down.
#include "exchange/symmetricmodes.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Eigenvalues>
#include <complex>
#include <vector>

namespace {

using Complex = std::complex<double>;

constexpr double kAgreementTol = 1e-11;  // of the largest weight, or of ‖A‖ for eigenvalues

// A 7 × 7 complex symmetric matrix (two reflections and the QL): each
// eigenvalue of the general solution and its weight (uᵀV)_k·(V⁻¹u)_k are
// those of the nearest mode.
TEST(ComplexSymmetricModes, MatchTheGeneralEigensolver) {
    const int n = 7;
    Eigen::MatrixXcd a(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c <= r; ++c) {
            // Real parts like exchange rates, imaginary like couplings and shifts.
            const Complex x(r == c ? -3.0 - r : 0.7 * ((r * c) % 3),
                            r == c ? 20.0 * r : 1.3 * ((r + 2 * c) % 4));
            a(r, c) = a(c, r) = x;
        }
    Eigen::VectorXd u(n);
    for (int k = 0; k < n; ++k) u(k) = 1.0 + 0.25 * k;
    const Eigen::ComplexEigenSolver<Eigen::MatrixXcd> solver(a, true);
    const Eigen::VectorXcd left = solver.eigenvectors().transpose() * u.cast<Complex>();
    const Eigen::VectorXcd right = solver.eigenvectors().partialPivLu().solve(u.cast<Complex>());
    std::vector<tessaly::ExchangeMode> modes;
    Eigen::MatrixXcd work = a;
    ASSERT_TRUE(tessaly::complex_symmetric_modes(modes, work, u, 2.0));
    ASSERT_EQ(modes.size(), static_cast<std::size_t>(n));
    const double norm = a.norm(), largest = (left.cwiseProduct(right)).cwiseAbs().maxCoeff();
    for (int k = 0; k < n; ++k) {
        const Complex lambda = solver.eigenvalues()(k);
        std::size_t nearest = 0;
        for (std::size_t m = 1; m < modes.size(); ++m)
            if (std::abs(modes[m].eigenvalue - lambda) < std::abs(modes[nearest].eigenvalue - lambda))
                nearest = m;
        EXPECT_LE(std::abs(modes[nearest].eigenvalue - lambda), kAgreementTol * norm) << "eigenvalue " << k;
        EXPECT_LE(std::abs(modes[nearest].weight - 2.0 * left(k) * right(k)), 2.0 * kAgreementTol * largest)
            << "weight " << k;
    }
}

// −1 + (−i, 1; 1, i) is a Jordan block: its one eigenvector (1, i) is
// isotropic, no normalisation wᵀw = 1 exists, and every start of the
// reduction breaks down (beside a third, plain eigenvalue). The path must
// refuse and leave the modes it was given alone.
TEST(ComplexSymmetricModes, RefuseADefectiveMatrix) {
    Eigen::MatrixXcd a = Eigen::MatrixXcd::Zero(3, 3);
    a.diagonal() << Complex(-1.0, -1.0), Complex(-1.0, 1.0), Complex(-2.0, 3.0);
    a(1, 0) = a(0, 1) = 1.0;
    std::vector<tessaly::ExchangeMode> modes = {{Complex(-1.0, 3.0), Complex(0.5, 0.0)}};
    const Eigen::VectorXd u = Eigen::Vector3d(1.0, 0.5, 1.0);
    EXPECT_FALSE(tessaly::complex_symmetric_modes(modes, a, u, 1.0));
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].eigenvalue, Complex(-1.0, 3.0));
}

}  // namespace
