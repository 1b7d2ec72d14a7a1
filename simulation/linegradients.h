// The lines of the block path (blockspectrum.h) with their exact first
// derivatives with respect to shifts and couplings, from the eigenvectors the
// block path computes anyway: one diagonalisation of every block, in place of
// one line list per parameter for finite differences.
//
// Method. For a parameter p, ∂H/∂p is Σ_g (∂ν_g/∂p)·L_gz over the groups it
// moves (∂ν_g/∂δ_g = frequency·γ_g/γ_1H Hz per ppm) plus Σ (∂J/∂p)·L_g·L_h
// over the couplings it moves, z·z only between unlike nuclei: the
// Hamiltonian of spinmodel.h, differentiated term by term. In the eigenbasis
// of a block, D = Vᵀ·(∂H/∂p)·V.
//  * Positions: Hellmann–Feynman (H. Hellmann, Einführung in die
//    Quantenchemie, 1937; R. P. Feynman, Phys. Rev. 56 (1939) 340):
//    ∂E_a/∂p = D_aa, so a line b ← a moves by D_bb − D_aa.
//  * Heights: first-order perturbation of the eigenvectors,
//    ∂V_a = Σ_{c≠a} V_c·D_ca/(E_a − E_c); the amplitude A_ba = V_bᵀ·F+·V_a
//    then changes by Σ_c A_ca·D_cb/(E_b − E_c) + Σ_c A_bc·D_ca/(E_a − E_c),
//    and the height s·A_ba² by 2·s·A_ba·∂A_ba.
//  * Degenerate levels. Levels of one block within kDegenerateHz of each
//    other form a set whose eigenvectors are any rotation of each other; the
//    sum above then leaves them out (a rotation within the set changes no
//    height summed over the set: the skipped terms cancel pairwise, D being
//    symmetric and 1/(E_a − E_c) antisymmetric). Such lines coincide, and
//    only their sum means anything, as the fit's line derivatives take them
//    (merged within 1e-7 Hz). A line's position derivative is given so that
//    height × position derivative summed over the coincident lines is the
//    invariant tr(A·Aᵀ·D_to) − tr(Aᵀ·A·D_from) over the sets; for a line of
//    non-degenerate levels it is D_bb − D_aa exactly.
//  * Error bound: the derivatives are exact up to rounding, which the
//    degenerate cut-off bounds at about ‖H‖·ε_machine/kDegenerateHz relative
//    (1e-8 for a 10 kHz wide system). Levels just outside the cut-off give
//    large but correct derivatives of lines that swap intensity quickly;
//    their sum stays smooth.
// A varied coupling at 0, which the block path leaves out (so its groups may
// fall into separate, smaller blocks), is kept here at 0 so that ∂H/∂J acts
// within blocks; its lines are the same.
//
// Cancellation: the flag (may be null) is read before every block is
// diagonalised, before each parameter's derivative matrix of a block and
// every few rows of a pair's lines, so that a call stops within milliseconds
// even for blocks of hundreds of states; once set, LinesCancelled is thrown. Threading: none; every
// call is independent. Memory: beside the block path's, the mixing
// coefficients of the blocks of two adjacent levels, 8 bytes × P·n² per block
// of n states and P parameters (20 MB at n = 478, P = 13). Throws what
// block_lines throws.
#ifndef TESSALY_SIMULATION_LINEGRADIENTS_H
#define TESSALY_SIMULATION_LINEGRADIENTS_H

#include <atomic>
#include <exception>
#include <vector>

#include "simulation/linestamper.h"
#include "simulation/spinsystem.h"

namespace tessaly {

// Levels closer than this (Hz) are one degenerate set.
constexpr double kDegenerateHz = 1e-7;

// One direction of differentiation: the shift (ppm) of every group in
// `groups` and the J (Hz) of every coupling in `couplings` (indices into
// SpinSystem::couplings) move together by one unit.
struct LineParameter {
    std::vector<int> groups;
    std::vector<int> couplings;
};

struct LineGradients {
    int parameters = 0;
    std::vector<StampedLine> lines;  // block_stamped_lines' lines, in an order of their own
    std::vector<double> dFrequency;  // [line·parameters + k], Hz per unit of parameter k
    std::vector<double> dHeight;     // [line·parameters + k]
};

// Thrown when the cancel flag is found set.
struct LinesCancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// The lines of `system` above kAmplitudeThreshold and their derivatives with
// respect to `parameters` (an empty list gives the lines alone). Throws
// SpinSystemError for a group or coupling index out of range, as well as
// what block_lines throws, and LinesCancelled.
LineGradients block_line_gradients(const SpinSystem& system, const std::vector<LineParameter>& parameters,
                                   const std::atomic<bool>* cancel = nullptr);

}  // namespace tessaly

#endif
