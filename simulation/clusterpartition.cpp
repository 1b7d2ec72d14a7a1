#include "simulation/clusterpartition.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "simulation/clustermodel.h"

namespace tessaly {

namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();

// L of the group's largest total spin.
double top_spin(const ModelGroup& group) {
    return 0.5 * group.count * (group.states - 1);
}

// The largest ⟨M+1|L+|M⟩² over M for total spin L: at M = −½ or 0.
double largest_raising_squared(const ModelGroup& group) {
    const double l = top_spin(group);
    const double m = std::fmod(2.0 * l, 2.0) == 1.0 ? -0.5 : 0.0;
    return l * (l + 1.0) - m * (m + 1.0);
}

// ε² of a homonuclear coupling: the squared tipping of the levels it joins.
double tipping_squared(const SpinModel& model, const ModelCoupling& c) {
    const ModelGroup &g = model.groups[c.first], &h = model.groups[c.second];
    const double dnu = std::fabs(g.nu - h.nu);
    if (dnu == 0.0) return kInfinite;
    const double eps =
        std::sqrt(largest_raising_squared(g) * largest_raising_squared(h)) * std::fabs(c.j) / (2.0 * dnu);
    return eps * eps;
}

// E₂(M, m) of one pair of total spins: the second-order energy of the
// product level |M, m⟩ through the flip-flop ½J·(L+·l− + L−·l+), its
// denominators those of the unperturbed levels with their z·z term. `sign`
// is ±1: the Zeeman term's sign, both taken so that no convention is assumed.
struct FlipFlop {
    double twiceL, twiceL2, nuG, nuH, j, sign;
    double level(double m1, double m2) const { return sign * (nuG * m1 + nuH * m2) + j * m1 * m2; }
    // |⟨m±1|L±|m⟩|² = L(L+1) − m(m±1).
    static double raise(double twiceSpin, double m) {
        return 0.5 * twiceSpin * (0.5 * twiceSpin + 1.0) - m * (m + 1.0);
    }
    static double lower(double twiceSpin, double m) {
        return 0.5 * twiceSpin * (0.5 * twiceSpin + 1.0) - m * (m - 1.0);
    }
    // +infinity when a denominator is under half of |Δν|: the pair is then
    // strongly coupled and the series is no bound.
    double energy(double m1, double m2) const {
        const double half = 0.5 * std::fabs(nuG - nuH);
        double e = 0.0;
        const double up = raise(twiceL, m1) * lower(twiceL2, m2);
        if (up > 0.0) {
            const double den = level(m1, m2) - level(m1 + 1.0, m2 - 1.0);
            if (!(std::fabs(den) > half)) return kInfinite;
            e += up / den;
        }
        const double down = lower(twiceL, m1) * raise(twiceL2, m2);
        if (down > 0.0) {
            const double den = level(m1, m2) - level(m1 - 1.0, m2 + 1.0);
            if (!(std::fabs(den) > half)) return kInfinite;
            e += down / den;
        }
        return 0.25 * j * j * e;
    }
    // The largest |E₂(upper) − E₂(lower)| over every line of either spin.
    double largest_line_shift() const {
        const double l1 = 0.5 * twiceL, l2 = 0.5 * twiceL2;
        double largest = 0.0;
        for (double m1 = -l1; m1 <= l1 + 1e-9; m1 += 1.0)
            for (double m2 = -l2; m2 <= l2 + 1e-9; m2 += 1.0) {
                if (m1 + 1.0 <= l1 + 1e-9)
                    largest = std::max(largest, std::fabs(energy(m1 + 1.0, m2) - energy(m1, m2)));
                if (m2 + 1.0 <= l2 + 1e-9)
                    largest = std::max(largest, std::fabs(energy(m1, m2 + 1.0) - energy(m1, m2)));
            }
        return largest;
    }
};

}  // namespace

double flip_flop_line_shift(const ModelGroup& g, const ModelGroup& h, double j, double spreadHz) {
    if (g.nu == h.nu) return kInfinite;
    const double gap = std::fabs(g.nu - h.nu) - spreadHz;
    double largest = gap > 0.0 ? 0.0 : kInfinite;
    // The gap narrowed by the spread, on the side of h that g lies on.
    const double nuG = h.nu + (g.nu > h.nu ? gap : -gap);
    for (const TotalSpin& lg : total_spins(g.count, g.states))
        for (const TotalSpin& lh : total_spins(h.count, h.states))
            for (double sign : {1.0, -1.0}) {
                if (largest == kInfinite) break;
                const FlipFlop pair{
                    static_cast<double>(lg.twiceL), static_cast<double>(lh.twiceL), nuG, h.nu, j, sign};
                largest = std::max(largest, pair.largest_line_shift());
            }
    // Where the series fails, Weyl's inequality: no level moves further than
    // ‖V‖ ≤ |J|·a_g·a_h, no line further than twice that.
    const double v = std::fabs(j) * std::sqrt(largest_raising_squared(g) * largest_raising_squared(h));
    if (largest == kInfinite) return 2.0 * v;
    // The series' next order, through the z·z of this coupling acting on
    // the neighbours' own second-order shifts: (|J|·a_g·a_h)³/(2·gap²).
    return largest + v * v * v / (2.0 * gap * gap);
}

namespace {

// Σ |J|·L over the couplings of g other than `skip`: how far their z·z
// terms move g's level spacings.
double zz_spread(const SpinModel& model, int g, const ModelCoupling& skip) {
    double spread = 0.0;
    for (const ModelCoupling& c : model.couplings) {
        if (&c == &skip || (c.first != g && c.second != g)) continue;
        spread += std::fabs(c.j) * top_spin(model.groups[c.first == g ? c.second : c.first]);
    }
    return spread;
}

double second_order(const SpinModel& model, const ModelCoupling& c) {
    if (!c.homonuclear) return 0.0;
    return flip_flop_line_shift(model.groups[c.first], model.groups[c.second], c.j,
                                zz_spread(model, c.first, c) + zz_spread(model, c.second, c));
}

// Σ ε² per group over all its homonuclear couplings: in the exact system
// every one of them tips its states, whichever cluster the partner is in.
std::vector<double> tipping(const SpinModel& model) {
    std::vector<double> tipped(model.groups.size(), 0.0);
    for (const ModelCoupling& c : model.couplings) {
        if (!c.homonuclear) continue;
        const double e2 = tipping_squared(model, c);
        tipped[c.first] += e2;
        tipped[c.second] += e2;
    }
    return tipped;
}

// d_x: how far ⟨L_xz⟩ moves from a product state's, leaving out the
// coupling whose own flip-flop e₂ counts.
double mixing(const SpinModel& model, const std::vector<double>& tipped, int x, const ModelCoupling& c) {
    const double own = c.homonuclear ? tipping_squared(model, c) : 0.0;
    return 2.0 * top_spin(model.groups[x]) * std::min(0.5, std::max(0.0, tipped[x] - own));
}

std::vector<std::vector<int>> clusters_of(const std::vector<int>& clusterOf) {
    std::vector<std::vector<int>> clusters;
    std::vector<int> index(clusterOf.size(), -1);
    for (std::size_t g = 0; g < clusterOf.size(); ++g) {
        int& k = index[clusterOf[g]];
        if (k < 0) {
            k = static_cast<int>(clusters.size());
            clusters.emplace_back();
        }
        clusters[k].push_back(static_cast<int>(g));
    }
    return clusters;
}

std::vector<int> union_of(const std::vector<int>& clusterOf, int a, int b) {
    std::vector<int> members;
    for (std::size_t g = 0; g < clusterOf.size(); ++g)
        if (clusterOf[g] == a || clusterOf[g] == b) members.push_back(static_cast<int>(g));
    return members;
}

void relabel(std::vector<int>& of, int a, int b) {
    for (int& k : of)
        if (k == a || k == b) k = std::min(a, b);
}

}  // namespace

std::vector<CouplingEstimate> dropped_estimates(const SpinModel& model, const std::vector<int>& clusterOf,
                                                const std::vector<int>& coreOf) {
    const std::vector<double> tipped = tipping(model);
    std::vector<CouplingEstimate> dropped;
    for (const ModelCoupling& c : model.couplings) {
        if (coreOf[c.first] == coreOf[c.second]) continue;
        const double flipFlop = second_order(model, c);
        const double partners = clusterOf[c.first] == clusterOf[c.second]
                                    ? 0.0
                                    : std::fabs(c.j) * std::max(mixing(model, tipped, c.first, c),
                                                                mixing(model, tipped, c.second, c));
        dropped.push_back({c.first, c.second, c.j, flipFlop + partners, flipFlop});
    }
    std::stable_sort(
        dropped.begin(), dropped.end(),
        [](const CouplingEstimate& x, const CouplingEstimate& y) { return x.estimate > y.estimate; });
    return dropped;
}

double ClusterPartition::largest_group_estimate() const {
    std::vector<double> sum(coreOf.size(), 0.0);
    for (const CouplingEstimate& c : dropped) {
        sum[c.first] += c.estimate;
        sum[c.second] += c.estimate;
    }
    return sum.empty() ? 0.0 : *std::max_element(sum.begin(), sum.end());
}

namespace {

// The largest group of couplings that the tolerance forces into one core
// (joined by couplings whose e₂ exceeds it) whose block work alone passes
// maxWork or the block path's limits; empty when none does.
std::vector<int> forced_core_over_limit(const SpinModel& model, double toleranceHz, double maxWork) {
    std::vector<int> coreOf(model.groups.size());
    for (std::size_t g = 0; g < coreOf.size(); ++g) coreOf[g] = static_cast<int>(g);
    for (const ModelCoupling& c : model.couplings)
        if (coreOf[c.first] != coreOf[c.second] && second_order(model, c) > toleranceHz)
            relabel(coreOf, coreOf[c.first], coreOf[c.second]);
    std::vector<int> worst;
    for (const std::vector<int>& core : clusters_of(coreOf)) {
        if (core.size() < 2 || core.size() <= worst.size()) continue;
        const SpinModel sub = member_model(model, core);
        if (sub.observedSpins == 0) continue;
        if (sub.dimension > limits::kMaxStates) {
            worst = core;
            continue;
        }
        const BlockStatistics stats = block_statistics(sub);
        if (stats.largestBlock > limits::kMaxBlockStates || stats.cubicWork > maxWork) worst = core;
    }
    return worst;
}

}  // namespace

ClusterPartition partition_clusters(const SpinModel& model, double toleranceHz, double maxWork,
                                    double maxFieldsWeighed) {
    std::vector<int> clusterOf(model.groups.size());
    for (std::size_t g = 0; g < clusterOf.size(); ++g) clusterOf[g] = static_cast<int>(g);
    std::vector<int> coreOf = clusterOf;
    double budget = maxFieldsWeighed;
    std::set<std::pair<std::vector<int>, std::vector<int>>>
        refused;  // (members, their cores) beyond the limit
    for (bool merged = true; merged && budget > 0.0;) {
        merged = false;
        for (const CouplingEstimate& e : dropped_estimates(model, clusterOf, coreOf)) {
            if (!(e.estimate > toleranceHz)) break;
            const int a = clusterOf[e.first], b = clusterOf[e.second];
            std::vector<int> cores = coreOf;
            // Only the partners' mixing over the tolerance: joining the
            // clusters by z·z removes it at the cost of a field.
            if (a == b || e.flipFlop > toleranceHz) relabel(cores, coreOf[e.first], coreOf[e.second]);
            const std::vector<int> members = union_of(clusterOf, a, b);
            std::vector<int> memberCores;
            for (int g : members) memberCores.push_back(cores[g]);
            if (refused.count({members, memberCores})) continue;
            if (!(cluster_work(model, members, cores, maxWork, &budget) <= maxWork)) {
                if (!(budget > 0.0)) break;
                refused.insert({members, memberCores});
                continue;
            }
            relabel(clusterOf, a, b);
            coreOf.swap(cores);
            merged = true;
            break;
        }
    }
    ClusterPartition partition{clusters_of(clusterOf), coreOf, dropped_estimates(model, clusterOf, coreOf)};
    partition.searchStopped = !(budget > 0.0);
    partition.forcedCore = forced_core_over_limit(model, toleranceHz, maxWork);
    return partition;
}

}  // namespace tessaly
