/*
 * Turns a user's spin system into a checked numerical model and works out how large its exact
 * calculation would be. resolve_spin_system validates nuclei, groups and couplings, then joins
 * groups into components. For the size, each group of equivalent spins is split into total spins,
 * spin_problems combines one choice per group, and block_statistics counts the blocks of each
 * combination by the M of every component. The limit checks at the end read those counts, so
 * nothing is diagonalised here.
 */
#include "simulation/spinmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <set>
#include <string>
#include <utility>

#include "quorvex/base/exceptions.h"
#include "quorvex/spin/nucleus.h"

namespace tessaly {

namespace {

const char* const kObserved = "1H";

std::string spin_text(unsigned states) {
    return states % 2 == 1 ? std::to_string((states - 1) / 2) : std::to_string(states - 1) + "/2";
}

quorvex::spin nucleus_named(const std::string& name, const std::string& where) {
    try {
        return quorvex::spin(quorvex::labeltonuc(name.c_str()));
    } catch (const quorvex::InvalidParameter&) {
        throw SpinSystemError(where + ": unknown nucleus \"" + name + "\"");
    }
}

void check_observed(const SpinSystem& system) {
    // Looked up before the comparison so that a misspelt name is reported as unknown, rather than
    // as a nucleus that cannot be simulated.
    const quorvex::spin observed = nucleus_named(system.observe, "observed nucleus");
    if (system.observe == kObserved) return;
    if (observed.states() > 2)
        throw SpinSystemError("the observed nucleus " + system.observe + " has spin " +
                              spin_text(observed.states()) + "; only spin-1/2 1H spectra can be simulated");
    throw SpinSystemError("only 1H spectra can be simulated, not " + system.observe);
}

std::string group_name(const SpinSystem& system, int g) {
    const std::string& label = system.groups[static_cast<unsigned>(g)].label;
    // Groups count from 0 in the code but from 1 in messages.
    return "group " + std::to_string(g + 1) + (label.empty() ? "" : " (" + label + ")");
}

// Union-find root of g.
int root(std::vector<int>& parent, int g) {
    while (parent[g] != g) g = parent[g] = parent[parent[g]];
    return g;
}

void add_couplings(SpinModel& model, const SpinSystem& system, const std::vector<std::string>& nuclei) {
    const int groups = static_cast<int>(system.groups.size());
    std::set<std::pair<int, int>> seen;
    for (const GroupCoupling& c : system.couplings) {
        const std::string where =
            "coupling " + std::to_string(c.first + 1) + "-" + std::to_string(c.second + 1);
        // Must come before `nuclei` is indexed with these numbers below.
        if (c.first < 0 || c.second < 0 || c.first >= groups || c.second >= groups)
            throw SpinSystemError(where + ": no such group (there are " + std::to_string(groups) + ")");
        if (c.first == c.second) throw SpinSystemError(where + ": a group cannot couple to itself");
        if (!std::isfinite(c.j)) throw SpinSystemError(where + ": J is not a finite number");
        // Ordering the pair makes 1-2 and 2-1 the same entry, so a coupling given in both
        // directions is refused too.
        if (!seen.insert(std::minmax(c.first, c.second)).second)
            throw SpinSystemError(where + ": the pair is coupled twice");
        // A zero J is still checked and counts as a duplicate, but it is left out of the model, so
        // it does not join two groups into one component.
        if (c.j != 0.0)
            model.couplings.push_back({c.first, c.second, c.j, nuclei[c.first] == nuclei[c.second]});
    }
}

// States of each M of the given total spins together, lowest M first.
std::vector<int> m_distribution(const std::vector<int>& twiceL) {
    // Adds one spin at a time: a spin with 2L = l has l + 1 values of M, each shifting the counts
    // so far by one place. For twiceL {2, 1} the counts go from {1} to {1, 1, 1} to {1, 2, 2, 1},
    // which sums to 3 * 2 = 6 states.
    std::vector<int> n(1, 1);
    for (int l : twiceL) {
        std::vector<int> next(n.size() + l, 0);
        for (std::size_t i = 0; i < n.size(); ++i)
            for (int s = 0; s <= l; ++s) next[i + s] += n[i];
        n.swap(next);
    }
    return n;
}

}  // namespace

void assign_components(SpinModel& model) {
    model.observedComponent.clear();
    std::vector<int> parent(model.groups.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Only couplings within one nucleus type join groups. Heteronuclear ones leave them apart, so
    // each component keeps its own M.
    for (const ModelCoupling& c : model.couplings)
        if (c.homonuclear) parent[root(parent, c.first)] = root(parent, c.second);
    // Maps a union-find root to its component number. Components are numbered in the order of
    // their first group, and that group's observed flag stands for them all, since the groups
    // joined share a nucleus.
    std::vector<int> index(model.groups.size(), -1);
    for (std::size_t g = 0; g < model.groups.size(); ++g) {
        int& component = index[root(parent, static_cast<int>(g))];
        if (component < 0) {
            component = static_cast<int>(model.observedComponent.size());
            model.observedComponent.push_back(model.groups[g].observed);
        }
        model.groups[g].component = component;
    }
}

// Counts the states at each M of `count` like spins, lowest M first: two spins of 2 states give
// {1, 2, 1}, two of 3 states give {1, 2, 3, 2, 1}. The counts are doubles because they can outgrow
// an int in a large group.
std::vector<double> m_counts(int count, int states) {
    std::vector<double> n(1, 1.0);
    for (int k = 0; k < count; ++k) {
        std::vector<double> next(n.size() + states - 1, 0.0);
        for (std::size_t i = 0; i < n.size(); ++i)
            for (int s = 0; s < states; ++s) next[i + s] += n[i];
        n.swap(next);
    }
    return n;
}

SpinModel resolve_spin_system(const SpinSystem& system) {
    check_observed(system);
    const double frequency = system.settings.frequency;
    if (!std::isfinite(frequency) || frequency <= 0.0)
        throw SpinSystemError("the spectrometer frequency must be a positive number of MHz");
    const double gammaObserved = quorvex::spin(quorvex::labeltonuc(kObserved)).gamma();
    SpinModel model;
    std::vector<std::string> nuclei;
    for (int g = 0; g < static_cast<int>(system.groups.size()); ++g) {
        const SpinGroup& group = system.groups[static_cast<unsigned>(g)];
        const quorvex::spin nucleus = nucleus_named(group.nucleus, group_name(system, g));
        if (group.count < 1) throw SpinSystemError(group_name(system, g) + ": count must be at least 1");
        if (!std::isfinite(group.shift))
            throw SpinSystemError(group_name(system, g) + ": shift is not finite");
        const int states = static_cast<int>(nucleus.states());
        // For 1H the ratio is exactly 1, so ν is frequency·δ as the window has it.
        const double nu = frequency * (nucleus.gamma() / gammaObserved) * group.shift;
        const bool observed = group.nucleus == kObserved;
        // The -1 marks a component not yet assigned; assign_components replaces it.
        model.groups.push_back({group.count, states, -1, observed, nu});
        model.dimension *= std::pow(static_cast<double>(states), group.count);
        if (observed) model.observedSpins += group.count;
        nuclei.push_back(group.nucleus);
    }
    add_couplings(model, system, nuclei);
    // Has to follow add_couplings, since the components are built from the model's couplings.
    assign_components(model);
    return model;
}

std::vector<TotalSpin> total_spins(int count, int states) {
    const std::vector<double> n = m_counts(count, states);
    const int top = static_cast<int>(n.size()) - 1;  // 2·Lmax
    std::vector<TotalSpin> spins;
    for (int k = 0; 2 * k <= top; ++k) {
        // Each total spin L contributes one state to every M from -L to L, so the rise from one M
        // to the next is the number of spins that begin there. Three spins 1/2 have the counts {1,
        // 3, 3, 1}: 2L = 3 once and 2L = 1 twice, and 4 + 2 * 2 = 8 states. Spins that do not
        // occur are skipped.
        const double multiplicity = n[k] - (k > 0 ? n[k - 1] : 0.0);
        if (multiplicity > 0.0) spins.push_back({top - 2 * k, multiplicity});
    }
    return spins;
}

std::vector<SpinProblem> spin_problems(const SpinModel& model) {
    // Starts from one empty problem of weight 1 and multiplies it out group by group. Groups of 3
    // and 2 protons have two total spins each, hence 4 problems; the one with 2L = 1 and 2L = 0
    // has weight 2 * 1 = 2.
    std::vector<SpinProblem> problems(1, SpinProblem{{}, 1.0});
    for (const ModelGroup& group : model.groups) {
        std::vector<SpinProblem> next;
        for (const SpinProblem& p : problems)
            for (const TotalSpin& s : total_spins(group.count, group.states)) {
                next.push_back(p);
                next.back().twiceL.push_back(s.twiceL);
                next.back().weight *= s.multiplicity;
            }
        problems.swap(next);
    }
    return problems;
}

namespace {

// An integral double in full, beyond the range of any integer type (2⁶⁴ states).
std::string whole_number(double v) {
    // The largest double has 309 digits before the point, so the buffer holds any finite value.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
}

}  // namespace

BlockStatistics block_statistics(const SpinSystem& system) {
    return block_statistics(resolve_spin_system(system));
}

BlockStatistics block_statistics(const SpinModel& model) {
    BlockStatistics stats;
    stats.dimension = model.dimension;
    stats.observedSpins = model.observedSpins;
    // Tested before spin_problems is called, so the combinations are never listed for a system
    // over the limit.
    if (model.dimension > limits::kMaxStates)
        throw SimulationLimitError("this spin system has " + whole_number(model.dimension) +
                                   " states; at most " + std::to_string(limits::kMaxStates) +
                                   " (16 spins 1/2) can be simulated");
    const std::size_t components = model.observedComponent.size();
    for (const SpinProblem& p : spin_problems(model)) {
        int blocks = 1, largest = 1;
        std::vector<int> sizes(1, 1);  // of the blocks of the components so far
        for (std::size_t c = 0; c < components; ++c) {
            std::vector<int> twiceL;
            for (std::size_t g = 0; g < model.groups.size(); ++g)
                if (model.groups[g].component == static_cast<int>(c)) twiceL.push_back(p.twiceL[g]);
            const std::vector<int> n = m_distribution(twiceL);
            blocks *= static_cast<int>(n.size());
            largest *= *std::max_element(n.begin(), n.end());
            std::vector<int> next;
            // A block is one choice of M for every component, and its size is the product of their
            // counts. Components with {1, 2, 1} and {1, 1} give 6 blocks of sizes 1, 1, 2, 2, 1
            // and 1, the largest 2, and a cubic work of 4 * 1 + 2 * 8 = 20.
            for (int a : sizes)
                for (int b : n) next.push_back(a * b);
            sizes.swap(next);
        }
        for (int n : sizes) stats.cubicWork += static_cast<double>(n) * n * n;
        ++stats.problems;
        stats.blocks += blocks;
        stats.largestBlock = std::max(stats.largestBlock, largest);
    }
    return stats;
}

void require_block_limits(const BlockStatistics& statistics) {
    if (statistics.largestBlock > limits::kMaxBlockStates)
        throw SimulationLimitError("the largest block of this spin system has " +
                                   std::to_string(statistics.largestBlock) + " states; at most " +
                                   std::to_string(limits::kMaxBlockStates) +
                                   " can be diagonalised (use equivalent groups to shrink it)");
}

bool block_path_takes(const SpinModel& model) {
    // The state count must be tested first: block_statistics throws above that limit, whereas this
    // function answers false.
    return model.dimension <= limits::kMaxStates &&
           block_statistics(model).largestBlock <= limits::kMaxBlockStates;
}

}  // namespace tessaly
