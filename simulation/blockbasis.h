// The basis of one problem of the block path (one total spin L_g per group,
// see spinmodel.h): the product states |M_1, M_2, ...> of the group total
// spins, sorted into blocks by the total Fz of every component, the
// Hamiltonian of each block and the elements of F+(1H) between blocks.
//
// Blocks are numbered by their component quantum numbers in mixed radix
// (the first component varying slowest); the states of a block keep the
// order of the product basis. A block's level is the total Fz of all 1H
// components, counted from the lowest: F+ raises a block by one level, into
// the block of the same quantum numbers except one 1H component's, one
// higher.
#ifndef TESSALY_SIMULATION_BLOCKBASIS_H
#define TESSALY_SIMULATION_BLOCKBASIS_H

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "quorvex/base/matrix.h"
#include "simulation/spinmodel.h"

namespace tessaly {

// One element of F+: <to-state|F+|from-state> = value, indices within blocks.
struct RaisingElement {
    int to;
    int from;
    double value;
};

class ProblemBasis {
  public:
    // `model` must outlive the basis; twiceL holds one total spin per group.
    ProblemBasis(const SpinModel& model, const std::vector<int>& twiceL);

    int states() const { return static_cast<int>(block_of_.size()); }
    int blocks() const { return static_cast<int>(block_states_.size()); }
    int block_size(int b) const { return static_cast<int>(block_states_[b].size()); }
    int level(int b) const { return level_[b]; }
    // The Fz of every component that is not 1H, as one number: F+ joins
    // only blocks of the same chain.
    int chain(int b) const { return chain_[b]; }
    // The first global number of block b's states: blocks follow each other.
    int block_offset(int b) const { return block_offset_[b]; }
    int components() const { return static_cast<int>(radix_.size()); }
    int groups() const { return static_cast<int>(twiceL_.size()); }
    bool observed_component(int c) const { return model_.observedComponent[c]; }
    // 2·M of group g in state i of block b (the product state's quantum number).
    int twice_m(int b, int i, int g) const { return 2 * digit(block_states_[b][i], g) - twiceL_[g]; }

    // The block F+ of component c raises block b into, or −1 (c not 1H, or
    // already at its top).
    int raised(int b, int c) const;

    // h := block b of the Hamiltonian, n x n (h is re-created).
    void hamiltonian(quorvex::Matrix<double>& h, int b) const;

    // dest := the non-zero elements of F+ of component c from block b into
    // raised(b, c), in order of the from-state.
    void raising_elements(std::vector<RaisingElement>& dest, int b, int c) const;

  private:
    int digit(int state, int g) const { return state / stride_[g] % (twiceL_[g] + 1); }

    const SpinModel& model_;
    std::vector<int> twiceL_;
    std::vector<int> stride_;       // per group, in the product basis (last group fastest)
    std::vector<int> radix_;        // per component: its Fz values
    std::vector<int> blockStride_;  // per component, in the block numbering
    std::vector<int> block_of_;     // per product state
    std::vector<int> index_of_;     // per product state: position within its block
    std::vector<std::vector<int>> block_states_;
    std::vector<int> block_offset_;
    std::vector<int> level_;
    std::vector<int> chain_;
};

// Visits every pair of blocks F+ joins, chain after chain and level after
// level: visit(from, to, component) for each pair, then release(b) for every
// block of a level once its transitions into the next level are visited, so
// that only the blocks of two adjacent levels of one chain are needed at once.
template <typename Visit, typename Release>
void visit_raising_pairs(const ProblemBasis& basis, Visit&& visit, Release&& release) {
    std::vector<int> order(basis.blocks());
    std::iota(order.begin(), order.end(), 0);
    const auto step = [&basis](int b) { return std::make_pair(basis.chain(b), basis.level(b)); };
    std::stable_sort(order.begin(), order.end(), [&step](int x, int y) { return step(x) < step(y); });
    for (std::size_t first = 0; first < order.size();) {
        std::size_t end = first;
        while (end < order.size() && step(order[end]) == step(order[first])) ++end;
        for (std::size_t k = first; k < end; ++k)
            for (int c = 0; c < basis.components(); ++c) {
                const int t = basis.raised(order[k], c);
                if (t >= 0) visit(order[k], t, c);
            }
        for (std::size_t k = first; k < end; ++k) release(order[k]);
        first = end;
    }
}

}  // namespace tessaly

#endif
