// The modes of a complex symmetric Liouville block (A = Aᵀ, not Hermitian)
// whose start and detection are one real vector u: the signal
// uᵀ·exp(A·t)·u = Σ_k (uᵀw_k)²·exp(λ_k·t), with eigenvectors normalised by
// w_kᵀw_k = 1 (then W⁻¹ = Wᵀ, and no inverse is needed).
//
// Method. A is reduced to a tridiagonal T = QᵀAQ by complex orthogonal
// Householder reflections H = 1 − 2·v·vᵀ/(vᵀv) (QᵀQ = 1), u carried along
// as Qᵀu; T is diagonalised by the implicit QL iteration with Wilkinson
// shifts, its plane rotations complex orthogonal (c² + s² = 1) and applied
// to the row Qᵀu only, which yields uᵀw_k without any eigenvector. That is
// the real symmetric algorithm with transposes for adjoints (G. H. Golub,
// C. F. Van Loan, Matrix Computations, 4th ed., 2013, §8.3; J. K. Cullum,
// R. A. Willoughby, Lanczos Algorithms for Large Symmetric Eigenvalue
// Computations, Vol. 1, 1985, ch. 6 on complex symmetric matrices): about
// 8·n³ real flops against ~25·n³ for the general complex QR with its
// eigenvectors and their inverse. The reduction's first direction is
// free (any real orthogonal start keeps A symmetric and grows nothing); it
// is a fixed pseudo-random one, as Liouvillians' sparse columns made the
// natural start e1 break down far more often.
//
// Numerics. The transformations are not unitary: a column with xᵀx ≈ 0
// (isotropic) or a rotation with f² + g² ≈ 0 makes them arbitrarily large
// and the reduction breaks down. Each reflection's norm (≤ 1 + 2‖v‖²/|vᵀv|)
// and each rotation's (|c|² + |s|²) must stay below kMaxGrowth = 1e4; the
// eigenvalues then err by ~n·ε·γ²·‖A − σ‖ and the weights by ~n·ε·γ²·Σ|c_k|
// at worst, γ the largest of them and σ the mean of A's diagonal, which
// is taken out first (measured far below that: 4e-9 of the spectrum's
// maximum with γ ~ 1e3 on blocks of 300). The result is checked against
// what no transformation can change: Σ c_k = uᵀu, Σ λ_k·c_k = uᵀAu and
// Σ λ_k²·c_k = (Au)ᵀ(Au), each to 1e-9 of the sum of the moduli of its
// terms; and Σ|c_k| may exceed uᵀu at most 1e4-fold (beyond that the
// weights cancel, as near an exceptional point of A, and lose what the
// cancellation costs). A QL step that does not deflate within 60 sweeps
// also fails. A failed reduction is tried again from two other starts;
// when all three fail nothing is appended and the caller solves the block
// by the general path (exchangespectrum.h). A defective A (an isotropic
// eigenvector, wᵀw = 0) fails from every start.
//
// Single-threaded; allocates a copy of A and O(n) besides.
#ifndef TESSALY_EXCHANGE_SYMMETRICMODES_H
#define TESSALY_EXCHANGE_SYMMETRICMODES_H

#include <Eigen/Core>
#include <vector>

#include "exchange/exchangespectrum.h"

namespace tessaly {

// Appends one mode per eigenvalue of `a` (complex symmetric; overwritten),
// weight scale·(uᵀw_k)², and returns true; or returns false with `dest`
// as it was when the reduction breaks down or a check fails (see above).
bool complex_symmetric_modes(std::vector<ExchangeMode>& dest, Eigen::MatrixXcd& a, const Eigen::VectorXd& u,
                             double scale);

}  // namespace tessaly

#endif
