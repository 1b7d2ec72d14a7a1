// One simulation as both programs run it: the spectrum of a spin system, the
// lines stamped into it, its observed groups, and how much of the lines fell
// outside the spectral window. Systems the window can show run through the
// window's own path, so both programs give the same numbers; every other
// system (groups, other nuclei, more spins) through the block path.
#ifndef TESSALY_SESSION_SIMULATIONRUN_H
#define TESSALY_SESSION_SIMULATIONRUN_H

#include <optional>
#include <string>
#include <vector>

#include "quorvex/base/list.h"
#include "quorvex/base/matrix.h"
#include "session/overlay.h"
#include "simulation/acquisition.h"
#include "simulation/blockspectrum.h"
#include "simulation/linelist.h"
#include "simulation/linetable.h"
#include "simulation/moleculelines.h"
#include "simulation/stamping.h"

namespace tessaly {

struct SpinSystem;
struct ExchangeSystem;
struct Mixture;

struct SimulationRun {
    Acquisition acquisition;
    // The window's parameter matrix when the window's path ran, else undefined.
    quorvex::Matrix<double> parameters;
    quorvex::List<double> yvector;   // as the window's store holds it
    std::vector<BlockLine> lines;    // those stamped, in stamping order
    // The same lines batched by the shape their group gives them
    // (grouplineshapes.h); one batch of the acquisition's shape when no
    // group has its own. Empty for a system under exchange.
    std::vector<ShapedLines> shapedLines;
    std::vector<TableGroup> groups;  // the 1H groups: labels and shifts
    std::optional<Overlay> overlay;  // a measured spectrum under it
    std::string summary;             // molecule_summary: exact, or the clusters and largest estimate
    std::string warning;             // molecule_warning, empty when none
    bool exact = true;
    std::string lineText;            // --lines of a system under exchange, else empty
    std::vector<FlippedLine> flips;  // the lines' spin flips when asked for (line_flips), else empty
};

// Simulates `system` (molecule_lines with `molecule`). Throws the simulation
// library's exceptions (SpinSystemError, SimulationLimitError, quorvex's).
SimulationRun run_simulation(const SpinSystem& system, const MoleculeOptions& molecule = {});

// Simulates a mixture (mixturelines.h): a plain one exactly as its system,
// any other as the sum of its molecules, groups labelled "LABEL:A". Throws
// as mixture_lines does, naming the molecule.
SimulationRun run_simulation(const Mixture& mixture, const MoleculeOptions& molecule = {});

// The spectrum of a system under exchange (no lines; lineText lists each
// species' static lines). Throws as exchange_spectrum does.
SimulationRun run_exchange_simulation(const ExchangeSystem& system);

// Stamped lines whose centre lies outside the spectrum's bins: bin k
// takes [(k − ½)·w, (k + ½)·w).
struct WindowLoss {
    int lost = 0;               // lines outside
    int total = 0;              // lines stamped
    double lostIntensity = 0;   // sum of their stamped heights
    double totalIntensity = 0;  // the same over all lines
};
WindowLoss lines_outside_window(const SimulationRun& run);

}  // namespace tessaly

#endif
