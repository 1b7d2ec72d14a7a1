// One weak-coupling cluster of a molecule as the block path computes it: its
// member groups in cores, the couplings within a core in full (as the block
// path takes a whole system) and those between cores of the cluster by
// their z·z part (as the block path takes different nuclei), and its
// partners — every group outside the cluster coupled to a member — attached
// by the z·z part of those couplings only.
//
// Physics. With the partner p held in a product state of total M_p, the z·z
// term J_gp·L_gz·L_pz is a shift of member g by J_gp·M_p Hz, so the cluster
// is diagonalised once per distinct set of such shifts (a partner field),
// each weighted by the share of the partners' product states that give it.
// This is exact for the z·z term whatever the cluster's own mixing (the
// effective-subspectrum treatment of an ABX system), and exact to first
// order in the partner's own mixing: a partner that is strongly coupled in
// its own cluster has eigenstates whose ⟨L_pz⟩ differ from M_p, which the
// partition's estimates (clusterpartition.h) count. Between cores of one
// cluster that error does not arise: the z·z term acts on the true
// eigenstates of the other core, and only the flip-flop part is left out.
// Each core's Fz is conserved, so a core costs the blocks of the others
// once per M of its own: a lone proton joined to a strongly coupled core
// costs what it would as a partner field (two solves) without the error.
//
// Couplings among partners do not act on the cluster's lines to first order
// (both Fz are conserved) and are left out.
#ifndef TESSALY_SIMULATION_CLUSTERMODEL_H
#define TESSALY_SIMULATION_CLUSTERMODEL_H

#include <cstddef>
#include <vector>

#include "simulation/spinmodel.h"

namespace tessaly {

namespace limits {
// Distinct partner fields of one cluster: a proton coupled to twenty spins
// by twenty different couplings has 2^20 first-order lines.
inline constexpr std::size_t kMaxPartnerFields = std::size_t(1) << 20;
}  // namespace limits

// The shift of every member (in member order) by one configuration of the
// partners, and the share of partner product states that give it.
struct PartnerField {
    std::vector<double> shift;  // Hz
    double weight;
};

// The members of `model` (ascending group indices) as a model of their own:
// their groups and the couplings among them, components assigned. With
// `coreOf` (a core number per group of `model`), couplings between members
// of different cores are taken z·z only, as between different nuclei.
SpinModel member_model(const SpinModel& model, const std::vector<int>& members,
                       const std::vector<int>& coreOf = {});

// dest := the distinct partner fields of `members` (fields closer than 1e-9
// Hz in every member are one), weights adding up to 1. Returns false, with
// dest unspecified, as soon as there are more than maxFields, or when a
// `budget` is given and the fields formed on the way (each partner's states
// times the fields before it, each charged 1) use it up (it is then ≤ 0).
bool partner_fields(std::vector<PartnerField>& dest, const SpinModel& model, const std::vector<int>& members,
                    std::size_t maxFields, double* budget = nullptr);

// The cost of the cluster: field classes × Σ n³ over its blocks, or
// +infinity when it exceeds maxWork, limits::kMaxPartnerFields, or the
// block path's limits (kMaxStates, kMaxBlockStates). A cluster without a 1H
// group has no lines and costs 0. Its partner fields are charged to
// `budget` as partner_fields does; +infinity once that is used up.
double cluster_work(const SpinModel& model, const std::vector<int>& members, const std::vector<int>& coreOf,
                    double maxWork, double* budget = nullptr);

// Members that share no homonuclear coupling with another member (a core of
// their own): their M is conserved in every eigenstate of the cluster, so a
// shift of one moves only the lines that change its M, by shift·ΔM, and
// leaves every eigenvector as it is. Per member of `members` (member_model).
std::vector<bool> lone_members(const SpinModel& members);

// The partner fields in classes that one solve serves: equal shifts on every
// member that is not lone. Each class lists indices into `fields`, the first
// the one to solve (with its lone shifts set to 0 by shifted_model's caller).
std::vector<std::vector<std::size_t>> field_classes(const std::vector<PartnerField>& fields,
                                                    const std::vector<bool>& lone);

// The model of the cluster under one partner field: member_model with every
// member's ν moved by field.shift.
SpinModel shifted_model(const SpinModel& members, const PartnerField& field);

}  // namespace tessaly

#endif
