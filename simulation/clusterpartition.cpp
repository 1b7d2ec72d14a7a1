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

double second_order(const SpinModel& model, const ModelCoupling& c) {
    if (!c.homonuclear) return 0.0;
    const ModelGroup &g = model.groups[c.first], &h = model.groups[c.second];
    const double dnu = std::fabs(g.nu - h.nu);
    if (dnu == 0.0) return kInfinite;
    return largest_raising_squared(g) * largest_raising_squared(h) * c.j * c.j / (2.0 * dnu);
}

// d_x per group: how far ⟨L_xz⟩ moves from a product state's inside its cluster.
std::vector<double> mixing(const SpinModel& model, const std::vector<int>& clusterOf) {
    std::vector<double> tipped(model.groups.size(), 0.0);
    for (const ModelCoupling& c : model.couplings) {
        if (!c.homonuclear || clusterOf[c.first] != clusterOf[c.second]) continue;
        const double e2 = tipping_squared(model, c);
        tipped[c.first] += e2;
        tipped[c.second] += e2;
    }
    std::vector<double> d(model.groups.size());
    for (std::size_t g = 0; g < d.size(); ++g)
        d[g] = 2.0 * top_spin(model.groups[g]) * std::min(0.5, tipped[g]);
    return d;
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

}  // namespace

std::vector<CouplingEstimate> dropped_estimates(const SpinModel& model, const std::vector<int>& clusterOf) {
    const std::vector<double> d = mixing(model, clusterOf);
    std::vector<CouplingEstimate> dropped;
    for (const ModelCoupling& c : model.couplings) {
        if (clusterOf[c.first] == clusterOf[c.second]) continue;
        const double e = second_order(model, c) + std::fabs(c.j) * std::max(d[c.first], d[c.second]);
        dropped.push_back({c.first, c.second, c.j, e});
    }
    std::stable_sort(
        dropped.begin(), dropped.end(),
        [](const CouplingEstimate& x, const CouplingEstimate& y) { return x.estimate > y.estimate; });
    return dropped;
}

ClusterPartition partition_clusters(const SpinModel& model, double toleranceHz, double maxWork) {
    std::vector<int> clusterOf(model.groups.size());
    for (std::size_t g = 0; g < clusterOf.size(); ++g) clusterOf[g] = static_cast<int>(g);
    std::set<std::vector<int>> refused;  // unions found beyond the limit
    for (bool merged = true; merged;) {
        merged = false;
        for (const CouplingEstimate& e : dropped_estimates(model, clusterOf)) {
            if (!(e.estimate > toleranceHz)) break;
            const int a = clusterOf[e.first], b = clusterOf[e.second];
            const std::vector<int> members = union_of(clusterOf, a, b);
            if (refused.count(members)) continue;
            if (!(cluster_work(model, members, maxWork) <= maxWork)) {
                refused.insert(members);
                continue;
            }
            for (int g : members) clusterOf[g] = std::min(a, b);
            merged = true;
            break;
        }
    }
    return {clusters_of(clusterOf), dropped_estimates(model, clusterOf)};
}

}  // namespace tessaly
