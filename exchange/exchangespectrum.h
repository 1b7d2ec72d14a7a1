// The 1H spectrum of a spin system under chemical exchange, from the
// equation of motion of the density matrix with exchange terms, restricted
// to the coherences F+(1H) detects (Kaplan–Alexander, in Binsch's
// formulation for coupled spins):
//   J. I. Kaplan, J. Chem. Phys. 28 (1958) 278;
//   S. Alexander, J. Chem. Phys. 37 (1962) 967;
//   G. Binsch, J. Am. Chem. Soc. 91 (1969) 1304.
//
// Physics. Species s has population p_s and the Hamiltonian of its own
// spin system (spinmodel.h: isotropic J between like nuclei, z·z between
// unlike ones), in the basis of the groups' total spins, each state counted
// as often as the single spins hold it (productbasis.h). Its
// coherences ρ_s,ab with 1H Fz(b) = Fz(a) + 1 and every other nucleus' Fz
// equal evolve by
//   dρ_s/dt = −i·2π[H_s, ρ_s] − R2·ρ_s + Σ_mutual k·(P ρ_s Pᵀ − ρ_s)
//             + Σ_{t} (k_ts·ρ_t − k_st·ρ_s),
// with R2 = π·lineWidth (the natural line, full width in Hz), P the state
// permutation of a swap, and k_st the rate from s to t (k_ts by detailed
// balance). Starting from ρ_s(0) = p_s·F−, the signal Σ_s Tr(F+·ρ_s(t)) is
// a sum of damped exponentials, one per eigenvalue λ_k of the Liouvillian
// L: with L = V·Λ·V⁻¹, d the detection vector and ρ0 the start,
//   S(ν) = Re Σ_k c_k / (i·2π·ν − λ_k),   c_k = (dᵀV)_k · (V⁻¹ρ0)_k · R2 / D,
// D the number of product states of the single spins. At rate 0 each line
// is then a Lorentzian whose peak height is p_s times its stamped height in the block path (the
// area in Hz is that times π·lineWidth/2), so a spectrum without exchange
// lies on the static one; Σ_k c_k = R2/D·Σ_s p_s·Tr(F+F−) at every rate,
// which keeps the total intensity.
//
// Numerics. L is split into blocks by the Fz of every nucleus of the bra
// (the ket's 1H Fz is one higher) and the total spin of every group, the
// blocks a swap carries into one another taken together; the start ρ0
// carries each state's multiplicity.
//
// The symmetric path, tried first. In the real product basis L is complex
// symmetric after a diagonal similarity: −i·2π(H ⊗ 1 − 1 ⊗ Hᵀ) of real
// symmetric H, the diagonal −R2, k·(P⊗P − 1) with P an involutive
// permutation, and between species, with D = diag(√p_s), D⁻¹LD symmetric
// by detailed balance. The start and detection vectors then become one
// real vector u = D·d (times the multiplicity), and the weights are
// (uᵀw_k)² for eigenvectors with w_kᵀw_k = 1: complex_symmetric_modes
// (symmetricmodes.h; complex orthogonal tridiagonalisation and QL, ~8·n³
// flops, no eigenvectors, no inverse). Its transformations are not unitary;
// where they grow beyond its bounds or the conserved moments disagree (for
// a block built otherwise, a nearly isotropic column, an exceptional
// point) the block goes to the general path.
//
// The general path: Eigen's complex QR (Eigen::ComplexEigenSolver, ~25·n³)
// with the eigenvectors' LU. L is not normal, so the weights lose accuracy
// as the eigenvector matrix's condition κ(V) grows, and the eigenvalues err
// by ~ε·‖L‖: the spectrum is exact to about ε·(κ(V)² + k/R2) of its
// maximum. At an exceptional point (two-site exchange of equal populations
// at k = π·Δν exactly) V is singular; a block whose V has a reciprocal
// condition below 1e-7 is solved again with its rates moved by 1e-6 of
// themselves, which keeps ~1e-6 of the spectrum there. The two paths agree
// to ~1e-8 of the maximum on six coupled spins (blocks of 300).
//
// Modes whose weight is below 1e-14 of the largest are dropped. The sum
// over the points takes the modes two at a time over one division.
//
// Everything throws SpinSystemFileError (spinsystemfile.h) for a system
// that breaks the file's rules, SpinSystemError as the block path, and
// ExchangeLimitError for a block beyond limits::kMaxLiouvilleBlock.
#ifndef TESSALY_EXCHANGE_EXCHANGESPECTRUM_H
#define TESSALY_EXCHANGE_EXCHANGESPECTRUM_H

#include <complex>
#include <cstdint>
#include <vector>

#include "exchange/exchangesystem.h"
#include "quorvex/base/list.h"
#include "simulation/acquisition.h"
#include "simulation/spinmodel.h"

namespace tessaly {

namespace limits {
// Coherences of one block of the Liouvillian (species × bra states × ket
// states): a block of n costs ~8·n³ flops by the symmetric path, ~25·n³ by
// the general one where that breaks down, and 16·n² bytes twice over.
inline constexpr int kMaxLiouvilleBlock = 1024;
}  // namespace limits

class ExchangeLimitError : public SimulationLimitError {
  public:
    using SimulationLimitError::SimulationLimitError;
};

// One mode of the signal: a complex Lorentzian.
struct ExchangeMode {
    std::complex<double> eigenvalue;  // λ in s⁻¹: −decay + i·2π·(frequency in Hz)
    std::complex<double> weight;      // c, scaled as above
};

enum class ExchangeSolver {
    automatic,  // the complex symmetric path, the general one where it breaks down
    general,    // the general complex eigensolver for every block
};

// How many Liouville blocks each path solved.
struct ExchangeSolverUse {
    int symmetricBlocks = 0;
    int generalBlocks = 0;
};

// Every mode of `system`'s 1H spectrum at its settings' frequency and line
// width, by `solver`; `use`, when given, receives the paths taken.
std::vector<ExchangeMode> exchange_modes(const ExchangeSystem& system,
                                         ExchangeSolver solver = ExchangeSolver::automatic,
                                         ExchangeSolverUse* use = nullptr);

// The size of the largest Liouville block of `system`, without building it.
// Throws SimulationLimitError (spinmodel.h), before any basis is built, for
// a species beyond the block path's limits (limits::kMaxStates states, a
// block of limits::kMaxBlockStates), naming its true size.
std::int64_t largest_liouville_block(const ExchangeSystem& system);

// Throws ExchangeLimitError, naming the size, when that block exceeds
// limits::kMaxLiouvilleBlock, and what largest_liouville_block throws; for
// refusing a system before computing it.
void require_exchange_limits(const ExchangeSystem& system);

// yvector := acq.np points, point j the value Re Σ c/(i·2π·ν_j − λ) at
// ν_j = acq.fromHz + j·resolution.
void spectrum_of_modes(quorvex::List<double>& yvector, const std::vector<ExchangeMode>& modes,
                       const Acquisition& acq);

// y := the value Re Σ c/(i·2π·ν − λ) at every ν of hz (Hz, any order).
void spectrum_at(std::vector<double>& y, const std::vector<ExchangeMode>& modes,
                 const std::vector<double>& hz);

// yvector := the spectrum of `system` on acquisition_of(system.settings()).
void exchange_spectrum(quorvex::List<double>& yvector, const ExchangeSystem& system);

}  // namespace tessaly

#endif
