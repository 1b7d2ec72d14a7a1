// The weak-coupling clusters of a molecule: its groups split so that every
// coupling between clusters is weak, each cluster exact inside (the block
// path) with its partners attached by z·z (clustermodel.h), and the error of
// every coupling so taken estimated.
//
// Estimate. A coupling J between groups g and h of one nucleus in different
// clusters keeps its z·z part and loses its flip-flop part
// ½J·(L_g+·L_h− + L_g−·L_h+). By second-order perturbation theory
// (Rayleigh–Schrödinger; the AB → AX limit in Pople, Schneider & Bernstein,
// High-resolution NMR, 1959, ch. 6; Abragam, Principles of Nuclear
// Magnetism, 1961, ch. XI) that part moves an energy level by
// |½J·a_g·a_h|²/Δν, a_x = ⟨M+1|L_x+|M⟩ at most (1 for a single spin ½, 2 for
// the L = 3/2 of a CH3), Δν = ν_g − ν_h in Hz; a line joins two levels, so
//   e₂ = a_g²·a_h²·J² / (2·|Δν|)            (J²/(2Δν) for two single spins ½).
// Holding the partner in a product state is exact only to first order in its
// own mixing: inside its cluster the flip-flop terms of its couplings J_xq
// tip its states by ε_xq = a_x·a_q·|J_xq| / (2·|Δν_xq|), so ⟨L_xz⟩ moves by
// about d_x = 2·L_x·min(½, Σ_q ε_xq²) (sin²θ for an AB pair), and the lines
// split by J·⟨L_xz⟩ move by |J|·d_x. The estimate of the coupling is
//   e = e₂ + |J|·max(d_g, d_h),
// where e₂ is 0 between different nuclei (their coupling is z·z in the
// exact path too). Equal shifts give e = ∞. Several weak couplings acting
// on one line add; the estimate is per coupling.
//
// Partition. Start from one cluster per group; while some coupling between
// clusters has e above the tolerance, merge the two clusters of the largest
// such e whose union stays within the cluster limit (cluster_work ≤
// maxWork), estimates recomputed after every merge. A pure function of the
// system: nothing is kept between calls.
#ifndef TESSALY_SIMULATION_CLUSTERPARTITION_H
#define TESSALY_SIMULATION_CLUSTERPARTITION_H

#include <vector>

#include "simulation/spinmodel.h"

namespace tessaly {

namespace limits {
// Σ over partner fields and blocks of n³ for one cluster: 9 strongly coupled
// protons under a few partner fields, tens of milliseconds at most, so that
// a molecule of 50 protons takes well under a second (bench/README.md).
inline constexpr double kMaxClusterWork = 3e7;
}  // namespace limits

// A coupling between two clusters, taken to first order.
struct CouplingEstimate {
    int first;        // group index in the model
    int second;       // group index in the model
    double j;         // Hz
    double estimate;  // Hz, e above
};

struct ClusterPartition {
    std::vector<std::vector<int>> clusters;  // group indices, ascending; ordered by first group
    std::vector<CouplingEstimate> dropped;   // between clusters, largest estimate first
    double largest_estimate() const { return dropped.empty() ? 0.0 : dropped.front().estimate; }
};

// The partition of `model` for the tolerance (Hz, ≥ 0) and cluster limit
// above. A cluster of one group is never refused (its cost is checked where
// it is computed).
ClusterPartition partition_clusters(const SpinModel& model, double toleranceHz,
                                    double maxWork = limits::kMaxClusterWork);

// The estimates of every coupling between different clusters of
// `clusterOf` (a cluster number per group), largest first.
std::vector<CouplingEstimate> dropped_estimates(const SpinModel& model, const std::vector<int>& clusterOf);

}  // namespace tessaly

#endif
