#include "exchange/productbasis.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "simulation/limits.h"
#include "simulation/spinmodel.h"
#include "simulation/spinsystemrules.h"

namespace tessaly {

namespace {

const char* const kObserved = "1H";

// ⟨m+1|I+|m⟩ at doubled I and m: √(I(I+1) − m(m+1)).
double raise_element(int twiceI, int twiceM) {
    return 0.5 * std::sqrt(static_cast<double>(twiceI * (twiceI + 2) - twiceM * (twiceM + 2)));
}

// The total spins of `count` spins of `levels` states each, with how often
// each occurs: the states of total projection M number d(M), so I occurs
// d(I) − d(I + 1) times. Descending I, each from m = +I down.
template <typename GroupState>
std::vector<GroupState> total_spin_states(int levels, int count) {
    // d[q]: the states q steps below the top M (the counts are symmetric).
    const std::vector<double> d = m_counts(count, levels);
    const int top = count * (levels - 1);  // 2·I of the highest total spin
    std::vector<GroupState> states;
    for (int q = 0; 2 * q <= top; ++q) {
        const double copies = d[q] - (q > 0 ? d[q - 1] : 0.0);
        if (!(copies > 0.0)) continue;
        const int twiceI = top - 2 * q;
        for (int twiceM = twiceI; twiceM >= -twiceI; twiceM -= 2) states.push_back({twiceI, twiceM, copies});
    }
    return states;
}

}  // namespace

ProductBasis::ProductBasis(const SpinSystem& system) {
    std::vector<std::string> nuclei(1, kObserved);
    std::vector<int> kind;  // per group: index into nuclei
    for (const SpinGroup& group : system.groups) {
        int k = 0;
        while (k < static_cast<int>(nuclei.size()) && nuclei[k] != group.nucleus) ++k;
        if (k == static_cast<int>(nuclei.size())) nuclei.push_back(group.nucleus);
        kind.push_back(k);
        observed_.push_back(k == 0);
        const int levels = static_cast<int>(rules::nucleus_states(group.nucleus));
        states_.push_back(total_spin_states<GroupState>(levels, group.count));
        productStates_ *= std::pow(static_cast<double>(levels), group.count);
    }
    const int groups = static_cast<int>(states_.size());
    // Counted in 64 bits and checked before anything is allocated: the
    // states are numbered by int.
    std::int64_t counted = 1;
    for (const std::vector<GroupState>& states : states_) {
        counted *= static_cast<std::int64_t>(states.size());
        if (counted > limits::kMaxStates)
            throw SimulationLimitError("the exchange basis of this spin system has more than " +
                                       std::to_string(limits::kMaxStates) + " states (16 spins 1/2)");
    }
    stride_.assign(groups, 1);
    int total = 1;
    for (int g = groups - 1; g >= 0; --g) {
        stride_[g] = total;
        total *= static_cast<int>(states_[g].size());
    }
    // Blocks by the 2·Fz of every nucleus, then 2·I of every group; a map
    // keeps them in a fixed order.
    std::map<std::vector<int>, int> numbered;
    std::vector<std::vector<int>> keys;
    block_of_.resize(total);
    index_of_.resize(total);
    for (int state = 0; state < total; ++state) {
        std::vector<int> key(nuclei.size() + groups, 0);
        double copies = 1.0;
        for (int g = 0; g < groups; ++g) {
            const GroupState& s = group_state(state, g);
            key[kind[g]] += s.twiceM;
            key[nuclei.size() + g] = s.twiceI;
            copies *= s.copies;
        }
        const auto found = numbered.emplace(key, blocks());
        if (found.second) {
            block_states_.emplace_back();
            keys.push_back(key);
            multiplicity_.push_back(copies);
        }
        const int b = found.first->second;
        block_of_[state] = b;
        index_of_[state] = block_size(b);
        block_states_[b].push_back(state);
    }
    raised_.assign(blocks(), -1);
    for (int b = 0; b < blocks(); ++b) {
        std::vector<int> up = keys[b];
        up[0] += 2;
        const auto found = numbered.find(up);
        if (found != numbered.end()) raised_[b] = found->second;
    }
}

void ProductBasis::hamiltonian(Eigen::MatrixXd& h, const SpinModel& model, int b) const {
    const std::vector<int>& states = block_states_[b];
    const int n = block_size(b);
    h.setZero(n, n);
    for (int r = 0; r < n; ++r) {
        const int state = states[r];
        double diagonal = 0.0;
        for (std::size_t g = 0; g < states_.size(); ++g)
            diagonal += model.groups[g].nu * 0.5 * group_state(state, static_cast<int>(g)).twiceM;
        for (const ModelCoupling& c : model.couplings) {
            const GroupState &i = group_state(state, c.first), &j = group_state(state, c.second);
            diagonal += 0.25 * c.j * i.twiceM * j.twiceM;
            if (!c.homonuclear) continue;
            // ½J(I+J− + I−J+) of the groups' total spins: each direction from
            // this state; the other direction is met from the state it leads to.
            // A lower digit is a higher m within the same I.
            if (i.twiceM < i.twiceI && j.twiceM > -j.twiceI) {
                const int to = state - stride_[c.first] + stride_[c.second];
                h(index_of_[to], r) +=
                    0.5 * c.j * raise_element(i.twiceI, i.twiceM) * raise_element(j.twiceI, j.twiceM - 2);
            }
            if (j.twiceM < j.twiceI && i.twiceM > -i.twiceI) {
                const int to = state + stride_[c.first] - stride_[c.second];
                h(index_of_[to], r) +=
                    0.5 * c.j * raise_element(j.twiceI, j.twiceM) * raise_element(i.twiceI, i.twiceM - 2);
            }
        }
        h(r, r) += diagonal;
    }
}

void ProductBasis::raising_elements(std::vector<RaisingElement>& dest, int b) const {
    dest.clear();
    const std::vector<int>& states = block_states_[b];
    for (int r = 0; r < block_size(b); ++r)
        for (std::size_t g = 0; g < states_.size(); ++g) {
            const GroupState& s = group_state(states[r], static_cast<int>(g));
            if (!observed_[g] || s.twiceM == s.twiceI) continue;
            dest.push_back({index_of_[states[r] - stride_[g]], r, raise_element(s.twiceI, s.twiceM)});
        }
}

int ProductBasis::target(int state, const std::vector<int>& groupImage) const {
    int to = 0;
    for (std::size_t g = 0; g < states_.size(); ++g)
        to += state / stride_[g] % static_cast<int>(states_[g].size()) * stride_[groupImage[g]];
    return to;
}

int ProductBasis::image_block(int b, const std::vector<int>& groupImage) const {
    return block_of_[target(block_states_[b].front(), groupImage)];
}

std::vector<int> ProductBasis::permuted(int b, const std::vector<int>& groupImage) const {
    std::vector<int> image(block_size(b));
    for (int r = 0; r < block_size(b); ++r) image[r] = index_of_[target(block_states_[b][r], groupImage)];
    return image;
}

}  // namespace tessaly
