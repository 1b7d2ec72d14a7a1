// The product basis of a spin system whose groups are expanded into their
// single spins (a CH3 is three spins), for the exchange calculation.
//
// Why expanded: a swap carries group members into each other one by one,
// and a species may couple a group differently from another species, so
// the total-spin reduction of the block path (spinmodel.h) would have to be
// redone for every process; the plain product basis holds every case at the
// cost of a larger Liouville space (bounded by limits::kMaxLiouvilleBlock).
// The couplings inside a group are left out, as in the block path: they
// commute with everything here (swaps map a group onto an equal group).
//
// States are numbered in mixed radix, the first spin varying slowest, digit
// 0 being m = +I. Blocks gather the states of equal total Fz of every
// nucleus (the Hamiltonian of any species conserves each, since couplings
// between unlike nuclei act as z·z only, and swaps keep them, since they
// only pair like nuclei); within a block, states keep their order.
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
    // The spins of `system`'s groups; every species of an exchange system
    // shares them. `system` must keep the file's rules.
    explicit ProductBasis(const SpinSystem& system);

    int states() const { return static_cast<int>(block_of_.size()); }
    int spins() const { return static_cast<int>(levels_.size()); }
    // The first spin of group g; its members follow one another.
    int first_spin(int g) const { return first_spin_[g]; }
    int blocks() const { return static_cast<int>(block_states_.size()); }
    int block_size(int b) const { return static_cast<int>(block_states_[b].size()); }
    // The block F+(1H) raises b into (1H Fz one higher, all else equal), or −1.
    int raised(int b) const { return raised_[b]; }

    // h := block b of the Hamiltonian of `model` (resolved from a species
    // with this basis's groups), in Hz.
    void hamiltonian(Eigen::MatrixXd& h, const SpinModel& model, int b) const;

    // dest := the elements of F+(1H) from block b into raised(b).
    void raising_elements(std::vector<RaisingElement>& dest, int b) const;

    // The image of every state of block b (as an index within b) when
    // spin s goes to place spinImage[s], for a permutation of like spins.
    std::vector<int> permuted(int b, const std::vector<int>& spinImage) const;

  private:
    int digit(int state, int spin) const { return state / stride_[spin] % levels_[spin]; }
    // 2m of `spin` in `state`.
    int twice_m(int state, int spin) const { return levels_[spin] - 1 - 2 * digit(state, spin); }
    // ⟨m+1|I+|m⟩ for a spin of `levels` states at 2m = twiceM.
    static double raise_element(int levels, int twiceM);

    std::vector<int> levels_;      // per spin: 2I+1
    std::vector<bool> observed_;   // per spin: 1H
    std::vector<int> group_;       // per spin
    std::vector<int> first_spin_;  // per group
    std::vector<int> stride_;      // per spin
    std::vector<int> block_of_;    // per state
    std::vector<int> index_of_;    // per state: position within its block
    std::vector<std::vector<int>> block_states_;
    std::vector<int> raised_;
};

}  // namespace tessaly

#endif
