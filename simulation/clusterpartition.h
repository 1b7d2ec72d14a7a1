// The weak-coupling clusters of a molecule: its groups split so that every
// coupling between clusters is weak, each cluster exact inside (the block
// path) with its partners attached by z·z (clustermodel.h), and the error of
// every coupling so taken estimated.
//
// Estimate. A coupling J between groups g and h of one nucleus in different
// cores (clusters, or parts of one cluster joined by z·z) keeps its z·z part and loses its flip-flop part
// V = ½J·(L_g+·L_h− + L_g−·L_h+). By second-order perturbation theory
// (Rayleigh–Schrödinger; the AB → AX limit in Pople, Schneider & Bernstein,
// High-resolution NMR, 1959, ch. 6; Abragam, Principles of Nuclear
// Magnetism, 1961, ch. XI) V moves the product level |M, m⟩ by
//   E₂(M,m) = ¼J²·[ (L(L+1)−M(M+1))·(l(l+1)−m(m−1)) / (E(M,m) − E(M+1,m−1))
//                 + (L(L+1)−M(M−1))·(l(l+1)−m(m+1)) / (E(M,m) − E(M−1,m+1)) ],
// E the unperturbed levels with their z·z term, and a line of g (M → M+1 at
// partner state m) or of h by the difference of E₂ at its two levels. The
// estimate e₂ is the largest such difference over the groups' total spins,
// lines and partner states, with the gap |Δν| narrowed by the spread
// Σ|J'|·L' of the other couplings of g and h (their z·z terms move the
// levels), both signs of the Zeeman term taken. For two spins ½ it is
// J²/(4Δν), the closed form of the AB line's move, (√(Δν²+J²) − Δν)/2, to
// leading order: only one of the line's two levels is mixed by the
// coupling. For a CH3 (L = 3/2) beside a proton it is 7·J²/(4Δν) on the
// proton's line, where both of its levels mix. To that the next order is
// added, (|J|·a_g·a_h)³/(2·gap²) with a_x = max ⟨M+1|L_x+|M⟩ (1 for a
// spin ½, 2 for a CH3): this coupling's z·z moves the neighbours' own
// second-order shifts. Where the spread closes the gap, or a denominator
// falls under half of it, the series is no bound and Weyl's inequality is
// taken: no line moves by more
// than 2‖V‖ ≤ 2|J|·a_g·a_h. Equal shifts give e = ∞.
// Holding the partner in a product state is exact only to first order in its
// own mixing: the flip-flop terms of its other couplings J_xq (in its own
// cluster or not) tip its states by ε_xq = a_x·a_q·|J_xq| / (2·|Δν_xq|),
// so ⟨L_xz⟩ moves by about d_x = 2·L_x·min(½, Σ_q ε_xq²) (sin²θ for an AB
// pair), and the lines split by J·⟨L_xz⟩ move by |J|·d_x. The estimate of
// the coupling is
//   e = e₂ + |J|·max(d_g, d_h)   between clusters,
//   e = e₂                       between cores of one cluster (the z·z acts
//                                on the other core's true eigenstates),
// where e₂ is 0 between different nuclei (their coupling is z·z in the
// exact path too). The estimate is per coupling, and the tolerance applies
// to it; several weak couplings acting on one line add, which
// largest_group_estimate states. On 695 random systems of 3–8 groups
// (spins ½ and CH2/CH3, 400–600 MHz, tolerances 0.02–0.3 Hz) against the
// exact path, a strong line passed the largest per-coupling estimate in 45
// (by up to 1.9 times, where a proton couples to both members of a strongly
// coupled pair or to several partners on one side) and the largest group
// sum in 3, by at most 1.2 %.
//
// Partition. Start from one core and one cluster per group; while some
// coupling between cores has e above the tolerance, take the largest such e
// whose change keeps the cluster within the cluster limit (cluster_work ≤
// maxWork, by default the work of the largest system the block path takes
// whole): when its e₂ alone is within the tolerance and it joins two
// clusters, the clusters are joined by z·z (its cores stay apart, the
// partner term leaves e); else its two cores are merged into one, and their
// clusters with them. Estimates are recomputed after every change. A pure
// function of the system: nothing is kept between calls.
//
// Cost. The search makes at most 2·(groups − 1) changes (each joins two
// clusters or two cores); each pass reads the C couplings' estimates
// (O(C²) with their spreads) and weighs candidate clusters by cluster_work,
// whose partner fields are charged to one budget of
// limits::kMaxPartitionFields for the whole search: a few seconds on the
// benchmark machine for any molecule. A search that uses the budget up stops
// and says so (searchStopped). Why the tolerance cannot be met is told by
// the couplings whose e₂ alone exceeds it: they lie inside one core in
// every partition that meets it (a coupling between cores keeps at least
// e₂), so where such a forced core alone passes the cluster limit no
// partition within the limit meets the tolerance (forcedCore).
#ifndef TESSALY_SIMULATION_CLUSTERPARTITION_H
#define TESSALY_SIMULATION_CLUSTERPARTITION_H

#include <vector>

#include "simulation/spinmodel.h"

namespace tessaly {

namespace limits {
// Σ n³ over the blocks of the largest system the exact block path takes in
// one piece: 12 coupled protons, whose middle block of C(12,6) = 924
// states is the largest within kMaxBlockStates (13 would need 1716).
constexpr double exact_path_work(int spins) {
    double work = 0.0, binomial = 1.0;
    for (int k = 0; k <= spins; ++k) {
        work += binomial * binomial * binomial;
        binomial = binomial * (spins - k) / (k + 1);
    }
    return work;
}
// A cluster, summed over its field classes, may cost as much as that
// system solved exactly (about two seconds on the benchmark machine): the
// tolerance may need a cluster as large as the block path can take, and a
// cluster's time then stays that of the exact path at its limit.
inline constexpr double kMaxClusterWork = exact_path_work(12);
// Partner fields the partition may form in all while it weighs clusters:
// four clusters of limits::kMaxPartnerFields, about three seconds.
inline constexpr double kMaxPartitionFields = 4.0 * (1 << 20);
}  // namespace limits

// A coupling between two cores, taken to first order.
struct CouplingEstimate {
    int first;        // group index in the model
    int second;       // group index in the model
    double j;         // Hz
    double estimate;  // Hz, e above
    double flipFlop;  // Hz, e₂ alone
};

struct ClusterPartition {
    std::vector<std::vector<int>> clusters;  // group indices, ascending; ordered by first group
    std::vector<int> coreOf;                 // per group; couplings between cores are z·z
    std::vector<CouplingEstimate> dropped;   // between cores, largest estimate first
    // The largest set of groups that the tolerance forces into one core and
    // that together pass the cluster limit (empty when there is none): no
    // partition within the limit meets the tolerance.
    std::vector<int> forcedCore{};
    // The search used up limits::kMaxPartitionFields before every estimate
    // was within the tolerance.
    bool searchStopped = false;
    double largest_estimate() const { return dropped.empty() ? 0.0 : dropped.front().estimate; }
    // The estimates of the couplings of one group added up, the largest over
    // the groups: second-order shifts of one level add, so a line that
    // several dropped couplings act on may move by their sum.
    double largest_group_estimate() const;
};

// The partition of `model` for the tolerance (Hz, ≥ 0) and cluster limit
// above. A cluster of one group is never refused (its cost is checked where
// it is computed). Where the tolerance cannot be met, the estimates still
// above it stay in `dropped`.
ClusterPartition partition_clusters(const SpinModel& model, double toleranceHz,
                                    double maxWork = limits::kMaxClusterWork,
                                    double maxFieldsWeighed = limits::kMaxPartitionFields);

// e₂ above for the flip-flop part of the coupling J (Hz) of g and h, their
// gap narrowed by spreadHz: the largest second-order shift of a line over
// every total spin, line and partner state, plus the next order, or Weyl's
// bound where the series fails. +infinity for equal ν.
double flip_flop_line_shift(const ModelGroup& g, const ModelGroup& h, double j, double spreadHz);

// The estimates of every coupling between different cores of `coreOf`
// (a core number per group), largest first; within one cluster of
// `clusterOf` (a cluster number per group, each cluster a union of cores)
// the estimate is e₂ alone.
std::vector<CouplingEstimate> dropped_estimates(const SpinModel& model, const std::vector<int>& clusterOf,
                                                const std::vector<int>& coreOf);

}  // namespace tessaly

#endif
