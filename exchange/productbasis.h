// The basis of the exchange calculation: every group of equivalent spins
// taken as its total spin, each irreducible value I once, with the number
// of times it occurs (a CH3 of three spins ½ is I = 3/2 once and I = 1/2
// twice: 4 + 2 states instead of 8).
//
// Why this is exact. Within a species a group's members couple alike to
// everything outside the group, so each species' Hamiltonian, F+ and F−
// act on the group's total spin alone; a swap carries the members of one
// group onto those of an equal group one by one, so it carries the coupled
// basis of the one (built alike, member by member) onto that of the other,
// copy for copy. The density matrix then stays the same on every copy of
// every total-spin label, at every rate, and the signal is the reduced
// one's times the copies: each state here carries its multiplicity, the
// product over groups of the multiplicity of its I. Coherences between
// states of different labels are never excited and are left out. The
// couplings inside a group are left out, as in the block path: they
// commute with everything here.
//
// States are numbered in mixed radix over groups, the first group varying
// slowest; within a group, the values of I in descending order, each from
// m = +I down. Blocks gather the states of equal total Fz of every nucleus
// and equal I of every group (the Hamiltonian of any species conserves
// them; swaps map a block onto the block of the swapped labels); within a
// block, states keep their order.
#ifndef TESSALY_EXCHANGE_PRODUCTBASIS_H
#define TESSALY_EXCHANGE_PRODUCTBASIS_H

#include <Eigen/Core>
#include <vector>

#include "exchange/exchangesystem.h"
#include "simulation/blockbasis.h"
#include "simulation/spinmodel.h"

namespace tessaly {

class ProductBasis {
  public:
    // The groups of `system`; every species of an exchange system shares
    // them. `system` must keep the file's rules. Throws SimulationLimitError,
    // before allocating, for a basis of more than limits::kMaxStates states.
    explicit ProductBasis(const SpinSystem& system);

    // The states of the expanded spins, Π (2I+1)^count.
    double product_states() const { return productStates_; }
    int blocks() const { return static_cast<int>(block_states_.size()); }
    int block_size(int b) const { return static_cast<int>(block_states_[b].size()); }
    // The block F+(1H) raises b into (1H Fz one higher, all else equal), or −1.
    int raised(int b) const { return raised_[b]; }
    // How many copies of each state of block b the expanded spins hold.
    double multiplicity(int b) const { return multiplicity_[b]; }

    // h := block b of the Hamiltonian of `model` (resolved from a species
    // with this basis's groups), in Hz.
    void hamiltonian(Eigen::MatrixXd& h, const SpinModel& model, int b) const;

    // dest := the elements of F+(1H) from block b into raised(b).
    void raising_elements(std::vector<RaisingElement>& dest, int b) const;

    // Where block b goes when group g goes to place groupImage[g] (a
    // permutation of equal groups), and where each of its states goes, as
    // an index within that block.
    int image_block(int b, const std::vector<int>& groupImage) const;
    std::vector<int> permuted(int b, const std::vector<int>& groupImage) const;

  private:
    // One state of a group: its total spin and projection, both doubled.
    struct GroupState {
        int twiceI;
        int twiceM;
        double copies;
    };
    const GroupState& group_state(int state, int g) const {
        return states_[g][state / stride_[g] % static_cast<int>(states_[g].size())];
    }
    int target(int state, const std::vector<int>& groupImage) const;

    std::vector<std::vector<GroupState>> states_;  // per group, per digit
    std::vector<int> stride_;                      // per group
    std::vector<bool> observed_;                   // per group: 1H
    double productStates_ = 1.0;
    std::vector<int> block_of_;    // per state
    std::vector<int> index_of_;    // per state: position within its block
    std::vector<std::vector<int>> block_states_;
    std::vector<int> raised_;
    std::vector<double> multiplicity_;  // per block
};

}  // namespace tessaly

#endif
