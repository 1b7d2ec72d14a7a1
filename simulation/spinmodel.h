// A SpinSystem as the block path sees it: checked, its nuclei looked up in
// quorvex's table, its groups split into their total-spin irreducible
// representations, and the sizes of the blocks that follow.
//
// Physics. The observed nucleus is 1H. Each group g of n_g equivalent nuclei
// of spin I contributes its total spin L_g = Σ I (its members' mutual
// coupling is constant within each L_g and shifts no line). In Hz,
//   H = Σ_g ν_g·L_gz + Σ_{homonuclear g,h} J_gh·(L_g·L_h) + Σ_{heteronuclear g,h} J_gh·L_gz·L_hz,
// with ν_g = frequency·(γ_nucleus/γ_1H)·δ_g, each nucleus in its own rotating
// frame: for 1H exactly frequency·δ as the window has it; for any other
// nucleus only the differences among its own groups act (they set how
// strongly those groups couple with each other), since its total Fz is
// unchanged by every observed transition. Couplings between different
// nuclei are taken in the weak limit (z·z only).
//
// Consequently every combination (L_1, L_2, ...) of group total spins is a
// problem of its own, weighted by the product of the multiplicities of its
// L_g; within a problem the total Fz of every component (the groups of one
// nucleus joined by non-zero couplings) is conserved, which splits it into
// blocks.
//
// Everything here throws SpinSystemError for an invalid system and
// SimulationLimitError for one too large to simulate, each with the text a
// user reads.
#ifndef TESSALY_SIMULATION_SPINMODEL_H
#define TESSALY_SIMULATION_SPINMODEL_H

#include <stdexcept>
#include <vector>

#include "simulation/spinsystem.h"

namespace tessaly {

class SpinSystemError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

class SimulationLimitError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace limits {
inline constexpr int kMaxBlockStates = 1024;  // the largest block diagonalised
}  // namespace limits

struct ModelGroup {
    int count;      // equivalent members
    int states;     // 2I+1 of one member
    int component;  // index into SpinModel::observedComponent
    bool observed;  // a 1H group
    double nu;      // Hz, ν of the group in its nucleus's rotating frame
};

// A non-zero coupling; homonuclear ones act in full, the others as z·z.
struct ModelCoupling {
    int first;
    int second;
    double j;  // Hz
    bool homonuclear;
};

struct SpinModel {
    std::vector<ModelGroup> groups;
    std::vector<ModelCoupling> couplings;
    std::vector<bool> observedComponent;  // per component: made of 1H groups
    double dimension = 1.0;               // Π (2I+1)^count over all groups
    int observedSpins = 0;                // 1H nuclei, counting every member
};

// The checked model of `system`. Throws SpinSystemError for: an observed
// nucleus other than 1H (named, with its spin when above ½), an unknown
// nucleus, a count below 1, a shift, coupling or frequency that is not
// finite (frequency also positive), a coupling of a group with itself, to
// a group that does not exist, or given twice.
SpinModel resolve_spin_system(const SpinSystem& system);

// Sets every group's component and model.observedComponent from the
// homonuclear couplings (for a model built by hand, e.g. part of a system).
void assign_components(SpinModel& model);

// Coefficients of (1 + x + ... + x^(states−1))^count: the number of product
// states of `count` spins of `states` levels at each total M, lowest first.
std::vector<double> m_counts(int count, int states);

// One total spin of a group and how many times it occurs.
struct TotalSpin {
    int twiceL;
    double multiplicity;
};

// The total spins of `count` spins of `states` levels each, largest first:
// the multiplicity of L is N(M = L) − N(M = L + 1) over the product states.
std::vector<TotalSpin> total_spins(int count, int states);

// One combination of group total spins, weighted by its multiplicity.
struct SpinProblem {
    std::vector<int> twiceL;  // per group
    double weight;
};

// Every combination, the first group's total spin varying slowest.
std::vector<SpinProblem> spin_problems(const SpinModel& model);

struct BlockStatistics {
    double dimension = 0.0;  // Π (2I+1)^count
    int observedSpins = 0;
    int problems = 0;  // combinations of group total spins, each simulated once
    int blocks = 0;    // blocks diagonalised over all problems
    int largestBlock = 0;
    double cubicWork = 0.0;  // Σ n³ over every block of every problem: the eigensystems' cost
};

// The statistics of `system` without diagonalising anything. Throws
// SpinSystemError as resolve_spin_system, and SimulationLimitError when the
// dimension exceeds limits::kMaxStates (blocks are not counted then).
BlockStatistics block_statistics(const SpinSystem& system);
// The same for a resolved model.
BlockStatistics block_statistics(const SpinModel& model);

// Throws SimulationLimitError when the largest block exceeds
// limits::kMaxBlockStates, naming its size and the limit.
void require_block_limits(const BlockStatistics& statistics);

// Whether the exact block path can take `model`: its dimension within
// limits::kMaxStates and its largest block within limits::kMaxBlockStates.
// Counts blocks only within kMaxStates, so it throws nothing.
bool block_path_takes(const SpinModel& model);

}  // namespace tessaly

#endif
