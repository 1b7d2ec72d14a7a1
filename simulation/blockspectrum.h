// The exact 1H spectrum of a SpinSystem (groups of equivalent nuclei, other
// nuclei weakly coupled) by the blocks its symmetries leave uncoupled; the
// physics and its one approximation, the weak heteronuclear coupling, are
// stated in spinmodel.h.
//
// Each problem (one total spin per group) is split into blocks of conserved
// component Fz; every block is diagonalised on its own by
// quorvex::fast_hermitian_eigensystem, and only the block pairs F+(1H) joins are
// visited: amplitudes |V_toᵀ·F+·V_from|², frequencies E(to) − E(from) in Hz.
// A line's stamped height is its raw amplitude times the multiplicity of its
// problem over the dimension Π (2I+1)^count, so N plain protons give the
// window's raw/2^N and the heights add up to (number of 1H)/2.
//
// Memory: F+ joins only blocks of one chain (equal Fz of every component
// that is not 1H), whose levels are visited in order, so the eigenvectors of
// two adjacent levels of one chain are held at once (two blocks when all 1H
// couple into one component), plus two work matrices of the pair: about
// 8 bytes × 4·n² for a largest block of n states (27 MB at n = 924).
//
// Everything throws SpinSystemError and SimulationLimitError (spinmodel.h)
// before any diagonalisation, and quorvex::Failed when the eigensolver does
// not converge.
#ifndef TESSALY_SIMULATION_BLOCKSPECTRUM_H
#define TESSALY_SIMULATION_BLOCKSPECTRUM_H

#include <vector>

#include "quorvex/base/list.h"
#include "quorvex/base/matrix.h"
#include "simulation/linestamper.h"
#include "simulation/spinmodel.h"
#include "simulation/spinsystem.h"
#include "simulation/transitions.h"

namespace tessaly {

// One line. States are numbered problem after problem, block after block,
// and within a block in the order its eigensystem returns them.
struct BlockLine {
    double frequency;  // Hz
    double intensity;  // stamped height: raw amplitude × multiplicity / dimension
    int from;          // eigenstate F+ raises from
    int to;            // eigenstate it raises to
};

// Every line of `system` at system.settings.frequency whose raw amplitude
// exceeds `threshold`, grouped by problem and block pair. Throws for a
// system beyond limits::kMaxStates or limits::kMaxBlockStates.
std::vector<BlockLine> block_lines(const SpinSystem& system, double threshold = kAmplitudeThreshold);

// The same for a checked model (resolve_spin_system, or one built for part of
// a system with assign_components), its states numbered from 0.
std::vector<BlockLine> model_lines(const SpinModel& model, double threshold = kAmplitudeThreshold);

// For every line, the product state of largest weight in each of its two
// eigenstates, as 2·M of every group of the model in group order, all in one
// array (no allocation per line). A guide to the assignment: in a strongly
// coupled system the largest weight may be barely above the others.
struct DominantStates {
    int groups = 0;
    std::vector<int> twiceM;  // per line: the from-state's groups, then the to-state's
    const int* from(std::size_t line) const { return twiceM.data() + 2 * line * groups; }
    const int* to(std::size_t line) const { return from(line) + groups; }
};

// model_lines, and into `dominant` (re-filled) the states of every line, in
// the same order. A separate entry point so that the line model of the fit
// never pays for it.
std::vector<BlockLine> model_lines(const SpinModel& model, double threshold, DominantStates& dominant);

// The lines as stamp_spectrum takes them.
std::vector<StampedLine> stamped_lines(const std::vector<BlockLine>& lines);

// stamped_lines(block_lines(system)): the fast exact line model for fitting,
// which runs it hundreds of times (for 1–7 protons it agrees with the
// window's path to rounding).
std::vector<StampedLine> block_stamped_lines(const SpinSystem& system);

// yvector := the spectrum of `system` on acquisition_of(system.settings),
// each line shaped by its group (grouplineshapes.h).
void block_spectrum(quorvex::List<double>& yvector, const SpinSystem& system);

// The window's protons as a system: row i of `parameters` is spin i's shift
// in ppm, then J(i, j) in Hz for j < i; one group of one 1H per row.
SpinSystem proton_system(const quorvex::Matrix<double>& parameters, const SpectrumSettings& settings);

}  // namespace tessaly

#endif
