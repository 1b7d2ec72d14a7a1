/*
 * Numbers the product states in mixed radix, one digit per group, and sorts them into blocks by
 * the digit sums of each component. The constructor builds these tables once; the other methods
 * only read them. A spin flip is then plain arithmetic on a state's number, and index_of_ turns
 * the result into a matrix row.
 */
#include "simulation/blockbasis.h"

#include <cmath>

namespace tessaly {

namespace {

// <M+1|L+|M> for total spin L, both doubled: √(L(L+1) − M(M+1)).
double raising(int twiceL, int twiceM) {
    // For L = 1/2, M = −1/2: 0.5·√(1·3 − (−1)·1) = 1. At M = L the root is 0.
    return 0.5 * std::sqrt(static_cast<double>(twiceL * (twiceL + 2) - twiceM * (twiceM + 2)));
}

}  // namespace

ProblemBasis::ProblemBasis(const SpinModel& model, const std::vector<int>& twiceL)
    : model_(model), twiceL_(twiceL) {
    const int groups = static_cast<int>(model.groups.size());
    const int components = static_cast<int>(model.observedComponent.size());
    stride_.assign(groups, 1);
    radix_.assign(components, 1);
    // The last group varies fastest. With twiceL {1, 2} the strides are {3, 1}, giving 6 states;
    // if both groups share a component its radix is 1 + 1 + 2 = 4, and the blocks hold 1, 2, 2 and
    // 1 states.
    for (int g = groups - 1; g > 0; --g) stride_[g - 1] = stride_[g] * (twiceL[g] + 1);
    for (int g = 0; g < groups; ++g) radix_[model.groups[g].component] += twiceL[g];
    blockStride_.assign(components, 1);
    for (int c = components - 1; c > 0; --c) blockStride_[c - 1] = blockStride_[c] * radix_[c];
    const int states = groups > 0 ? stride_[0] * (twiceL[0] + 1) : 1;
    const int blocks = components > 0 ? blockStride_[0] * radix_[0] : 1;

    block_of_.resize(states);
    index_of_.resize(states);
    block_states_.resize(blocks);
    for (int s = 0; s < states; ++s) {
        std::vector<int> key(components, 0);
        for (int g = 0; g < groups; ++g) key[model.groups[g].component] += digit(s, g);
        int b = 0;
        for (int c = 0; c < components; ++c) b += key[c] * blockStride_[c];
        block_of_[s] = b;
        // Ascending s keeps each block in product order.
        index_of_[s] = static_cast<int>(block_states_[b].size());
        block_states_[b].push_back(s);
    }
    level_.assign(blocks, 0);
    chain_.assign(blocks, 0);
    block_offset_.assign(blocks, 0);
    // The level is a plain sum, but the chain keeps the strides, so that different Fz combinations
    // of the other nuclei never share a number.
    for (int b = 0; b < blocks; ++b) {
        for (int c = 0; c < components; ++c) {
            const int fz = b / blockStride_[c] % radix_[c];
            if (model.observedComponent[c])
                level_[b] += fz;
            else
                chain_[b] += fz * blockStride_[c];
        }
        if (b > 0) block_offset_[b] = block_offset_[b - 1] + block_size(b - 1);
    }
}

int ProblemBasis::raised(int b, int c) const {
    // At the top digit, adding the stride would carry into another component.
    if (!model_.observedComponent[c] || b / blockStride_[c] % radix_[c] + 1 == radix_[c]) return -1;
    return b + blockStride_[c];
}

void ProblemBasis::hamiltonian(quorvex::Matrix<double>& h, int b) const {
    const std::vector<int>& states = block_states_[b];
    const int n = static_cast<int>(states.size());
    h.create(n, n, 0.0);
    for (int i = 0; i < n; ++i) {
        const int s = states[i];
        double diagonal = 0.0;
        for (std::size_t g = 0; g < model_.groups.size(); ++g)
            diagonal += model_.groups[g].nu * 0.5 * (2 * digit(s, static_cast<int>(g)) - twiceL_[g]);
        for (const ModelCoupling& c : model_.couplings) {
            const int kf = digit(s, c.first), ks = digit(s, c.second);
            const int mf = 2 * kf - twiceL_[c.first], ms = 2 * ks - twiceL_[c.second];
            // mf and ms are doubled, hence 0.25 for J·M·M.
            diagonal += 0.25 * c.j * mf * ms;
            // ½J·(L+ L− + L− L+): here the raising of `first`; the reverse
            // element comes from the partner state.
            for (int pass = 0; pass < 2 && c.homonuclear; ++pass) {
                const int up = pass == 0 ? c.first : c.second, down = pass == 0 ? c.second : c.first;
                const int ku = pass == 0 ? kf : ks, kd = pass == 0 ? ks : kf;
                if (ku == twiceL_[up] || kd == 0) continue;
                // Lowering from M has the same element as raising from M − 1, hence the − 2 in
                // doubled units. Two spins 1/2 give J/2.
                const double value = 0.5 * c.j * raising(twiceL_[up], 2 * ku - twiceL_[up]) *
                                     raising(twiceL_[down], 2 * kd - 2 - twiceL_[down]);
                // The row is valid only if the flipped state lies in block b, so both groups of a
                // homonuclear coupling must belong to one component.
                h(index_of_[s + stride_[up] - stride_[down]], i) = value;
            }
        }
        h(i, i) = diagonal;
    }
}

void ProblemBasis::raising_elements(std::vector<RaisingElement>& dest, int b, int c) const {
    dest.clear();
    const std::vector<int>& states = block_states_[b];
    for (int i = 0; i < static_cast<int>(states.size()); ++i) {
        const int s = states[i];
        for (std::size_t g = 0; g < model_.groups.size(); ++g) {
            if (model_.groups[g].component != c) continue;
            const int k = digit(s, static_cast<int>(g));
            // A group at its top has no raised state; adding its stride would change another
            // group's digit instead.
            if (k == twiceL_[g]) continue;
            dest.push_back({index_of_[s + stride_[g]], i, raising(twiceL_[g], 2 * k - twiceL_[g])});
        }
    }
}

}  // namespace tessaly
