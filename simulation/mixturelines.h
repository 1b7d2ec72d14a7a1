// The lines of a mixture (mixture.h): every molecule's lines by
// molecule_lines, each molecule on its own (no coupling between molecules),
// their heights times the molecule's amount and its shape_area_ratio
// (mixture.h), batched by shape for stamping.
//
// Errors name the molecule: the simulation library's exceptions
// (SpinSystemError, SimulationLimitError) are thrown again as the same type
// with "molecule \"alanine\": " before their text. A plain mixture gives
// exactly the lines and batches of its one system.
//
// Threading: pure functions of their arguments.
#ifndef TESSALY_SIMULATION_MIXTURELINES_H
#define TESSALY_SIMULATION_MIXTURELINES_H

#include <string>
#include <vector>

#include "quorvex/base/list.h"
#include "simulation/linetable.h"
#include "simulation/mixture.h"
#include "simulation/moleculelines.h"
#include "simulation/stamping.h"

namespace tessaly {

struct MixtureLines {
    std::vector<BlockLine> lines;       // molecule after molecule, heights times the amount
    std::vector<ShapedLines> shaped;    // the same, batched by shape molecule after molecule
    std::vector<TableGroup> groups;     // observed groups, labelled "LABEL:A" in a mixture of molecules
    bool exact = true;                  // every molecule exact
    std::string summary;                // molecule_summary of the first molecule that is not exact, else "# exact"
    std::string warning;                // molecule_warning of each molecule that has one, joined
};

// Throws what mixture_lines throws before computing anything.
void require_mixture_limits(const Mixture& mixture, const MoleculeOptions& options);

// Throws MoleculeOptionsError for `options`, and what molecule_lines throws
// for a molecule, naming it.
MixtureLines mixture_lines(const Mixture& mixture, const MoleculeOptions& options = {});

// yvector := the spectrum of `mixture` on acquisition_of(mixture.settings).
void mixture_spectrum(quorvex::List<double>& yvector, const Mixture& mixture);

// "molecule \"alanine\"" for a labelled molecule, "" for the one of a plain mixture.
std::string molecule_name(const Molecule& molecule);

}  // namespace tessaly

#endif
