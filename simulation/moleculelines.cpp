/*
 * Computes the 1H lines of a spin system, either whole through system_lines or cluster by cluster
 * with weak couplings taken to first order. Options and size are checked before any solving; then
 * the method and block_path_takes decide the route. On the cluster route, partition_clusters picks
 * the clusters, and each is solved once per class of partner fields, with the results spread over
 * the fields of that class. A running state offset passes through all the clusters, so their lines
 * share one numbering. The summary and warning texts are built from the MoleculeLines that this
 * leaves behind.
 */
#include "simulation/moleculelines.h"

#include <cmath>

#include "simulation/clustermodel.h"
#include "simulation/systemlines.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

void check_options(const MoleculeOptions& options) {
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with negative values. Zero is allowed here, while the cluster limit below must be
    // above zero.
    if (!(options.toleranceHz >= 0.0))
        throw MoleculeOptionsError("the tolerance must be a number of Hz, at least 0, not " +
                                   message_number(options.toleranceHz));
    if (!(options.maxClusterWork > 0.0))
        throw MoleculeOptionsError("the cluster limit must be a positive number, not " +
                                   message_number(options.maxClusterWork));
}

void check_size(const SpinModel& model) {
    // The logarithm turns any mix of nuclei into an equivalent number of spins 1/2: ten protons
    // and one nucleus with 3 states count as 10 + log2(3), about 11.58. The 1e-9 keeps rounding in
    // the logarithm from refusing a system exactly at the limit.
    const double spins = std::log2(model.dimension);
    if (spins > limits::kMaxSpinEquivalents + 1e-9)
        throw SimulationLimitError("this spin system has as many states as " + message_number(spins) +
                                   " spins 1/2; at most " + std::to_string(limits::kMaxSpinEquivalents) +
                                   " can be simulated");
}

// Adds the lines `found` of one solve to every field of its class. A line
// that changes no lone member's M is the same in each of them: added once,
// with the class's weight and the states of its first field; the others
// move by shift·ΔM of the lone members, ΔM read from their dominant states
// (exact for a lone member, whose M every eigenstate keeps), which `dominant`
// holds when `moving`.
void add_class_lines(std::vector<BlockLine>& lines, int& state, int states,
                     const std::vector<BlockLine>& found, const std::vector<PartnerField>& fields,
                     const std::vector<std::size_t>& fieldClass, const std::vector<bool>& lone, bool moving,
                     const DominantStates& dominant) {
    const std::size_t groups = lone.size();
    const auto change = [&](std::size_t k, std::size_t g) { return dominant.to(k)[g] - dominant.from(k)[g]; };
    // Unless `moving` is set, `dominant` may be empty or still hold the states of an earlier
    // class, so it must not be read then. All flags stay false in that case, and every line is
    // added once with the class's weight.
    std::vector<bool> moves(found.size(), false);
    if (moving)
        for (std::size_t k = 0; k < found.size(); ++k)
            for (std::size_t g = 0; g < groups; ++g) moves[k] = moves[k] || (lone[g] && change(k, g) != 0);
    double classWeight = 0.0;
    for (std::size_t f : fieldClass) classWeight += fields[f].weight;
    for (std::size_t k = 0; k < found.size(); ++k)
        if (!moves[k])
            lines.push_back({found[k].frequency, found[k].intensity * classWeight, state + found[k].from,
                             state + found[k].to});
    // Runs even when no line moves, because each field must still claim its own range of state
    // numbers. With 8 states and a class of 3 fields starting at 0, the fields own 0-7, 8-15 and
    // 16-23, and the lines shared by the class keep numbers from 0-7.
    for (std::size_t f : fieldClass) {
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (!moves[k]) continue;
            double move = 0.0;
            // The dominant states hold 2M, hence the 0.5: a lone member shifted by 3 Hz whose
            // entry goes from -1 to 1 has a change of 2 and moves the line by 0.5 * 3 * 2 = 3 Hz.
            for (std::size_t g = 0; g < groups; ++g)
                if (lone[g]) move += 0.5 * fields[f].shift[g] * change(k, g);
            lines.push_back({found[k].frequency + move, found[k].intensity * fields[f].weight,
                             state + found[k].from, state + found[k].to});
        }
        state += states;
    }
}

// Adds the lines of one cluster, weighted field by field; `state` numbers
// the states on from cluster to cluster. One solve serves a class of fields
// (clustermodel.h), its lone members' shifts set to 0.
void add_cluster_lines(std::vector<BlockLine>& lines, int& state, const SpinModel& model,
                       const std::vector<int>& members, const std::vector<int>& coreOf) {
    const SpinModel sub = member_model(model, members, coreOf);
    // A cluster without observed spins adds no lines, and `state` stays where it is, so it takes
    // up no numbers.
    if (sub.observedSpins == 0) return;
    std::vector<PartnerField> fields;
    if (!partner_fields(fields, model, members, limits::kMaxPartnerFields))
        throw SimulationLimitError("a cluster of this spin system couples to its neighbours in more than " +
                                   std::to_string(limits::kMaxPartnerFields) +
                                   " different ways; it cannot be simulated");
    // The dimension is a double built from powers; rounding rather than truncating keeps a value
    // just under a whole number from losing a state.
    const int states = static_cast<int>(std::lround(sub.dimension));
    const std::vector<bool> lone = lone_members(sub);
    // Kept outside the loop and filled only by the solves of moving classes, so it can be older
    // than the class at hand.
    DominantStates dominant;
    for (const std::vector<std::size_t>& fieldClass : field_classes(fields, lone)) {
        // Starts from the class's first field and clears the lone members' shifts, which
        // add_class_lines puts back line by line. Nothing puts back the shifts of the other
        // members, so the fields of one class must agree in those.
        PartnerField solved = fields[fieldClass.front()];
        bool moving = false;
        for (std::size_t g = 0; g < lone.size(); ++g) {
            if (!lone[g]) continue;
            solved.shift[g] = 0.0;
            // One nonzero lone shift in any field of the class is enough to need the dominant
            // states; otherwise the cheaper call without them will do.
            for (std::size_t f : fieldClass) moving = moving || fields[f].shift[g] != 0.0;
        }
        const std::vector<BlockLine> found =
            moving ? model_lines(shifted_model(sub, solved), kAmplitudeThreshold, dominant)
                   : model_lines(shifted_model(sub, solved));
        add_class_lines(lines, state, states, found, fields, fieldClass, lone, moving, dominant);
    }
}

std::string coupling_name(const MoleculeLines& result, const CouplingEstimate& c) {
    return quoted_text(result.groupLabels[c.first]) + "-" + quoted_text(result.groupLabels[c.second]) +
           " (J " + message_number(c.j) + " Hz, estimate " + message_number(c.estimate) + " Hz)";
}

std::string search_stopped_text(const ClusterPartition& partition, const MoleculeLines& result,
                                const MoleculeOptions& options) {
    // With an empty forcedCore the text stops after the exhausted search limit. Otherwise it adds
    // why the tolerance cannot be met, naming at most 8 groups: a core of 10 gives the count 10,
    // eight labels and an ellipsis. It reads result.groupLabels, which must be filled before the
    // call.
    std::string text = "the clusters of this spin system could not be chosen within the partition's limit of " +
                       message_number(options.maxPartitionFields) + " partner fields weighed";
    if (partition.forcedCore.empty()) return text;
    constexpr std::size_t kNamed = 8;
    const std::vector<int>& core = partition.forcedCore;
    text += "; no partition within the cluster limit keeps every coupling taken to first order within the "
            "tolerance of " + message_number(options.toleranceHz) + " Hz: the " + std::to_string(core.size()) +
            " groups ";
    for (std::size_t k = 0; k < core.size() && k < kNamed; ++k)
        text += (k ? ", " : "") + quoted_text(result.groupLabels[core[k]]);
    return text + (core.size() > kNamed ? ", ..." : "") +
           " are coupled too strongly to be taken apart, and together they pass the cluster limit";
}

}  // namespace

void require_molecule_limits(const SpinSystem& system, const MoleculeOptions& options) {
    check_options(options);
    const SpinModel model = resolve_spin_system(system);
    check_size(model);
    // Only MoleculeMethod::Exact can fail from here on, since the other methods may fall back on
    // clusters.
    if (options.method != MoleculeMethod::Exact || block_path_takes(model)) return;
    try {
        // One of these two calls throws whenever block_path_takes was false: block_statistics for
        // too many states, require_block_limits for too large a block. The handler keeps that
        // reason and adds the hint about the tolerance.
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
    // Filled before the partition is made, because the error text for a stopped search already
    // names groups by these labels.
    for (const SpinGroup& group : system.groups) result.groupLabels.push_back(group.label);
    if (options.method == MoleculeMethod::Exact ||
        (options.method == MoleculeMethod::Auto && block_path_takes(model))) {
        // The remaining fields keep their defaults, which describe an exact result: one cluster
        // and estimates of 0.
        result.lines = system_lines(system);
        return result;
    }
    const ClusterPartition partition = partition_clusters(model, options.toleranceHz, options.maxClusterWork, options.maxPartitionFields);
    if (partition.searchStopped) throw SimulationLimitError(search_stopped_text(partition, result, options));
    result.exact = false;
    result.clusters = static_cast<int>(partition.clusters.size());
    result.largestEstimate = partition.largest_estimate();
    result.largestGroupEstimate = partition.largest_group_estimate();
    // Dropped couplings within the tolerance are what the method intends; only those strictly
    // above it are listed, so an estimate equal to the tolerance gives no warning.
    for (const CouplingEstimate& c : partition.dropped)
        if (c.estimate > options.toleranceHz) result.overTolerance.push_back(c);
    // Shared by all clusters and advanced inside add_cluster_lines, so that states of different
    // clusters or fields never get the same number.
    int state = 0;
    for (const std::vector<int>& members : partition.clusters)
        add_cluster_lines(result.lines, state, model, members, partition.coreOf);
    return result;
}

std::vector<StampedLine> molecule_stamped_lines(const SpinSystem& system, double toleranceHz) {
    // The method stays Auto and the limits keep their defaults. Only the lines are returned, so a
    // caller who needs the estimates or the warning has to call molecule_lines.
    MoleculeOptions options;
    options.toleranceHz = toleranceHz;
    return stamped_lines(molecule_lines(system, options).lines);
}

// Pass the options the result was computed with: the tolerance printed comes from them, not from
// the result. The text ends in a line break, unlike that of molecule_warning.
std::string molecule_summary(const MoleculeLines& result, const MoleculeOptions& options) {
    if (result.exact) return "# exact: one Hamiltonian, no coupling taken to first order\n";
    return "# " + std::to_string(result.clusters) +
           " weakly coupled clusters; largest estimated line shift of a coupling taken to first order " +
           message_number(result.largestEstimate) + " Hz, of all those of one group " +
           message_number(result.largestGroupEstimate) + " Hz (tolerance " +
           message_number(options.toleranceHz) + " Hz)\n";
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
