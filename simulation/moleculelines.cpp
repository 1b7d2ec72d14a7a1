#include "simulation/moleculelines.h"

#include <cmath>

#include "simulation/clustermodel.h"
#include "simulation/systemlines.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

void check_options(const MoleculeOptions& options) {
    if (!(options.toleranceHz >= 0.0))
        throw MoleculeOptionsError("the tolerance must be a number of Hz, at least 0, not " +
                                   message_number(options.toleranceHz));
    if (!(options.maxClusterWork > 0.0))
        throw MoleculeOptionsError("the cluster limit must be a positive number, not " +
                                   message_number(options.maxClusterWork));
}

void check_size(const SpinModel& model) {
    const double spins = std::log2(model.dimension);
    if (spins > limits::kMaxSpinEquivalents + 1e-9)
        throw SimulationLimitError("this spin system has as many states as " + message_number(spins) +
                                   " spins 1/2; at most " + std::to_string(limits::kMaxSpinEquivalents) +
                                   " can be simulated");
}

// Adds the lines of one cluster, weighted field by field; `state` numbers
// the states on from cluster to cluster.
void add_cluster_lines(std::vector<BlockLine>& lines, int& state, const SpinModel& model,
                       const std::vector<int>& members) {
    const SpinModel sub = member_model(model, members);
    if (sub.observedSpins == 0) return;
    std::vector<PartnerField> fields;
    if (!partner_fields(fields, model, members, limits::kMaxPartnerFields))
        throw SimulationLimitError("a cluster of this spin system couples to its neighbours in more than " +
                                   std::to_string(limits::kMaxPartnerFields) +
                                   " different ways; it cannot be simulated");
    const double states = sub.dimension;
    for (const PartnerField& field : fields) {
        for (const BlockLine& line : model_lines(shifted_model(sub, field)))
            lines.push_back(
                {line.frequency, line.intensity * field.weight, state + line.from, state + line.to});
        state += static_cast<int>(std::lround(states));
    }
}

std::string coupling_name(const MoleculeLines& result, const CouplingEstimate& c) {
    return quoted_text(result.groupLabels[c.first]) + "-" + quoted_text(result.groupLabels[c.second]) +
           " (J " + message_number(c.j) + " Hz, estimate " + message_number(c.estimate) + " Hz)";
}

}  // namespace

void require_molecule_limits(const SpinSystem& system, const MoleculeOptions& options) {
    check_options(options);
    const SpinModel model = resolve_spin_system(system);
    check_size(model);
    if (options.method != MoleculeMethod::Exact || block_path_takes(model)) return;
    try {
        require_block_limits(block_statistics(model));
    } catch (const SimulationLimitError& e) {
        throw SimulationLimitError(std::string(e.what()) +
                                   "; it cannot be simulated exactly (a tolerance allows weakly "
                                   "coupled clusters)");
    }
}

MoleculeLines molecule_lines(const SpinSystem& system, const MoleculeOptions& options) {
    require_molecule_limits(system, options);
    const SpinModel model = resolve_spin_system(system);
    MoleculeLines result;
    for (const SpinGroup& group : system.groups) result.groupLabels.push_back(group.label);
    if (options.method == MoleculeMethod::Exact ||
        (options.method == MoleculeMethod::Auto && block_path_takes(model))) {
        result.lines = system_lines(system);
        return result;
    }
    const ClusterPartition partition = partition_clusters(model, options.toleranceHz, options.maxClusterWork);
    result.exact = false;
    result.clusters = static_cast<int>(partition.clusters.size());
    result.largestEstimate = partition.largest_estimate();
    for (const CouplingEstimate& c : partition.dropped)
        if (c.estimate > options.toleranceHz) result.overTolerance.push_back(c);
    int state = 0;
    for (const std::vector<int>& members : partition.clusters)
        add_cluster_lines(result.lines, state, model, members);
    return result;
}

std::vector<StampedLine> molecule_stamped_lines(const SpinSystem& system, double toleranceHz) {
    MoleculeOptions options;
    options.toleranceHz = toleranceHz;
    return stamped_lines(molecule_lines(system, options).lines);
}

std::string molecule_summary(const MoleculeLines& result, const MoleculeOptions& options) {
    if (result.exact) return "# exact: one Hamiltonian, no coupling taken to first order\n";
    return "# " + std::to_string(result.clusters) +
           " weakly coupled clusters; largest estimated line shift of a coupling taken to first order " +
           message_number(result.largestEstimate) + " Hz (tolerance " + message_number(options.toleranceHz) +
           " Hz)\n";
}

std::string molecule_warning(const MoleculeLines& result, const MoleculeOptions& options) {
    if (result.overTolerance.empty()) return {};
    std::string text = "warning: " + std::to_string(result.overTolerance.size()) +
                       (result.overTolerance.size() == 1 ? " coupling is" : " couplings are") +
                       " taken to first order beyond the tolerance of " +
                       message_number(options.toleranceHz) +
                       " Hz, since merging its clusters would pass the cluster limit: ";
    for (std::size_t k = 0; k < result.overTolerance.size(); ++k)
        text += (k ? ", " : "") + coupling_name(result, result.overTolerance[k]);
    return text;
}

}  // namespace tessaly
