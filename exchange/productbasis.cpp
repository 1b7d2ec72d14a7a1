#include "exchange/productbasis.h"

#include <cmath>
#include <map>
#include <string>

#include "simulation/spinsystemrules.h"

namespace tessaly {

namespace {
const char* const kObserved = "1H";
}

ProductBasis::ProductBasis(const SpinSystem& system) {
    std::vector<std::string> nuclei(1, kObserved);
    std::vector<int> kind;  // per spin: index into nuclei
    for (int g = 0; g < static_cast<int>(system.groups.size()); ++g) {
        const SpinGroup& group = system.groups[g];
        int k = 0;
        while (k < static_cast<int>(nuclei.size()) && nuclei[k] != group.nucleus) ++k;
        if (k == static_cast<int>(nuclei.size())) nuclei.push_back(group.nucleus);
        first_spin_.push_back(static_cast<int>(levels_.size()));
        for (int member = 0; member < group.count; ++member) {
            levels_.push_back(static_cast<int>(rules::nucleus_states(group.nucleus)));
            observed_.push_back(k == 0);
            group_.push_back(g);
            kind.push_back(k);
        }
    }
    stride_.assign(levels_.size(), 1);
    int total = 1;
    for (int s = spins() - 1; s >= 0; --s) {
        stride_[s] = total;
        total *= levels_[s];
    }
    // Blocks by the 2·Fz of every nucleus; a map keeps them in a fixed order.
    std::map<std::vector<int>, int> numbered;
    std::vector<std::vector<int>> keys;
    block_of_.resize(total);
    index_of_.resize(total);
    for (int state = 0; state < total; ++state) {
        std::vector<int> key(nuclei.size(), 0);
        for (int s = 0; s < spins(); ++s) key[kind[s]] += twice_m(state, s);
        const auto found = numbered.emplace(key, blocks());
        if (found.second) {
            block_states_.emplace_back();
            keys.push_back(key);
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

double ProductBasis::raise_element(int levels, int twiceM) {
    // I(I+1) − m(m+1) in quarters: (2I)(2I+2)/4 − (2m)(2m+2)/4.
    const int twiceI = levels - 1;
    return 0.5 * std::sqrt(static_cast<double>(twiceI * (twiceI + 2) - twiceM * (twiceM + 2)));
}

void ProductBasis::hamiltonian(Eigen::MatrixXd& h, const SpinModel& model, int b) const {
    const std::vector<int>& states = block_states_[b];
    const int n = block_size(b);
    h.setZero(n, n);
    for (int r = 0; r < n; ++r) {
        const int state = states[r];
        double diagonal = 0.0;
        for (int s = 0; s < spins(); ++s) diagonal += model.groups[group_[s]].nu * 0.5 * twice_m(state, s);
        for (const ModelCoupling& c : model.couplings)
            for (int i = first_spin_[c.first]; i < first_spin_[c.first] + model.groups[c.first].count; ++i)
                for (int j = first_spin_[c.second]; j < first_spin_[c.second] + model.groups[c.second].count;
                     ++j) {
                    const int mi = twice_m(state, i), mj = twice_m(state, j);
                    diagonal += 0.25 * c.j * mi * mj;
                    if (!c.homonuclear) continue;
                    // ½J(I+J− + I−J+): each direction from this state; the other
                    // direction is met from the state it leads to.
                    if (mi < levels_[i] - 1 && mj > 1 - levels_[j]) {
                        const int to = state - stride_[i] + stride_[j];
                        h(index_of_[to], r) +=
                            0.5 * c.j * raise_element(levels_[i], mi) * raise_element(levels_[j], mj - 2);
                    }
                    if (mj < levels_[j] - 1 && mi > 1 - levels_[i]) {
                        const int to = state + stride_[i] - stride_[j];
                        h(index_of_[to], r) +=
                            0.5 * c.j * raise_element(levels_[j], mj) * raise_element(levels_[i], mi - 2);
                    }
                }
        h(r, r) += diagonal;
    }
}

void ProductBasis::raising_elements(std::vector<RaisingElement>& dest, int b) const {
    dest.clear();
    const std::vector<int>& states = block_states_[b];
    for (int r = 0; r < block_size(b); ++r)
        for (int s = 0; s < spins(); ++s) {
            const int m = twice_m(states[r], s);
            if (!observed_[s] || m == levels_[s] - 1) continue;
            dest.push_back({index_of_[states[r] - stride_[s]], r, raise_element(levels_[s], m)});
        }
}

std::vector<int> ProductBasis::permuted(int b, const std::vector<int>& spinImage) const {
    std::vector<int> image(block_size(b));
    for (int r = 0; r < block_size(b); ++r) {
        const int state = block_states_[b][r];
        int target = 0;
        for (int s = 0; s < spins(); ++s) target += digit(state, s) * stride_[spinImage[s]];
        image[r] = index_of_[target];
    }
    return image;
}

}  // namespace tessaly
