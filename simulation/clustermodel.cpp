/*
 * Cuts a cluster of groups out of a spin model and works out how the groups around it shift it and
 * what solving it costs. member_model renumbers the members into a model of their own, while
 * partner_fields folds the coupled outside groups into weighted shifts. lone_members and
 * field_classes reduce those shifts to the number of separate solves, which cluster_work
 * multiplies by the block work. Member order ties everything together: entry k of a shift, of a
 * partner's couplings and of the cut-out model's groups belongs to members[k].
 */
#include "simulation/clustermodel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

namespace tessaly {

namespace {

// Fields are told apart on this grid: sums of the same couplings taken in
// another order differ by rounding only.
constexpr double kFieldGrid = 1e-9;  // Hz

// An outside group seen from the cluster: share[k] belongs to M = lowest + k. Two spins ½ have
// lowest −1 and shares 1/4, 1/2, 1/4.
struct Partner {
    std::vector<double> j;      // Hz, per member; 0 when uncoupled
    std::vector<double> share;  // of its product states, per M from the lowest
    double lowest;              // its lowest M
};

std::vector<Partner> partners_of(const SpinModel& model, const std::vector<int>& members) {
    std::vector<int> position(model.groups.size(), -1);
    // Maps a model index to its place among the members; −1 marks a group outside.
    for (std::size_t k = 0; k < members.size(); ++k) position[members[k]] = static_cast<int>(k);
    std::map<int, Partner> partners;
    for (const ModelCoupling& c : model.couplings) {
        const int pf = position[c.first], ps = position[c.second];
        // Keeps a coupling only if exactly one end is a member: those inside belong to
        // member_model, those between outsiders are left out.
        if ((pf < 0) == (ps < 0)) continue;
        const int outside = pf < 0 ? c.first : c.second;
        Partner& p = partners[outside];
        p.j.resize(members.size(), 0.0);
        p.j[pf < 0 ? ps : pf] = c.j;
    }
    std::vector<Partner> list;
    for (auto& [g, p] : partners) {
        const ModelGroup& group = model.groups[g];
        const double states = std::pow(static_cast<double>(group.states), group.count);
        for (double n : m_counts(group.count, group.states)) p.share.push_back(n / states);
        p.lowest = -0.5 * group.count * (group.states - 1);
        list.push_back(std::move(p));
    }
    return list;
}

using FieldKey = std::vector<std::int64_t>;

FieldKey key_of(const std::vector<double>& shift) {
    FieldKey key(shift.size());
    // Integer keys let a map join fields despite rounding noise: 7.25 Hz becomes 7250000000.
    for (std::size_t k = 0; k < shift.size(); ++k) key[k] = std::llround(shift[k] / kFieldGrid);
    return key;
}

}  // namespace

SpinModel member_model(const SpinModel& model, const std::vector<int>& members,
                       const std::vector<int>& coreOf) {
    std::vector<int> position(model.groups.size(), -1);
    SpinModel sub;
    for (int g : members) {
        position[g] = static_cast<int>(sub.groups.size());
        const ModelGroup& group = model.groups[g];
        sub.groups.push_back(group);
        sub.dimension *= std::pow(static_cast<double>(group.states), group.count);
        if (group.observed) sub.observedSpins += group.count;
    }
    // Clearing the homonuclear flag is what reduces a coupling between cores to z·z. An empty
    // coreOf leaves the flag as it was.
    for (const ModelCoupling& c : model.couplings)
        if (position[c.first] >= 0 && position[c.second] >= 0)
            sub.couplings.push_back(
                {position[c.first], position[c.second], c.j,
                 c.homonuclear && (coreOf.empty() || coreOf[c.first] == coreOf[c.second])});
    assign_components(sub);
    return sub;
}

bool partner_fields(std::vector<PartnerField>& dest, const SpinModel& model, const std::vector<int>& members,
                    std::size_t maxFields, double* budget) {
    // One zero field of weight 1 to start from, so a cluster without partners still gets one
    // solve.
    dest.assign(1, PartnerField{std::vector<double>(members.size(), 0.0), 1.0});
    for (const Partner& p : partners_of(model, members)) {
        if (budget) {
            *budget -= static_cast<double>(dest.size() * p.share.size());
            if (!(*budget > 0.0)) return false;
        }
        // Each partner in turn, equal fields joined at once, so that the list
        // grows only as far as the fields really differ.
        std::map<FieldKey, PartnerField> next;
        for (const PartnerField& field : dest)
            for (std::size_t k = 0; k < p.share.size(); ++k) {
                PartnerField moved{field.shift, field.weight * p.share[k]};
                const double m = p.lowest + static_cast<double>(k);
                for (std::size_t g = 0; g < members.size(); ++g) moved.shift[g] += p.j[g] * m;
                // A known key keeps the first shift and gains only weight. Two protons coupled by
                // 7 Hz each give −7, 0, 0 and +7, stored as three fields weighing 0.25, 0.5 and
                // 0.25.
                auto [at, fresh] = next.try_emplace(key_of(moved.shift), moved);
                if (!fresh) at->second.weight += moved.weight;
            }
        if (next.size() > maxFields) return false;
        dest.clear();
        for (auto& entry : next) dest.push_back(std::move(entry.second));
    }
    return true;
}

std::vector<bool> lone_members(const SpinModel& members) {
    std::vector<bool> lone(members.groups.size(), true);
    // Couplings that member_model reduced to z·z no longer count here, so a single-group core is
    // lone even beside its own nucleus.
    for (const ModelCoupling& c : members.couplings)
        if (c.homonuclear) lone[c.first] = lone[c.second] = false;
    return lone;
}

std::vector<std::vector<std::size_t>> field_classes(const std::vector<PartnerField>& fields,
                                                    const std::vector<bool>& lone) {
    std::map<FieldKey, std::size_t> index;
    std::vector<std::vector<std::size_t>> classes;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        std::vector<double> solved = fields[f].shift;
        for (std::size_t g = 0; g < solved.size(); ++g)
            if (lone[g]) solved[g] = 0.0;
        // classes.size() is read before the new class is appended, so it is that class's index.
        // With member 1 lone, shifts {3.5, −2} and {3.5, 2} share a class.
        auto [at, fresh] = index.try_emplace(key_of(solved), classes.size());
        if (fresh) classes.emplace_back();
        classes[at->second].push_back(f);
    }
    return classes;
}

double cluster_work(const SpinModel& model, const std::vector<int>& members, const std::vector<int>& coreOf,
                    double maxWork, double* budget) {
    constexpr double kTooMuch = std::numeric_limits<double>::infinity();
    const SpinModel sub = member_model(model, members, coreOf);
    // The cheap tests come first, so a cluster without lines or over the block limits charges
    // nothing to the budget.
    if (sub.observedSpins == 0) return 0.0;
    if (sub.dimension > limits::kMaxStates) return kTooMuch;
    const BlockStatistics stats = block_statistics(sub);
    if (stats.largestBlock > limits::kMaxBlockStates || stats.cubicWork > maxWork) return kTooMuch;
    std::vector<PartnerField> fields;
    // Takes the whole model with its own numbering, since sub no longer holds the partners.
    if (!partner_fields(fields, model, members, limits::kMaxPartnerFields, budget)) return kTooMuch;
    const double work =
        static_cast<double>(field_classes(fields, lone_members(sub)).size()) * stats.cubicWork;
    return work <= maxWork ? work : kTooMuch;
}

SpinModel shifted_model(const SpinModel& members, const PartnerField& field) {
    SpinModel shifted = members;
    for (std::size_t g = 0; g < shifted.groups.size(); ++g) shifted.groups[g].nu += field.shift[g];
    return shifted;
}

}  // namespace tessaly
