// The 1H lines of a whole molecule (up to limits::kMaxSpinEquivalents spins
// ½): exactly by the block path when it can take the system (through
// system_lines, so 1–7 protons agree with the window), else in weak-coupling
// clusters (clusterpartition.h, clustermodel.h) with a stated error.
//
// Error. Each coupling between cores (clusters, or parts of one joined by
// z·z) keeps its z·z part only; its effect on line positions is estimated
// (clusterpartition.h gives the formula and its source) and the largest
// estimate is reported, with the largest sum of one group's estimates (the
// shifts of several couplings on one line add). The partition merges until
// every estimate is within
// the tolerance, up to clusters as costly as the largest system the block
// path takes whole; when a merge would pass that limit it is left out, the
// smallest error reachable within the limit is computed, and the couplings
// still above the tolerance are reported for a warning. The partition is
// recomputed on every call.
//
// Intensities: every cluster's lines add up to half its protons, as the
// block path's do, so stamped heights are those of the exact path.
//
// Threading: pure functions of their arguments; safe to call concurrently.
#ifndef TESSALY_SIMULATION_MOLECULELINES_H
#define TESSALY_SIMULATION_MOLECULELINES_H

#include <stdexcept>
#include <string>
#include <vector>

#include "simulation/blockspectrum.h"
#include "simulation/clusterpartition.h"
#include "simulation/linestamper.h"
#include "simulation/spinsystem.h"

namespace tessaly {

// A tolerance or cluster limit that is negative or not a number.
class MoleculeOptionsError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

enum class MoleculeMethod {
    Auto,      // exact when the block path can take the system, else clusters
    Clusters,  // clusters even when it could be exact (to check the clusters against it)
    Exact,     // never approximate: refuse a system beyond the block path
};

struct MoleculeOptions {
    double toleranceHz = 0.05;  // largest acceptable estimate
    MoleculeMethod method = MoleculeMethod::Auto;
    double maxClusterWork = limits::kMaxClusterWork;
    double maxPartitionFields = limits::kMaxPartitionFields;  // the partition's search budget
};

struct MoleculeLines {
    std::vector<BlockLine> lines;  // states numbered cluster after cluster, field after field
    bool exact = true;
    int clusters = 1;
    double largestEstimate = 0.0;       // Hz; 0 when exact
    double largestGroupEstimate = 0.0;  // Hz, ClusterPartition::largest_group_estimate; 0 when exact
    std::vector<CouplingEstimate> overTolerance;  // kept from merging by the cluster limit
    std::vector<std::string> groupLabels;         // the system's, to name couplings
};

// Throws what molecule_lines throws before computing anything: for options,
// the system itself, its size, and exactness asked of a system beyond the
// block path.
void require_molecule_limits(const SpinSystem& system, const MoleculeOptions& options);

// The lines of `system` above the amplitude threshold. Throws
// MoleculeOptionsError; SpinSystemError as resolve_spin_system;
// SimulationLimitError for a system of more than limits::kMaxSpinEquivalents
// spins ½, for one beyond the block path under MoleculeMethod::Exact (saying
// so), and for a cluster of more than limits::kMaxPartnerFields partner
// fields, and when the clusters cannot be chosen within the partition's
// own limit (clusterpartition.h; the message says why the tolerance cannot
// be met where that is known); quorvex::Failed when an eigensystem does
// not converge.
MoleculeLines molecule_lines(const SpinSystem& system, const MoleculeOptions& options = {});

// The line model for fitting whole molecules: stamped_lines of
// molecule_lines(system, {toleranceHz}). Throws the same.
std::vector<StampedLine> molecule_stamped_lines(const SpinSystem& system, double toleranceHz = 0.05);

// One comment line for a line table: "# exact" or the clusters, the largest
// estimate, the largest sum of one group's and the tolerance.
std::string molecule_summary(const MoleculeLines& result, const MoleculeOptions& options);

// The warning a user reads when some estimate is over the tolerance, naming
// those couplings by their groups' labels with J and the estimate; empty
// when none is.
std::string molecule_warning(const MoleculeLines& result, const MoleculeOptions& options);

}  // namespace tessaly

#endif
